#pragma once
// The controllers as the movies' input: each channel's remote and Nunchuk become a UI
// button word whose changes are queued as the player's input types, and its pointer a
// position on the 854-pixel stage. Main thread only.
//
// Button word bits and the input types they queue, in queue order:
//   0x10 A 302, 0x1 up 14, 0x2 down 15, 0x4 left 1, 0x8 right 2, 0x400 minus 306,
//   0x1000 button 2 308, 0x2000 button 1 309, 0x100 plus 301 (press only), 0x80 B 303,
//   0x40 C 304, 0x20 Z 305.
// The stick counts as a direction past half its travel.

#include <cstdint>

struct SInputState;

class CVyxPadInput {
 public:
  enum : uint32_t {
    kUp = 0x1,
    kDown = 0x2,
    kLeft = 0x4,
    kRight = 0x8,
    kA = 0x10,
    kZ = 0x20,
    kC = 0x40,
    kB = 0x80,
    kPlus = 0x100,
    kMinus = 0x400,
    kTwo = 0x1000,
    kOne = 0x2000,
  };
  static constexpr int32_t kChannels = 4;

  // The UI button word of a device state; 0 without one (held buttons then release).
  static uint32_t ButtonWord(const SInputState* state);
  // The movies' controller id of a port: ports 0 to 3 are 2 to 5, any other 2.
  static int32_t ControllerOfPort(int32_t port);
  // Queues a press (state 0) for each bit newly set and a release (state 1) for each
  // bit let go, in the order above; plus queues its press only.
  static void QueueChanges(uint32_t previous, uint32_t word, int32_t controller);
  // The state's pointer (0-1024 across, 0-768 down) on the stage centred on a screen
  // of width x height, limited to the screen; false without a state.
  static bool StagePointer(const SInputState* state, int32_t width, int32_t height, int32_t& x, int32_t& y);
  // One frame of input: for each channel whose port is active, its pointer position
  // when it moved and its button changes since the last frame go to the movies. A
  // pointer at rest sends nothing: each position it sends focuses the button under it
  // (or none), which would undo the pad's focus moves every frame.
  static void FeedControllers();
  // Forgets every channel's last word and pointer (a new run of the movies starts from
  // no buttons, and the first frame sends every pointer).
  static void Reset();
};
