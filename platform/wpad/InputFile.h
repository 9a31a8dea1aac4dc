#pragma once
// Input files: what the four remotes do, frame by frame, in a readable text that
// --input plays and --record writes.
//
//   kestrel-input 1
//   # FRAME REMOTE FIELD=VALUE ...
//   s100 0 buttons=A
//   s101 0 buttons=none
//   0 0 pointer=320,240
//   30 0 buttons=B stick=0,58
//   45 0 buttons=none accel=0,-400,-100
//
// The first line that is not blank or a comment (`#` to the line's end) is the
// header `kestrel-input 1`. Every other line is a change: from frame FRAME on (frames
// of play counted from the run's first, 0 up, as --frames counts them; or sK, the
// Kth frame presented during the start-up, 0 up, before the first frame of play;
// never before the line before) remote REMOTE (0 to 3) holds the fields the line
// gives; fields it leaves out keep their values. Fields:
//   connected=yes|no        whether the remote answers
//   extension=nunchuk|classic|none
//   buttons=NAME+NAME...|none   the buttons held: A B 1 2 minus plus home up down
//                           left right C Z (C and Z are the Nunchuk's), classic-home
//   stick=X,Y               the Nunchuk stick, -128..127 each, right and up positive
//                           (read clamped to +-58)
//   pointer=X,Y|none        where the remote points on a 640 x 480 screen (0..639,
//                           0..479); none: away from the screen
//   accel=X,Y,Z             the remote's acceleration in counts (100 to one g),
//                           -512..511 each; level and still is 0,-100,0
//   nunchuk-accel=X,Y,Z     the Nunchuk's, likewise
//   mouse=DX,DY             the captured mouse's motion during that frame alone, in
//                           counts (-10000..10000 each, right and down positive):
//                           from a remote's first mouse line on, its pointer is
//                           mouse look's (MouseLook.h, at sensitivity 1), whatever
//                           its pointer fields say
//   other-key=yes|no        a key or button of the host held that works neither a
//                           button nor the stick (an unbound key): it ends a wait
//                           for any input and does nothing in play
// Before its first line a remote holds its start: remote 0 connected, the others not,
// each with a Nunchuk, nothing held, the stick centred, pointing at the screen's
// centre, level and still.
//
// A line `FRAME clock retraces=N` (N 1 to 3600) says what the frame clock gave the
// game: from frame FRAME on, each frame waits for N video retraces and runs N ticks
// of game time, until the next clock line. --record writes one whenever the count
// changes, so a run played in a window, whose frames take what the machine's speed
// gives them, replays headless with the same frames. Before the first clock line
// (and in a file without one) frames take what the run's own clock gives.
//
// A line `FRAME seed value=N` (N 0 to 4294967295) gives the seed the game's random
// numbers take at start-up, which a run takes from the time base's ticks: --record
// writes it, and a replay seeds with it, so a run played in a window, whose start-up
// read its ticks from the real clock, replays with the same random numbers. A file
// without one leaves the run its own seed.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/wpad/HostInput.h"
#include "platform/wpad/MouseLook.h"
#include "platform/wpad/RemoteSample.h"

namespace kestrel::wpad {

// The fields of a change (bits of InputChange::fields).
enum InputField : uint16_t {
  kFieldConnected = 0x01,
  kFieldExtension = 0x02,
  kFieldButtons = 0x04,
  kFieldStick = 0x08,
  kFieldPointer = 0x10,
  kFieldAccel = 0x20,
  kFieldNunchukAccel = 0x40,
  kFieldMouse = 0x80,
  kFieldOtherKey = 0x100,
};

// The remote of a clock line, and of a seed line.
inline constexpr int32_t kClockLine = -1;
inline constexpr int32_t kSeedLine = -2;
inline constexpr int32_t kMostRetracesAFrame = 3600;

struct InputChange {
  int64_t frame = 0;
  int32_t remote = 0;  // or kClockLine, kSeedLine
  int32_t retraces = 0;  // a clock line's retraces a frame
  uint32_t seed = 0;     // a seed line's seed
  uint16_t fields = 0;
  RemoteSample values;  // only the named fields count
  int16_t mouseX = 0, mouseY = 0;  // kFieldMouse: the frame's motion in counts
};

inline constexpr int32_t kInputRemotes = 4;

// The clock line of a frame's retraces, and the seed line.
std::string FormatClockLine(int64_t frame, int32_t retraces);
std::string FormatSeedLine(int64_t frame, uint32_t seed);

// A remote's state before any change.
RemoteSample InputStartState(int32_t remote);
// The change applied to a state.
void ApplyChange(const InputChange& change, RemoteSample* state);

// Reads an input file's text; `name` names it in messages. False with
// "NAME:LINE: what is wrong" in *error.
bool ParseInputFile(const std::string& text, const std::string& name, std::vector<InputChange>* changes,
                    std::string* error);
// Reads an input file (at most 64 MiB).
bool LoadInputFile(const std::string& path, std::vector<InputChange>* changes, std::string* error);

// A frame as a line writes it: N for a frame of play, sK for a start-up frame.
std::string FrameText(int64_t frame);

// The header line, and the line of a change from `before` to `after` (the fields that
// differ); empty when nothing differs.
const char* InputFileHeader();
std::string FormatChange(int64_t frame, int32_t remote, const RemoteSample& before, const RemoteSample& after);

// Plays changes: a remote's sample at a frame is its start state with every change up
// to that frame applied in order. Given a remote, the source plays that remote of the
// file on whichever channel it feeds (one file a port).
class InputFileSource : public InputSource {
 public:
  static constexpr int32_t kEveryRemote = -1;

  explicit InputFileSource(std::vector<InputChange> changes, int32_t playedRemote = kEveryRemote);
  RemoteSample Sample(int32_t channel, int64_t frame) override;
  // The retraces the file's clock lines give the frame; 0 before the first one.
  int32_t Retraces(int64_t frame) const;
  // The file's seed line's seed; false when it has none.
  bool Seed(uint32_t* seed) const;

 private:
  void Rewind();

  std::vector<InputChange> m_changes;  // the remotes' lines
  std::vector<InputChange> m_clock;    // the clock lines
  bool m_hasSeed = false;
  uint32_t m_seed = 0;
  int32_t m_playedRemote = kEveryRemote;
  size_t m_next = 0;             // the first change to apply next
  int64_t m_frame = 0;           // the frame the states are at
  RemoteSample m_states[kInputRemotes];
  bool m_mouseLooks[kInputRemotes] = {};  // a mouse line has been played
  MouseLook m_looks[kInputRemotes];
};

// Writes every change of the samples the remotes take (HostInput's observer) to a
// file: a line when a remote's sample differs from the last one written, flushed at
// once so that a run that ends any way keeps what it did. A line that cannot be
// written (a full disk) closes the recording and is told to the failure handler
// with a sentence naming the file and why: the recording is lost from there on.
class InputRecorder : public SampleObserver {
 public:
  using FailureHandler = void (*)(const std::string& message);

  explicit InputRecorder(FailureHandler onFailure = nullptr) : m_onFailure(onFailure) {}
  ~InputRecorder() override;
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  // Creates (or empties) the file and writes the header. False with a message.
  bool Open(const std::string& path, std::string* error);
  void Close();
  void Observe(int32_t channel, int64_t frame, const RemoteSample& sample) override;
  // Writes a clock line when the frame's retraces differ from the last written.
  void ObserveRetraces(int64_t frame, int32_t retraces);
  // Writes the seed line.
  void ObserveSeed(int64_t frame, uint32_t seed);
  bool IsOpen() const { return m_file != nullptr; }

 private:
  // Writes and flushes; false with m_failure set when it cannot.
  bool Write(const std::string& text);
  // Writes a line; one that cannot be written closes the recording and is told.
  void WriteLine(const std::string& line);

  const FailureHandler m_onFailure;
  std::FILE* m_file = nullptr;
  std::string m_path;
  std::string m_failure;
  RemoteSample m_written[kInputRemotes];
  int32_t m_writtenRetraces = 0;
};

}  // namespace kestrel::wpad
