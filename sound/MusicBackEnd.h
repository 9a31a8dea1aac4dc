#pragma once
// The music engine's back ends. The engine never touches audio itself: each track
// owns an `IKoruTrack` that plays its segments through the sound engine. The stream
// track (`KoruTrackSndStream`) queues regions of the music stream file on a stream
// channel, one request per segment, so that consecutive segments play gaplessly.
//
// Every call is made under the music engine's lock; the calls that reach the sound
// engine take its critical section inside (music lock first).

#include <cstdint>
#include <string>

#include "sound/MusicEngine.h"

namespace Koru {

inline constexpr int kPitchUnity = 4096;     // 4.12 fixed point
inline constexpr int kPitchMost = 16384;
inline constexpr int kStretchLeast = 2048;
inline constexpr int kStretchMost = 8192;

class IKoruTrack {
 public:
  virtual ~IKoruTrack() = default;
  // Reads the sound engine's state into the status record.
  virtual void CheckStatus() = 0;
  virtual const KORUSTATUS& GetKoruStatus() const = 0;
  virtual bool ReadyForNewRequest() const = 0;
  // Remaining time of request i (< 0: of all); negative when there is none.
  virtual int TimeRemaining(int i) const = 0;
  virtual int TimeBuffered() const = 0;
  // Plays a segment: its node, location in the map's segment table, beat, hold and
  // length in ms; a play id or a negative error.
  virtual int Play(int node, uint32_t location, int beat, int hold, int lengthMs) = 0;
  virtual void Stop() = 0;
  virtual void Pause(bool on) = 0;
  virtual int GetVolume() const = 0;
  virtual int SetVolume(int volume) = 0;  // 0..127
  virtual int GetDryLevel() const = 0;
  virtual int SetDryLevel(int level) = 0;
  virtual int GetFXSendLevel() const = 0;
  virtual int SetFXSendLevel(int bus, int level) = 0;
  virtual int GetPitchMult() const = 0;
  virtual int SetPitchMult(int multiplier) = 0;  // 0..16384
  virtual int GetStretchMult() const = 0;
  virtual int SetStretchMult(int multiplier) = 0;  // 2048..8192
};

// Gives the one track the mask names its back end (owned by the track from then on;
// a previous one is deleted); false when there is no such track.
bool AttachBackEnd(uint32_t mask, IKoruTrack* backEnd);

// Creates a stream track on a channel buffering `seconds` of data at `bytesPerMs`
// (48 when 0); null when the channel cannot be had (the reason on the sound channel).
IKoruTrack* CreateStreamTrack(const char* file, const char* name, float seconds, int bytesPerMs);

// The file of sub-bank n of a track: the track's file name without its last four
// characters, then n, then ".mus".
std::string SubBankFileName(const char* trackFile, int n);

}  // namespace Koru
