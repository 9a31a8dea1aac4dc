/*
 * Holds the state of one scheduled sound and passes its changes to the voice. SetSoundEntry fills
 * it from an alias row, drawing volume, pitch and delay from their ranges; Calculate3D then
 * updates distance, azimuth and occlusion from the emitter. The setters only store a value and
 * raise a bit in m_paramFlags, and UpDateSoundParams sends what is flagged and clears the bits.
 * GetOpts supplies the values for starting the sound. Each entry owns its own emitter clone in a
 * slot of the sound manager's pool, so copying an entry clones the emitter and destroying it gives
 * the slot back.
 */
#include "audio/SoundEntry.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "audio/SoundEmitter.h"
#include "audio/SoundMan.h"
#include "audio/UberColumns.h"
#include "sound/SndVoice.h"

namespace Vantor {

namespace {

// Indices of the three drawn pairs' halves in SetSoundEntry's scratch.
enum SoundEntryPair { kVolMin, kVolMax, kPitchMin, kPitchMax, kDelayMin, kDelayMax };
// One bit per column already read from the row, so that a pair is drawn only when both halves are
// known and the fixed azimuth only when both distances are.
constexpr int kSeenVolMin = 1, kSeenVolMax = 2, kSeenPitchMin = 4, kSeenPitchMax = 8, kSeenDelayMin = 16,
              kSeenDelayMax = 32, kSeenMinDist = 64, kSeenMaxDist = 128;

int SoundEntryDraw(int a, int b) { return SoundMan::Instance()->RandomInRange(a, b); }

// The effects scale of a following entry at distance d: 0.2 close by, 1.0 from 20 on.
float SoundEntryFxScale(float d) {
  if (d < 1.0f) return 0.2f;
  // The line meets both constants: 0.2 at distance 1 and 1.0 at 20. At 10 it gives about 0.58.
  if (d < 20.0f) return 0.157895f + 0.0421053f * d;
  return 1.0f;
}

}  // namespace

SoundEntry::SoundEntry(const SoundEntry& other) { CopyFields(other); }

SoundEntry& SoundEntry::operator=(const SoundEntry& other) {
  // Self-assignment has to be skipped: releasing the emitter first would free the very one that is
  // to be cloned.
  if (this != &other) {
    ReleaseEmitter();
    CopyFields(other);
  }
  return *this;
}

SoundEntry::~SoundEntry() { ReleaseEmitter(); }

void SoundEntry::CopyFields(const SoundEntry& o) {
  m_unusedValue = o.m_unusedValue;
  m_positional = o.m_positional;
  m_follow = o.m_follow;
  m_looping = o.m_looping;
  m_unusedFlag = o.m_unusedFlag;
  m_pitchMin = o.m_pitchMin;
  m_pitchMax = o.m_pitchMax;
  m_pitch = o.m_pitch;
  m_volume = o.m_volume;
  m_fxLevel = o.m_fxLevel;
  m_fxBus = o.m_fxBus;
  m_staticVolume = o.m_staticVolume;
  m_busVolume = o.m_busVolume;
  m_busPitch = o.m_busPitch;
  m_attenuation = o.m_attenuation;
  m_minDistance = o.m_minDistance;
  m_maxDistance = o.m_maxDistance;
  m_curve = o.m_curve;
  m_delay = o.m_delay;
  m_busId = o.m_busId;
  m_fixedAzimuth = o.m_fixedAzimuth;
  m_markedForRemoval = o.m_markedForRemoval;
  // The pointer is never copied, since two entries would then free the same slot. SetEmitter at
  // the end makes the clone and gets a generation of its own for it.
  m_emitter = nullptr;
  m_emitterGeneration = 0;
  m_distance = o.m_distance;
  m_azimuth = o.m_azimuth;
  m_soundHandle = o.m_soundHandle;
  m_category = o.m_category;
  m_callback = o.m_callback;
  m_callbackMask = o.m_callbackMask;
  m_callbackTicks = o.m_callbackTicks;
  std::copy(std::begin(o.m_callbackData), std::end(o.m_callbackData), m_callbackData);
  m_aliasCrc = o.m_aliasCrc;
  m_paramFlags = o.m_paramFlags;
  m_atVoiceLimit = o.m_atVoiceLimit;
  m_voiceLimitRow = o.m_voiceLimitRow;
  m_group = o.m_group;
  m_playHandle = o.m_playHandle;
  m_patch = o.m_patch;
  m_bankMask = o.m_bankMask;
  m_fadeTarget = o.m_fadeTarget;
  m_fadeStart = o.m_fadeStart;
  m_stopAtFadeEnd = o.m_stopAtFadeEnd;
  m_fading = o.m_fading;
  m_unused70A = o.m_unused70A;
  m_unused70B = o.m_unused70B;
  m_distanceVolume = o.m_distanceVolume;
  m_slotCount = o.m_slotCount;
  m_fadeStep = o.m_fadeStep;
  m_vocal = o.m_vocal;
  m_lastPitchSent = o.m_lastPitchSent;
  m_filterId = o.m_filterId;
  m_occluded = o.m_occluded;
  SetEmitter(o.m_emitter);
}

void SoundEntry::ReleaseEmitter() {
  if (m_emitter == nullptr) return;
  // The slot goes back together with the generation it was handed out with. Clearing the pointer
  // afterwards makes a second call do nothing.
  SoundMan::Instance()->FreeEmitterMem(reinterpret_cast<char*>(m_emitter), m_emitterGeneration);
  m_emitter = nullptr;
}

// Only overwrites the pointer: an entry that already holds a slot must call ReleaseEmitter first,
// as assignment does.
void SoundEntry::SetEmitter(const SoundEmitter* emitter) {
  if (emitter == nullptr) {
    m_emitter = nullptr;
    return;
  }
  char* slot = SoundMan::Instance()->GetEmitterMem(m_emitterGeneration);
  // When the pool has no slot the entry simply has no emitter, and Calculate3D then leaves its
  // distance and azimuth alone.
  m_emitter = slot != nullptr ? emitter->Clone(slot) : nullptr;
}

// Stores one cell. `pairs` and `seen` belong to the caller and last for the whole row, because the
// two halves of a range arrive in separate calls. The casts narrow each value to its column's
// width, so an out-of-range cell wraps instead of being clamped.
void SoundEntry::StoreColumn(uint32_t crc, uint32_t type, int32_t v, int (&pairs)[6], int& seen) {
  switch (crc) {
    case kColumnAlias: m_aliasCrc = static_cast<uint32_t>(v); break;
    case kColumnBankMask: m_bankMask = static_cast<uint32_t>(v); break;
    case kColumnPatch: m_patch = static_cast<int16_t>(v); break;
    case kColumnSlotCount: m_slotCount = static_cast<int8_t>(v); break;
    case kColumnVolumeMin: pairs[kVolMin] = static_cast<int8_t>(v); seen |= kSeenVolMin; break;
    case kColumnVolumeMax: pairs[kVolMax] = static_cast<int8_t>(v); seen |= kSeenVolMax; break;
    case kColumnPitchMin: pairs[kPitchMin] = static_cast<int16_t>(v); seen |= kSeenPitchMin; break;
    case kColumnPitchMax: pairs[kPitchMax] = static_cast<int16_t>(v); seen |= kSeenPitchMax; break;
    case kColumnDelayMin: pairs[kDelayMin] = static_cast<int16_t>(v); seen |= kSeenDelayMin; break;
    case kColumnDelayMax: pairs[kDelayMax] = static_cast<int16_t>(v); seen |= kSeenDelayMax; break;
    case kColumnCurve: m_curve = static_cast<int8_t>(v); break;
    // A type 6 cell carries the bits of a float; other types carry an integer to convert.
    case kColumnAttenuation: m_attenuation = type == 6 ? std::bit_cast<float>(v) : static_cast<float>(v); break;
    case kColumnMinDistance: m_minDistance = static_cast<int16_t>(v); seen |= kSeenMinDist; break;
    case kColumnMaxDistance: m_maxDistance = static_cast<int16_t>(v); seen |= kSeenMaxDist; break;
    case kColumnPositional: m_positional = v != 0; break;
    case kColumnFollow: m_follow = v != 0; break;
    case kColumnLooping: m_looping = v != 0; break;
    case kColumnBusId: m_busId = static_cast<uint32_t>(v); break;
    case kColumnCategory: m_category = static_cast<int8_t>(v); break;
    case kColumnGroup: m_group = static_cast<int8_t>(v & 0x7F); break;
    case kColumnUnusedFlag: m_unusedFlag = v != 0; break;
    case kColumnUnusedValue: m_unusedValue = static_cast<int16_t>(v); break;
    // A 0 cell keeps the value the entry already has, here and in the next column.
    case kColumnUnused70A: if (v != 0) m_unused70A = static_cast<int16_t>(v); break;
    case kColumnUnused70B: if (v != 0) m_unused70B = static_cast<int16_t>(v); break;
    default: return;
  }
  // A pair is drawn when its second half is read, in either order.
  const int justSeen = seen;
  if (crc == kColumnVolumeMin || crc == kColumnVolumeMax) {
    if ((justSeen & (kSeenVolMin | kSeenVolMax)) == (kSeenVolMin | kSeenVolMax)) {
      // Percent to factor: 80 and 100 draw a volume between 0.8 and 1.0. The static copy keeps the
      // drawn value as the ceiling for CalculateVolDistance, since SetVolume changes m_volume
      // alone.
      m_volume = m_staticVolume = static_cast<float>(SoundEntryDraw(pairs[kVolMin], pairs[kVolMax])) / 100.0f;
    }
  } else if (crc == kColumnPitchMin || crc == kColumnPitchMax) {
    // The limits are stored even when only one column exists; the other half then holds the 4096
    // set by SetSoundEntry, and nothing is drawn.
    m_pitchMin = static_cast<int16_t>(pairs[kPitchMin]);
    m_pitchMax = static_cast<int16_t>(pairs[kPitchMax]);
    if ((justSeen & (kSeenPitchMin | kSeenPitchMax)) == (kSeenPitchMin | kSeenPitchMax)) {
      m_pitch = static_cast<int16_t>(SoundEntryDraw(pairs[kPitchMin], pairs[kPitchMax]));
    }
  } else if (crc == kColumnDelayMin || crc == kColumnDelayMax) {
    if ((justSeen & (kSeenDelayMin | kSeenDelayMax)) == (kSeenDelayMin | kSeenDelayMax)) {
      m_delay = static_cast<float>(SoundEntryDraw(pairs[kDelayMin], pairs[kDelayMax]));
    }
  }
}

int SoundEntry::SetSoundEntry(const uint8_t* row, const ColumnMap* columns, int count) {
  int pairs[6] = {0, 0, 4096, 4096, 0, 0};
  int seen = 0;
  for (int i = 0; i < count; ++i) {
    bool read = false;
    const uint8_t* cell = row + static_cast<uint32_t>(columns[i].offset);
    const int32_t value = ReadAliasCell(cell, columns[i].type, read);
    if (read) StoreColumn(columns[i].crc, columns[i].type, value, pairs, seen);
  }
  // A curve-0 row with both distance columns set plays at a fixed azimuth.
  if (m_curve == 0 && (seen & (kSeenMinDist | kSeenMaxDist)) == (kSeenMinDist | kSeenMaxDist) &&
      m_minDistance != -1.0f && m_maxDistance != -1.0f) {
    // Curve 0 does not use the two distances for attenuation, so here they are bounds in degrees.
    // A -1 in either one turns this off.
    const int degrees = SoundEntryDraw(static_cast<int>(m_minDistance), static_cast<int>(m_maxDistance));
    // Degrees wrap onto one turn, so a negative bound gives its turn's azimuth.
    const int wrapped = ((degrees % 360) + 360) % 360;
    // 90 degrees becomes 16383; -90 wraps to 270 and becomes 49151.
    m_fixedAzimuth = static_cast<int>(static_cast<uint32_t>(65535.0 * wrapped / 360.0));
    SetAzimuth(m_fixedAzimuth);
  }
  return 1;
}

void SoundEntry::SetVolume(float volume) {
  m_volume = volume;
  m_paramFlags |= kParamVolume;
}

void SoundEntry::SetPitch(int pitch) {
  // Clamped before narrowing, so 40000 becomes 32767 instead of wrapping to a negative pitch.
  m_pitch = static_cast<int16_t>(std::clamp(pitch, -32768, 32767));
  m_paramFlags |= kParamPitch;
}

void SoundEntry::SetFxLevel(int bus, float level) {
  m_fxBus = bus;
  m_fxLevel = level;
  m_paramFlags |= kParamFxLevelSet;
}

void SoundEntry::SetDistance(float distance) {
  m_distance = distance;
  m_paramFlags |= kParamDistance;
}

void SoundEntry::SetAzimuth(int azimuth) {
  // A fixed azimuth overrides whatever the caller passes; 0 in m_fixedAzimuth stands for none.
  m_azimuth = m_fixedAzimuth != 0 ? m_fixedAzimuth : azimuth;
  m_paramFlags |= kParamAzimuth;
}

void SoundEntry::SetCallbackData(int index, intptr_t value) {
  if (index >= 0 && index < 3) m_callbackData[index] = value;
}

intptr_t SoundEntry::GetCallbackData(int index) const { return index >= 0 && index < 3 ? m_callbackData[index] : 0; }

// Volume after distance attenuation, before the user, bus and occlusion factors. A negative
// distance skips the curves. Past the minimum distance the curves scale the static volume, not
// m_volume, which counts only where no attenuation applies.
float SoundEntry::CalculateVolDistance() const {
  const float d = m_distance;
  const float v = m_volume;
  const float s = m_staticVolume;
  if (d < 0.0f) return std::min(v, s);
  float result = 0.0f;
  if (m_curve == 0) {
    // Linear without a range: with attenuation 1 and a static volume of 1, distance 15 gives 0.5
    // and distance 30 gives 0.
    result = s - (s / 30.0f) * m_attenuation * d;
  } else {
    const float m = m_minDistance;
    const float M = m_maxDistance;
    // Curves 6 and 7 peak halfway through the range and are silent at both ends, so they are
    // silent before it too.
    if (d < m) return m_curve == 6 || m_curve == 7 ? 0.0f : std::min(v, s);
    if (d > M) return 0.0f;
    // f falls from 1 at the minimum to 0 at the maximum, and p is its complement. With equal
    // bounds the only distance left here is the bound itself, and the test avoids dividing by
    // zero.
    const float f = M == m ? 0.0f : 1.0f - (d - m) / (M - m);
    const float p = 1.0f - f;
    // With a range of 10 to 30 and distance 15, p is 0.25 and f is 0.75. Curve 2 then gives 0.60
    // of the static volume, 3 gives 0.56, 4 gives 0.42, 5 gives 0.32, 6 gives 0.75, 7 gives 0.5,
    // and the default 0.75.
    switch (m_curve) {
      case 2: result = -std::log10(p) * s; break;
      case 3: result = f * f * s; break;
      case 4: result = f * f * f * s; break;
      case 5: result = f * f * f * f * s; break;
      case 6: result = (1.0f - (2.0f * p - 1.0f) * (2.0f * p - 1.0f)) * s; break;
      case 7: result = p >= 0.0f && p < 0.5f ? (p / 0.5f) * s : (1.0f - (p - 0.5f) / 0.5f) * s; break;
      default: result = f * s; break;
    }
  }
  // Curve 2 needs this cap: for p below 0.1 its logarithm exceeds 1 and would make the sound
  // louder than its static volume.
  return std::min(result, s);
}

void SoundEntry::Calculate3D() {
  if (m_emitter == nullptr) return;
  // The type test matters because a position emitter has no object either. When the node is gone,
  // a looping sound is marked for removal, while any other keeps its last position and plays on.
  if (m_emitter->GetObjRef() == nullptr && m_emitter->GetType() == 0) {
    if (m_looping) m_markedForRemoval = true;
    return;
  }
  const int azimuth = m_emitter->GetAzimuth();
  // Has to come before IsOccluded, because measuring the distance is what refreshes the flag.
  const float distance = m_emitter->GetDistance();
  m_occluded = m_emitter->IsOccluded();
  if (distance != m_distance) SetDistance(distance);
  // Compares the azimuth that SetAzimuth would store, so an entry with a fixed one is not flagged
  // again on every call.
  if ((m_fixedAzimuth != 0 ? m_fixedAzimuth : azimuth) != m_azimuth) SetAzimuth(azimuth);
}

float SoundEntry::MixedVolume(float volume) const {
  const SoundMan* manager = SoundMan::Instance();
  // The factors multiply: volume 0.8, effects volume 0.5 and bus factor 0.5 give 0.2, which
  // occlusion scales further.
  float x = volume * manager->GetSfxVol() * m_busVolume;
  if (m_occluded) x *= manager->GetOcclusionVol();
  return x;
}

int SoundEntry::UpDateSoundParams() {
  const uint16_t flags = m_paramFlags;
  float fxScale = 1.0f;
  bool sendFx = (flags & kParamFxLevelSet) != 0;
  if ((flags & kParamAzimuth) != 0) SetSnd3dpos(m_azimuth);
  if ((flags & (kParamDistance | kParamVolume)) != 0) {
    // Only following entries are attenuated as they move; others send their plain volume.
    if (m_follow) {
      m_distanceVolume = CalculateVolDistance();
      if (m_fxLevel > 0.0f) {
        fxScale = SoundEntryFxScale(m_distance);
        // The scaled send depends on the distance, so it must go out even when nobody has set a
        // new level.
        sendFx = true;
      }
    } else {
      m_distanceVolume = m_volume;
    }
    SetNormSndVol(m_distanceVolume);
  }
  if ((flags & kParamPitch) != 0) SetSndPitch(m_pitch);
  if (sendFx) SetSndFX(m_fxBus, m_fxLevel * fxScale);
  // Cleared last, so the next call sends only what has changed since.
  m_paramFlags = 0;
  return 0;
}

void SoundEntry::GetOpts(SNDPLAYOPTS& options, float& distanceVolume) {
  // Must come first: it fills in the defaults, which the pitch and azimuth below then replace.
  SNDplaysetdef(&options);
  distanceVolume = IsOnPlayer() ? m_volume : CalculateVolDistance();
  const float pitch = static_cast<float>(m_pitch) * m_busPitch;
  // The bus factor is applied here: pitch 4096 with factor 0.5 gives 2048. Clamping keeps a
  // negative product from wrapping to a high pitch.
  options.pitchMult = static_cast<uint16_t>(std::clamp(static_cast<int>(pitch), 0, 65535));
  options.azimuth = static_cast<uint16_t>(m_azimuth);
}

}  // namespace Vantor
