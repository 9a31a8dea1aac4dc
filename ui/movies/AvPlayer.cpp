/*
 * Plays a movie from one file stream that carries both video and sound. The constructor opens the
 * stream and sorts its chunks by id; GetFirstFrame then creates the audio player, the decoder and
 * the clock, in that order, and starts playback. The decoder pulls its data through the two static
 * chunk callbacks. After that the caller asks IsTimeForDecode whether a frame is due and fetches
 * it with GetFrame, while SyncedAudioTime keeps the clock near the sound's position.
 */
#include "ui/movies/AvPlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/CoreThread.h"
#include "core/Print.h"
#include "core/SyncTask.h"
#include "sound/SndFacade.h"
#include "sound/SndStream.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"

namespace Movra {

namespace {

// Read priorities of the movie's stream while it loads and while it plays.
constexpr int32_t kAvLoadPriority = 152, kAvLoadUrgent = 52;
constexpr int32_t kAvPlayPriority = 151, kAvPlayUrgent = 51;
// The source channels the tap channel may play: as many as a stream channel of the
// sound engine has.
constexpr int kAvTapChannels = kSndMaxChannels;
// Ids as the stream reads them (little-endian): first character "M", first two "SC".
constexpr uint32_t kAvVideoMask = 0xFF, kAvVideoValue = 0x4D;
constexpr uint32_t kAvAudioMask = 0xFFFF, kAvAudioValue = 0x4353;

// Runs `call` inside the sound engine's critical section.
template <typename Call>
int WithSoundLock(Call call) {
  // The call's result is kept in a local so that the section is left before returning; `call` must
  // not throw, or the section would stay entered.
  SNDSYS_entercritical();
  const int result = call();
  SNDSYS_leavecritical();
  return result;
}

}  // namespace

AUDIO_PLAYER::AUDIO_PLAYER(STREAMHANDLE tap, uint32_t requestId) {
  if (!Snd::System::IsInited()) return;
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  const int size = SNDSTRM_overheadtap(1, kAvTapChannels);
  m_block = Alloc("AV::audiobuff", static_cast<size_t>(size));
  if (m_block == nullptr) return;
  m_channel = SNDSTRM_createtap(tap, &options, 1, kAvTapChannels, m_block, static_cast<uint32_t>(size));
  if (m_channel < 0) return;
  m_request = SNDSTRM_queuerequestid(m_channel, -1, requestId);
}

AUDIO_PLAYER::~AUDIO_PLAYER() {
  // The channel was created inside m_block, so it has to go before that memory is freed.
  if (m_channel >= 0) SNDSTRM_destroy(m_channel);
  Free(m_block);
}

int AUDIO_PLAYER::StartSound() {
  if (!HasChannel()) return 0;
  return WithSoundLock([this] { return SNDSTRM_modifyhold(m_request, 0); });
}

int AUDIO_PLAYER::SetSpeed(uint32_t speed) {
  if (!HasChannel()) return 0;
  return WithSoundLock([this, speed] { return SNDSTRM_pitchmult(m_channel, static_cast<int>(speed)); });
}

int AUDIO_PLAYER::SetVol(int volume) {
  if (!HasChannel()) return 0;
  // The factor is 1/127, so volume 127 gives a level of 1.0 and 0 gives silence.
  return WithSoundLock([this, volume] { return SNDSTRM_setvol(m_channel, -1, volume * 0.007874016f); });
}

bool AUDIO_PLAYER::PlayPosition(int32_t& ms) const {
  if (!HasChannel()) return false;
  SNDSTREAMREQUESTSTATUS status{};
  int latency = 0;
  const int ok = WithSoundLock([&] {
    SNDSTREAMSTATUS channel{};
    SNDSTRM_status(m_channel, &channel);
    latency = SNDPROFILE_outputlatency();
    return SNDSTRM_requeststatus(m_request, &status) >= 0 ? 1 : 0;
  });
  if (ok == 0) return false;
  // Takes off the output delay, to get what is heard now: 1000 ms played with a latency of 40
  // gives 960. On failure `ms` is left as it was.
  ms = status.playedMs - latency;
  return true;
}

AV_PLAYER::AV_PLAYER(const char* videoFile, int32_t bufferSize, int32_t offset, SOUND_ENUM sound)
    : m_sound(Snd::System::IsInited() ? sound : SOUND_DROP) {
  std::snprintf(m_name, sizeof(m_name), "%s", videoFile);
  m_buffer = Alloc("AV::VideoStreamBuffer", static_cast<size_t>(bufferSize));
  if (m_buffer == nullptr) return;
  m_stream = STREAM_create(2, 3, 2, m_buffer, bufferSize);
  if (m_stream == nullptr) return;
  m_audioTap = STREAM_taphandle(m_stream, 2);
  STREAM_setpriority(m_stream, kAvLoadPriority, kAvLoadUrgent);
  STREAM_setfilter(m_stream, 1, kAvVideoMask, kAvVideoValue, 1);
  STREAM_setfilter(m_stream, 2, kAvAudioMask, kAvAudioValue, m_sound == SOUND_PLAY ? 2 : STREAM_DISCARD);
  // A zero mask and value single out no id, which makes this the catch-all for chunks that are
  // neither video nor audio.
  STREAM_setfilter(m_stream, 3, 0, 0, STREAM_DISCARD2);
  m_request = STREAM_queuefile(m_stream, videoFile, offset, 0);
}

AV_PLAYER::~AV_PLAYER() {
  // The decoder's release callback uses the stream and the audio player taps it, so both go before
  // the stream, and the stream before the buffer it works in.
  Delete(m_decoder);
  Delete(m_audio);
  Delete(m_clock);
  if (m_stream != nullptr) STREAM_destroy(m_stream);
  Free(m_buffer);
}

FRAME* AV_PLAYER::GetFirstFrame(uint32_t framePool, uint32_t latencyMs) {
  if (m_stream == nullptr) return nullptr;
  STREAM_setpriority(m_stream, kAvPlayPriority, kAvPlayUrgent);
  if (m_sound == SOUND_PLAY) {
    m_audio = New<AUDIO_PLAYER>("AV::AUDIO_PLAYER", m_audioTap, m_request);
    // Without a channel the movie still plays, timed by the clock alone.
    m_audioSync = m_audio != nullptr && m_audio->HasChannel();
    if (!m_audioSync) PRINT_string(PRINT_CHANNEL_ALERT, "movie %s: no sound channel; it plays silent\n", m_name);
  }
  CODEC_IDATA setup;
  // The callbacks are static, so the player passes itself along as the streamer.
  setup.streamer = this;
  setup.getChunk = StaticGetMovraChunk;
  setup.releaseChunk = StaticReleaseMovraChunk;
  setup.framePool = framePool;
  setup.source = m_name;
  m_decoder = New<DECODER>("AV::DECODER", setup);
  if (m_decoder == nullptr) return nullptr;
  // Decoded before the clock is made, so the time spent loading the first frame does not count as
  // movie time.
  FRAME* first = m_decoder->GetFrame(0);
  m_clock = New<AV_MS_TIMER>("AV_MS_TIMER");
  if (m_clock == nullptr) return first;
  m_sync = AvSync{};
  m_sync.clockStart = m_clock->GetMS();
  m_latency = latencyMs;
  m_currentFrame = m_decoder->GetCurrentFrameNumber();
  // The sound is released only once the clock start is set, so both begin together.
  if (m_audio != nullptr) m_audio->StartSound();
  SetSpeed(kAvSpeedNormal);
  return first;
}

uint32_t AV_PLAYER::SyncedAudioTime() {
  if (m_clock == nullptr) return 0;
  int32_t t = static_cast<int32_t>(m_clock->GetMS() - m_sync.clockStart);
  int32_t position = 0;
  // m_audioSync is true only when m_audio exists, so the order of these tests guards the call.
  if (!m_audioSync || !m_audio->PlayPosition(position)) return static_cast<uint32_t>(t);
  // The step moved the clock start, so the time is worked out again from it.
  if (AvSyncStep(m_sync, position, t)) t = static_cast<int32_t>(m_clock->GetMS() - m_sync.clockStart);
  return static_cast<uint32_t>(t);
}

bool AV_PLAYER::IsTimeForDecode() {
  if (m_decoder == nullptr) return false;
  // The latency makes frames fall due early. At 1000 ms with a latency of 20 and 30 frames per
  // second, the position is 1020 * 30 * 0.001 = 30.6, so a frame is due while the current one is
  // 30 or lower.
  const uint32_t ms = SyncedAudioTime() + m_latency;
  m_lastPosition = static_cast<float>(ms) * m_decoder->GetFrameRate() * 0.001f;
  return m_lastPosition > static_cast<float>(m_currentFrame);
}

FRAME* AV_PLAYER::GetFrame(float position) {
  if (m_decoder == nullptr) return nullptr;
  m_lastPosition = position;
  // The fraction is dropped, so 30.6 asks for frame 30. The current number is then read back from
  // the decoder rather than assumed.
  FRAME* frame = m_decoder->GetFrame(static_cast<uint32_t>(position));
  m_currentFrame = m_decoder->GetCurrentFrameNumber();
  return frame;
}

void AV_PLAYER::SetSpeed(uint32_t speed) {
  // Caps the speed at four times normal; sound and clock get the same value so that they stay in
  // step.
  speed = std::min(speed, kAvSpeedMost);
  if (m_audio != nullptr) m_audio->SetSpeed(speed);
  if (m_clock != nullptr) m_clock->SetSpeed(speed);
  m_speed = speed;
}

void AV_PLAYER::StaticGetMovraChunk(DECODER* decoder, void* streamer, CHUNK** chunk) {
  AV_PLAYER* self = static_cast<AV_PLAYER*>(streamer);
  *chunk = nullptr;
  // Blocks until there is a chunk for the decoder or the stream ends, in which case the chunk
  // stays null.
  for (;;) {
    const auto* raw = static_cast<const uint8_t*>(STREAM_get(self->m_stream));
    // Run on every round, so sync tasks keep going while the decoder waits for data.
    SYNCTASK_run(0);
    if (raw == nullptr) {
      if (STREAM_isendofstream(self->m_stream) != 0) return;
      THREAD_yieldticks(1);
      continue;
    }
    *chunk = self->m_ring.HandOut(decoder, raw);
    if (*chunk != nullptr) return;
    // The ring made no chunk of this data, so it goes straight back to the stream. A chunk handed
    // out keeps its data until StaticReleaseMovraChunk.
    STREAM_release(self->m_stream, const_cast<uint8_t*>(raw));
  }
}

void AV_PLAYER::StaticReleaseMovraChunk(DECODER*, void* streamer, CHUNK* chunk) {
  // `start` has to be the address STREAM_get returned, as the stream takes its data back by that
  // pointer.
  STREAM_release(static_cast<AV_PLAYER*>(streamer)->m_stream, const_cast<uint8_t*>(chunk->start));
}

}  // namespace Movra
