/*
 * Plays an entry of the level archive on a stream channel obtained from SoundMan. Play takes a
 * channel if it has none, finds the entry's offset through the archive header and queues it;
 * UpdatePlayStatus then polls the request and keeps a loop supplied, while CheckFade moves a
 * running fade by one step. Stop and FinishStream both give the channel back and mark the entry
 * for removal.
 */
#include <algorithm>
#include <new>

#include "audio/SoundEntry.h"
#include "audio/SoundMan.h"
#include "core/BIG.h"
#include "sound/SndStream.h"
#include "sound/SndSystem.h"

namespace Vantor {

namespace {

// The archive offset of entry `index` of the level stream archive; -1 when absent.
int StreamEntryArchiveOffset(int index) {
  const SoundMan* manager = SoundMan::Instance();
  const void* header = manager->GetStreamBigFilePointer();
  if (header == nullptr || index < 0) return -1;
  uint32_t offset = 0;
  if (BIG_locateentryz(header, manager->GetStreamBigFileBytes(), nullptr, index, &offset, nullptr) == nullptr) {
    return -1;
  }
  return static_cast<int>(offset);
}

// Queues the archive region outside the engine's critical section, as the stream
// layer reads the disc on the caller's thread.
int StreamEntryQueue(int channel, int offset) {
  // The caller must be inside the critical section, as SoundMan::Update is when it reaches
  // UpdatePlayStatus. It is entered again before returning so that the caller's own leave still
  // matches.
  SNDSYS_leavecritical();
  const int request = SNDSTRM_queuefile(channel, 0, SoundMan::Instance()->GetStreamFileName(), offset);
  SNDSYS_entercritical();
  return request;
}

}  // namespace

SoundEntry* SoundEntryStream::Clone(void* memory) const { return new (memory) SoundEntryStream(*this); }

void SoundEntryStream::SetNormSndVol(float volume) {
  const float x = std::clamp(MixedVolume(volume), 0.0f, 1.0f);
  // Play resets m_lastVolumeSent to -1, which no clamped volume equals, so the first volume of a
  // new request is sent.
  if (x == m_lastVolumeSent) return;
  SNDSTRM_setvol(m_channel, -1, x);
  m_lastVolumeSent = x;
}

void SoundEntryStream::SetSndPitch(int pitch) {
  const int m = std::clamp(static_cast<int>(static_cast<float>(pitch) * m_busPitch), 0, 16384);
  if (m != m_lastPitchSent) SNDSTRM_pitchmult(m_channel, m);
  m_lastPitchSent = m;
}

void SoundEntryStream::SetSnd3dpos(int azimuth) {
  if (IsOnPlayer()) return;
  // A quarter turn, 16384, becomes about 90 degrees. The comparison keeps the fraction, while the
  // engine receives whole degrees.
  const float degrees = static_cast<float>(azimuth) / 65535.0f * 360.0f;
  if (degrees != m_lastAzimuthSent) SNDSTRM_setazimuth(m_channel, -1, static_cast<int>(degrees));
  m_lastAzimuthSent = degrees;
}

void SoundEntryStream::SetSndFX(int bus, float level) {
  SNDSTRM_fxlevel(m_channel, bus, std::clamp(static_cast<int>(127.0f * level), 0, 127));
}

void SoundEntryStream::SetFade(float from, float to, int frames, bool stopAtEnd) {
  m_fading = true;
  m_fadeTarget = to;
  m_fadeStart = from;
  SetVolume(from);
  m_stopAtFadeEnd = stopAtEnd;
  // From 1.0 to 0.0 over 20 frames the step is -0.05. A count of 0 or less is taken as 1, which
  // keeps the division defined.
  m_fadeStep = (to - from) / static_cast<float>(std::max(frames, 1));
}

void SoundEntryStream::FinishStream() {
  SNDSTRM_purge(m_channel);
  SoundMan::Instance()->ClearStream(m_channel);
  m_channel = kNoSoundHandle;
  m_markedForRemoval = true;
  m_stopAtFadeEnd = false;
}

int SoundEntryStream::CheckFade() {
  if (m_fading) {
    SetVolume(m_volume + m_fadeStep);
    // The sign of the step decides which side of the target counts as reached; the target is then
    // set exactly, removing any overshoot.
    const bool reached = m_fadeStep > 0.0f ? m_volume >= m_fadeTarget : m_volume <= m_fadeTarget;
    if (reached) {
      m_fading = false;
      SetVolume(m_fadeTarget);
      m_fadeTarget = -1.0f;
    }
  }
  if (m_stopAtFadeEnd && !m_fading) {
    FinishStream();
    m_fadeTarget = -1.0f;
    return 1;
  }
  return 0;
}

void SoundEntryStream::SetUnPauseVolumes(float scale) {
  // A fade that was running at the pause does not resume: it jumps to its end volume, and a stream
  // due to stop there is finished now.
  if (m_fading) {
    m_fading = false;
    SetVolume(m_fadeTarget * scale);
    m_paramFlags |= kParamPitch;
    if (m_stopAtFadeEnd) FinishStream();
  } else {
    SetVolume(scale * m_staticVolume);
    // Pausing sent pitch 0 straight to the channel, so this flag asks UpDateSoundParams to apply
    // the entry's pitch again.
    m_paramFlags |= kParamPitch;
  }
  m_fadeTarget = -1.0f;
  m_fading = false;
}

int SoundEntryStream::Play() {
  if (m_channel < 0) {
    m_channel = SoundMan::Instance()->GetFreeStream(m_streamPriority);
    if (m_channel < 0) return -1;
  }
  const int offset = StreamEntryArchiveOffset(m_patch);
  if (offset < 0) return -1;
  const int request = StreamEntryQueue(m_channel, offset);
  m_playHandle = request;
  m_lastQueuedRequest = request;
  m_archiveOffset = offset;
  m_lastVolumeSent = -1.0f;
  SetNormSndVol(m_volume);
  SetSndPitch(m_pitch);
  if (IsOnPlayer()) SNDSTRM_setazimuth(m_channel, -1, -1000000);
  // With m_patch 7, entry 7 plays once and UpdatePlayStatus then keeps queuing entry 8, as it
  // leaves m_patch alone.
  if (m_looping) ++m_patch;
  return request < 0 ? -1 : 0;
}

void SoundEntryStream::UpdatePlayStatus() {
  if (m_channel < 0) return;
  SNDSTREAMSTATUS status{};
  if (SNDSTRM_status(m_channel, &status) < 0) return;
  SNDSTREAMREQUESTSTATUS request{};
  if (status.queuedRequests > 0 && SNDSTRM_requeststatus(status.headRequest, &request) >= 0) {
    m_requestState = request.state;
    m_requestPosition = request.playedMs;
  } else {
    m_requestState = SNDSTRM_REQ_UNKNOWN;
  }
  // A single request left is the one at the head, so the loop body is queued behind it before it
  // runs out.
  if (m_looping && status.queuedRequests == 1) {
    const int offset = StreamEntryArchiveOffset(m_patch);
    if (offset >= 0) m_lastQueuedRequest = StreamEntryQueue(m_channel, offset);
  }
  if (m_lastQueuedRequest != m_playHandle) m_playHandle = m_lastQueuedRequest;
}

int SoundEntryStream::Stop() {
  SoundMan::Instance()->SetDialogStreamPlaying(false);
  SNDSYS_entercritical();
  if (m_channel >= 0) {
    // The filter is taken off while the channel still belongs to this entry.
    if (m_filterId > -1) SNDSTRM_filterremove(m_channel, m_filterId);
    m_filterId = -1;
    SNDSTRM_purge(m_channel);
    SoundMan::Instance()->ClearStream(m_channel);
  }
  m_markedForRemoval = true;
  m_stopAtFadeEnd = false;
  m_volume = 0.0f;
  m_fadeTarget = -1.0f;
  SNDSYS_leavecritical();
  m_channel = kNoSoundHandle;
  return 0;
}

}  // namespace Vantor
