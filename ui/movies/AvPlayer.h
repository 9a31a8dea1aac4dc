#pragma once
// The movie's audio-video player: a chunk stream reads the movie file, its first tap
// delivers the video chunks (ids beginning "M") to the decoder and its second the audio
// chunks (ids beginning "SC") to a tap channel of the sound engine; everything else is
// dropped. A millisecond clock, pulled toward the audio's play position, says when the
// next frame is due.

#include <cstdint>

#include "core/ChunkStream.h"
#include "ui/movies/AvClock.h"
#include "ui/movies/MovieChunkPull.h"
#include "ui/movies/MovieDecoder.h"

namespace Movra {

struct AV_SUBTITLE_ARRAY;

// The sound engine's tap channel that plays the movie's audio chunks.
class AUDIO_PLAYER {
 public:
  // A channel over `tap` with one request queued on hold for `requestId`.
  AUDIO_PLAYER(STREAMHANDLE tap, uint32_t requestId);
  ~AUDIO_PLAYER();
  AUDIO_PLAYER(const AUDIO_PLAYER&) = delete;
  AUDIO_PLAYER& operator=(const AUDIO_PLAYER&) = delete;

  bool HasChannel() const { return m_channel >= 0 && m_request >= 0; }
  int StartSound();
  int SetSpeed(uint32_t speed);
  int SetVol(int volume);
  // The play position of the request in milliseconds minus the output latency; false
  // when the channel or request is missing.
  bool PlayPosition(int32_t& ms) const;

 private:
  void* m_block = nullptr;
  int m_channel = -1;
  int m_request = -1;
};

class AV_PLAYER {
 public:
  enum SOUND_ENUM { SOUND_PLAY = 0, SOUND_DROP = 1 };

  // Streams `videoFile` from `offset` through a buffer of `bufferSize` bytes. `name`
  // names the movie in messages. Valid() is false when no stream could be made.
  AV_PLAYER(const char* videoFile, int32_t bufferSize, int32_t offset, SOUND_ENUM sound);
  ~AV_PLAYER();
  AV_PLAYER(const AV_PLAYER&) = delete;
  AV_PLAYER& operator=(const AV_PLAYER&) = delete;

  bool Valid() const { return m_stream != nullptr; }
  // The first frame (none for a movie without usable video); starts the clock and the
  // sound.
  FRAME* GetFirstFrame(uint32_t framePool, uint32_t latencyMs);
  // True when the next frame is due; stores the frame position it computed.
  bool IsTimeForDecode();
  // The next frame for the frame position, or none at the end.
  FRAME* GetFrame(float position);
  float LastFramePosition() const { return m_lastPosition; }
  void SetSpeed(uint32_t speed);
  void Pause() { SetSpeed(0); }
  void UnPause() { SetSpeed(kAvSpeedNormal); }
  int SetVol(int volume) { return m_audio != nullptr ? m_audio->SetVol(volume) : 0; }
  void SetSubtitle(const AV_SUBTITLE_ARRAY* subtitles) { m_subtitles = subtitles; }
  DECODER* Decoder() const { return m_decoder; }
  STREAMHANDLE VideoStream() const { return m_stream; }
  bool HasAudio() const { return m_audio != nullptr; }
  // Movie time in milliseconds, pulled toward the audio's play position.
  uint32_t SyncedAudioTime();

 private:
  static void StaticGetMovraChunk(DECODER* decoder, void* streamer, CHUNK** chunk);
  static void StaticReleaseMovraChunk(DECODER* decoder, void* streamer, CHUNK* chunk);

  char m_name[64] = {};
  SOUND_ENUM m_sound;
  void* m_buffer = nullptr;
  STREAMHANDLE m_stream = nullptr;
  STREAMHANDLE m_audioTap = nullptr;
  uint32_t m_request = 0;
  AUDIO_PLAYER* m_audio = nullptr;
  DECODER* m_decoder = nullptr;
  AV_MS_TIMER* m_clock = nullptr;
  AvSync m_sync;
  bool m_audioSync = false;
  uint32_t m_latency = 0;
  uint32_t m_currentFrame = 0;
  float m_lastPosition = 0.0f;
  uint32_t m_speed = kAvSpeedNormal;
  const AV_SUBTITLE_ARRAY* m_subtitles = nullptr;
  VideoChunkRing m_ring;
};

}  // namespace Movra
