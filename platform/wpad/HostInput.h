#pragma once
// The host's side of the remotes: which input source feeds each channel, the frame
// clock that input files and motion keys run on, and the recorder that writes what
// the remotes did as an input file. Kestrel's own additions; the game reaches the
// remotes only through WPAD.h and KPAD.h.
//
// Sources (one per channel, chosen by the program's options, StartHostInput):
// - an input file (--input FILE): every channel, frame by frame (InputFile.h); with
//   one --input a port, each file's remote 0 plays its port's channel;
// - in a window, the keyboard and mouse on channel 0 and each game controller on the
//   next free channel (KeyboardMouseSource.h, GameControllerSource.h); with
//   --controller the game controllers take channels 0 to 3 and the keyboard is not
//   read;
// - otherwise one remote on channel 0 that holds nothing and lies still (also the
//   library's start, before any source is chosen).
//
// Main thread, except where a source says otherwise.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/HostOptions.h"
#include "platform/wpad/RemoteInput.h"
#include "platform/wpad/RemoteSample.h"

namespace kestrel::wpad {

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The remote on the channel (0 to 3) at the frame.
  virtual RemoteSample Sample(int32_t channel, int64_t frame) = 0;
  // Starts or stops the rumble motor of the channel's remote. No motor by default.
  virtual void SetMotor(int32_t channel, bool on) {
    (void)channel;
    (void)on;
  }
};

// Told about every sample a channel takes (the recorder).
class SampleObserver {
 public:
  virtual ~SampleObserver() = default;
  virtual void Observe(int32_t channel, int64_t frame, const RemoteSample& sample) = 0;
};

// The frame the remotes are sampled in, from the function the game installs (0
// while none is installed): frames of play counted from the run's first (what
// --frames counts), and before the first frame of play (the start-up's screens and
// the first level's load) the frames the game presents, numbered apart below every
// frame of play, so that what is done during the start-up keeps its own frame.
void SetFrameClock(int64_t (*frame)());
int64_t CurrentFrame();

// The start-up's frames that are numbered apart; a longer start-up samples its later
// frames as the last of them.
inline constexpr int64_t kStartUpFrames = int64_t{1} << 40;
// The number of the start-up's frame `presented` (0 up: the frames the game has
// presented since the run began), below 0.
constexpr int64_t StartUpFrame(int64_t presented) {
  return (presented < kStartUpFrames - 1 ? presented : kStartUpFrames - 1) - kStartUpFrames;
}
constexpr bool IsStartUpFrame(int64_t frame) { return frame < 0; }
// The start-up frame's `presented` count back.
constexpr int64_t PresentedStartUpFrame(int64_t frame) { return frame + kStartUpFrames; }

// The frame clock of a replay: the retraces the frame waits for and the ticks it
// runs, as the (first) input file's clock lines give them; 0 where none does, and
// the run's own clock decides.
int32_t ReplayedRetraces(int64_t frame);
// Told the retraces each frame took; --record keeps them as clock lines.
void ObserveFrameRetraces(int64_t frame, int32_t retraces);
// The seed the game's random numbers take at `frame`: the (first) input file's seed
// line's where it has one, else `own`; --record keeps it as a seed line.
uint32_t RandomSeed(int64_t frame, uint32_t own);

// A remote that holds nothing and lies still, aimed at the screen's centre, on every
// channel it is given.
InputSource* IdleRemoteSource();

// The source of a channel (not owned; null: no remote on the channel).
void SetChannelSource(int32_t channel, InputSource* source);
InputSource* GetChannelSource(int32_t channel);
// The observer of every sample (not owned; null: none).
void SetSampleObserver(SampleObserver* observer);

// Whether the channel's rumble motor runs (the last WPADControlMotor command).
bool IsMotorRunning(int32_t channel);
// Clears every channel's pointer camera, motor and last sample, as at start-up.
void ResetChannels();

// Chooses and starts the sources the options ask for (above), loading the key map
// (--keys, else the user's key map file when there is one) and the input file, and
// opens --record's file. False with a message naming the file (and the line) when
// one cannot be used: the run must not start.
bool StartHostInput(const host::HostOptions& options, std::string* error);

// The text --help-keys prints: the actions with the keys of the key map the options
// select and the game controller's inputs, then what the game says the remote's parts
// do in a vehicle (`inVehicle`) with the keys and inputs that work them. False with a
// message when the key map file cannot be used.
bool HostInputKeysHelp(const host::HostOptions& options, const std::vector<RemoteInputMeaning>& inVehicle,
                       std::string* text, std::string* error);

}  // namespace kestrel::wpad
