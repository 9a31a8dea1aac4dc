/*
 * Plays one patch of a loaded bank as an engine voice. Play builds the options, starts the voice
 * and records the volume, pitch and azimuth it started with; the matching setters compare against
 * those records and call the engine only on a change. An entry with several slots needs
 * ResolveSlotNum before Play, since it settles which patch Play starts.
 */
#include <algorithm>
#include <cmath>
#include <new>

#include "audio/SoundEmitter.h"
#include "audio/SoundEntry.h"
#include "platform/arena/ByteSwap.h"
#include "sound/SndBank.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"

namespace Vantor {

namespace {

// Rounds to the nearest step and clamps: 0.5 gives 63.5 + 0.5 = 64, and 1.2 gives 127.
int BankEntryVolumeByte(float x) { return std::clamp(static_cast<int>(127.0f * x + 0.5f), 0, 127); }

}  // namespace

SoundEntry* SoundEntryBank::Clone(void* memory) const { return new (memory) SoundEntryBank(*this); }

void SoundEntryBank::SetNormSndVol(float volume) {
  const int b = BankEntryVolumeByte(MixedVolume(volume));
  if (b == m_lastVolumeSent) return;
  SNDvol(m_playHandle, b);
  m_lastVolumeSent = static_cast<int8_t>(b);
}

void SoundEntryBank::SetSndPitch(int pitch) {
  const int m = std::clamp(static_cast<int>(static_cast<float>(pitch) * m_busPitch), 0, 65535);
  if (m != m_lastPitchSent) SNDpitchmult(m_playHandle, m);
  m_lastPitchSent = m;
}

void SoundEntryBank::SetSnd3dpos(int azimuth) {
  const int a = std::clamp(azimuth, 0, 65535);
  if (a != m_lastAzimuthSent) SND3dpos(m_playHandle, a, 0);
  m_lastAzimuthSent = static_cast<uint16_t>(a);
}

void SoundEntryBank::SetSndFX(int bus, float level) {
  SNDfxlevel(m_playHandle, bus, std::clamp(static_cast<int>(127.0f * level), 0, 127));
}

int SoundEntryBank::Play() {
  SNDPLAYOPTS options;
  float distanceVolume = 0.0f;
  GetOpts(options, distanceVolume);
  m_distanceVolume = distanceVolume;
  options.volume = static_cast<uint8_t>(BankEntryVolumeByte(MixedVolume(distanceVolume)));
  const int h = SNDBANK_play(m_bankHandle, m_patch, &options);
  if (h < 0) {
    m_playHandle = kNoSoundHandle;
    return -1;
  }
  m_playHandle = h;
  // The voice already started with these values, so a setter called with the same ones sends
  // nothing.
  m_lastVolumeSent = static_cast<int8_t>(options.volume);
  m_lastPitchSent = options.pitchMult;
  m_lastAzimuthSent = options.azimuth;
  return 0;
}

bool SoundEntryBank::IsFinished() {
  if (SNDtimeremaining(m_playHandle) >= 0) return false;
  // Stop needs the handle, so it runs before the handle is cleared.
  Stop();
  m_playHandle = kNoSoundHandle;
  return true;
}

int SoundEntryBank::Stop() {
  if (m_playHandle < 0) return -1;
  SNDSYS_entercritical();
  const int stopped = SNDstop(m_playHandle);
  SNDSYS_leavecritical();
  return stopped >= 0 ? 0 : -1;
}

// Overwrites m_patch, which is also its input, so it runs once per entry. Slot 3 after 2 misses
// gives k = 5 and reads the big-endian word at bytes 10 and 11.
void SoundEntryBank::ResolveSlotNum(const uint8_t* slotOffsets, int slotOffsetCount) {
  if (m_slotCount <= 1) return;
  const int k = m_patch + m_bankMisses;
  if (slotOffsets == nullptr || k < 0 || k >= slotOffsetCount) {
    m_bankHandle = kNoSoundHandle;  // a slot past the table plays nothing
    return;
  }
  m_patch = static_cast<int16_t>(kestrel::LoadBE16(slotOffsets + 2 * k));
}

}  // namespace Vantor
