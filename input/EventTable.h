#pragma once
// A port's event table: 125 entries, one per event number, that the input update
// fills every frame and game code polls (CInputManager::GetValue). The template every
// device copies when it is reset gives each event its type and flags.

#include <array>
#include <cstdint>

// The type byte of an entry.
enum : uint8_t {
  kEventAnalog = 0x01,        // the value is an analog byte of the device state
  kEventPressEdge = 0x02,     // reported only on the frame of the press
  kEventSigned = 0x04,        // centred on 0
  kEventCarried = 0x08,       // carried, not tested by the update
  kEventAllBits = 0x10,       // every bit of the key must be held
  kEventNotFromKeymap = 0x20, // not written by the key map
};

struct EVENT_ENTRY {
  uint8_t type = 0;
  uint8_t flags = 0;  // the control scheme's remap flags
  int32_t held = 0;     // raw value seen last frame
  int32_t current = 0;  // value reported this frame
};

inline constexpr int kNumEvents = 125;

// Event numbers that several parts of the game use.
enum : uint16_t {
  kEventRun = 24,           // the run key
  kEventHome = 41,          // HOME on any remote
  kEventMovieSkip = 62,     // the key map's two presses that skip a full-screen movie
  kEventMovieSkipSecond = 69,
  kEventStickX = 81,        // Nunchuk stick, -127..127
  kEventStickY = 82,
  kEventTurn = 83,          // the pointer's turn (x) and look (y) axes, -127..127
  kEventLook = 84,
  kEventFirstKeymapSigned = 113,  // signed axes the key map writes: 113 to 116
  kEventLastKeymapSigned = 116,
};

extern const std::array<EVENT_ENTRY, kNumEvents> masterEventTable;

struct SInputState;

// The value a key map pair gives its event this frame, from the device state and the
// entry's type (its held value is updated for press edges): the analog byte, or 1 for
// a held key (every bit of it for kEventAllBits); signed events centred on 0; analog
// keys of 21 and more doubled and clamped; press edges only on the frame of the press.
// An analog key past the state's bytes reads 0.
int32_t KeymapPairValue(EVENT_ENTRY& entry, uint16_t key, const SInputState& state);
