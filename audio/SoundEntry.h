#pragma once
// One sound to play: an alias row turned into playing parameters plus the run-time
// state the schedule needs. The base holds the common fields and the parameter logic;
// SoundEntryBank plays a patch of a loaded bank, SoundEntryStream an entry of the
// level stream archive. Durations are in frame ticks (1.0 per frame); volumes 0..1;
// pitch 4.12 (4096 unchanged); azimuth 0..65535 a full turn. Main thread.

#include <cstdint>

#include "audio/UberTable.h"

struct SNDPLAYOPTS;

namespace Vantor {

class SoundEmitter;
class SoundEntry;

enum SoundCBEventCode : uint32_t {
  kSoundCBStart = 1,
  kSoundCBEnd = 2,
  kSoundCBUpdate = 8,
};
using SoundNotifyCallback = void (*)(SoundEntry*, SoundCBEventCode);

// Parameter flags: what UpDateSoundParams re-applies.
inline constexpr uint16_t kParamVolume = 1;
inline constexpr uint16_t kParamDistance = 2;
inline constexpr uint16_t kParamAzimuth = 4;
inline constexpr uint16_t kParamPitch = 8;
inline constexpr uint16_t kParamFx = 0x10;
inline constexpr uint16_t kParamFxLevelSet = 0x16;  // distance, azimuth and effects

// The value handles and play handles carry while there is none.
inline constexpr int kNoSoundHandle = -12;

class SoundEntry {
 public:
  SoundEntry() = default;
  SoundEntry(const SoundEntry& other);
  SoundEntry& operator=(const SoundEntry& other);
  virtual ~SoundEntry();

  // Kind operations.
  virtual SoundEntry* Clone(void* memory) const = 0;
  virtual void SetNormSndVol(float volume) = 0;
  virtual void SetSndPitch(int pitch) = 0;
  virtual void SetSnd3dpos(int azimuth) = 0;
  virtual void SetSndFX(int bus, float level) = 0;
  virtual void SetFade(float from, float to, int frames, bool stopAtEnd) = 0;
  virtual void SetPriority(int priority) = 0;
  virtual int GetStreamHandle() const = 0;
  virtual void SetStreamHandle(int channel) = 0;
  virtual void SetUnPauseVolumes(float scale) = 0;
  virtual int GetTypeID() const = 0;  // 0 bank, 1 stream
  virtual int Play() = 0;
  virtual bool IsFinished() = 0;
  virtual int CheckFade() = 0;
  virtual int Stop() = 0;

  // Loads a row of the alias table (columns in map order; volume, pitch and delay drawn
  // when the second of their pair is read). Returns 1.
  int SetSoundEntry(const uint8_t* row, const ColumnMap* columns, int count);

  // Clones the emitter into a pool slot (none when the pool is full); null clears it.
  void SetEmitter(const SoundEmitter* emitter);
  SoundEmitter* GetEmitterPointer() const { return m_emitter; }

  void SetVolume(float volume);
  void SetPitch(int pitch);
  void SetFxLevel(int bus, float level);
  void SetDistance(float distance);
  void SetAzimuth(int azimuth);
  void SetBusVolume(float volume) { m_busVolume = volume; }
  void SetBusPitch(float pitch) { m_busPitch = pitch; }
  void SetMarkedForRemoval(bool marked) { m_markedForRemoval = marked; }
  bool IsMarkedForRemoval() const { return m_markedForRemoval; }
  void SetIsOnPlayer(bool onPlayer) { m_positional = !onPlayer; }
  void SetIsUpdate(bool follow) { m_follow = follow; }
  void SetIsVocal(bool vocal) { m_vocal = vocal; }
  bool IsVocal() const { return m_vocal; }
  void SetVoiceLimit(bool atLimit) { m_atVoiceLimit = atLimit; }
  void SetVoiceLimitRow(int row) { m_voiceLimitRow = row; }
  int GetVoiceLimitRow() const { return m_voiceLimitRow; }
  void SetNotifyCallback(SoundNotifyCallback callback, uint32_t mask) {
    m_callback = callback;
    m_callbackMask = mask;
  }
  void SetCallbackNumTicks(float ticks) { m_callbackTicks = ticks; }
  // Opaque words for the callback's owner (index 0 to 2; they may hold pointers).
  void SetCallbackData(int index, intptr_t value);
  intptr_t GetCallbackData(int index) const;
  void SetSoundHandle(uint32_t handle) { m_soundHandle = handle; }
  uint32_t GetSoundHandle() const { return m_soundHandle; }
  void SetDelay(float delay) { m_delay = delay; }
  void SetBankMask(uint32_t mask) { m_bankMask = mask; }

  int GetPitchMin() const { return m_pitchMin; }
  int GetPitchMax() const { return m_pitchMax; }
  int GetPitch() const { return m_pitch; }
  float GetVolume() const { return m_volume; }
  float GetStaticVolume() const { return m_staticVolume; }
  float GetBusVolume() const { return m_busVolume; }
  float GetBusPitch() const { return m_busPitch; }
  float GetDistanceVolume() const { return m_distanceVolume; }
  float GetDelay() const { return m_delay; }
  uint16_t GetParamFlags() const { return m_paramFlags; }
  uint32_t GetAliasCRC() const { return m_aliasCrc; }
  bool AtVoiceLimit() const { return m_atVoiceLimit; }
  int GetAliasGroup() const { return m_group; }
  uint32_t GetBusID() const { return m_busId; }
  float GetDistance() const { return m_distance; }
  int GetAzimuth() const { return m_azimuth; }
  uint32_t GetBankType() const { return m_bankMask; }
  int GetCategory() const { return m_category; }
  bool IsOnPlayer() const { return !m_positional; }
  bool IsUpdate() const { return m_follow; }
  bool IsLooping() const { return m_looping; }
  bool IsOccluded() const { return m_occluded; }
  float GetCallbackTickCount() const { return m_callbackTicks; }
  float GetFxLevel() const { return m_fxLevel; }
  int GetFxBus() const { return m_fxBus; }
  int GetPlayHandle() const { return m_playHandle; }
  int GetPatchNumber() const { return m_patch; }
  int GetSlotCount() const { return m_slotCount; }
  int GetCurve() const { return m_curve; }

  bool IsNotifyCallbackSet(uint32_t code) const { return m_callback != nullptr && (m_callbackMask & code) != 0; }
  void DoNotifyCallback(SoundCBEventCode code) {
    if (m_callback != nullptr) m_callback(this, code);
  }
  void ClearNotifyCallback() { SetNotifyCallback(nullptr, 0); }

  // Engine defaults with this entry's pitch and azimuth; `distanceVolume` receives the
  // volume before the effects, bus and occlusion factors.
  void GetOpts(SNDPLAYOPTS& options, float& distanceVolume);
  // Position from the emitter copy (flags 2 and 4 on change); a looping entry whose
  // object is gone is marked for removal.
  void Calculate3D();
  // Re-applies what the flags ask for and clears them. Returns 0.
  int UpDateSoundParams();
  float CalculateVolDistance() const;
  // The volume a started entry sends: `volume` times the effects, bus and (when
  // occluded) occlusion factors.
  float MixedVolume(float volume) const;

 protected:
  void ReleaseEmitter();

  int16_t m_unusedValue = 0;
  bool m_positional = false;
  bool m_follow = false;
  bool m_looping = false;
  bool m_unusedFlag = false;
  int16_t m_pitchMin = 4096;
  int16_t m_pitchMax = 4096;
  int16_t m_pitch = 4096;
  float m_volume = 0.0f;
  float m_fxLevel = 0.0f;
  int m_fxBus = 0;
  float m_staticVolume = 0.0f;
  float m_busVolume = 1.0f;
  float m_busPitch = 1.0f;
  float m_attenuation = 0.0f;
  float m_minDistance = 0.0f;
  float m_maxDistance = 0.0f;
  int m_curve = 0;
  float m_delay = 0.0f;
  uint32_t m_busId = 0;
  int m_fixedAzimuth = 0;
  bool m_markedForRemoval = false;
  SoundEmitter* m_emitter = nullptr;
  unsigned int m_emitterGeneration = 0;
  float m_distance = 0.0f;
  int m_azimuth = 0;
  uint32_t m_soundHandle = static_cast<uint32_t>(kNoSoundHandle);
  int8_t m_category = -1;
  SoundNotifyCallback m_callback = nullptr;
  uint32_t m_callbackMask = 0;
  float m_callbackTicks = 0.0f;
  intptr_t m_callbackData[3] = {0, 0, 0};
  uint32_t m_aliasCrc = 0;
  uint16_t m_paramFlags = 0;
  bool m_atVoiceLimit = false;
  int m_voiceLimitRow = -1;
  int8_t m_group = 0;
  int m_playHandle = kNoSoundHandle;
  int16_t m_patch = 0;
  uint32_t m_bankMask = 0;
  float m_fadeTarget = -1.0f;
  float m_fadeStart = -1.0f;
  bool m_stopAtFadeEnd = false;
  bool m_fading = false;
  int16_t m_unused70A = 70;
  int16_t m_unused70B = 70;
  float m_distanceVolume = 0.0f;
  int8_t m_slotCount = 0;
  float m_fadeStep = 0.0f;
  bool m_vocal = false;
  int m_lastPitchSent = -1;
  int m_filterId = -1;
  bool m_occluded = false;

 private:
  void CopyFields(const SoundEntry& other);
  void StoreColumn(uint32_t crc, uint32_t type, int32_t value, int (&pairs)[6], int& seen);
};

// A patch of a loaded sound bank played as an engine voice.
class SoundEntryBank final : public SoundEntry {
 public:
  SoundEntryBank() = default;
  SoundEntryBank(const SoundEntryBank&) = default;
  SoundEntryBank& operator=(const SoundEntryBank&) = default;

  SoundEntry* Clone(void* memory) const override;
  void SetNormSndVol(float volume) override;
  void SetSndPitch(int pitch) override;
  void SetSnd3dpos(int azimuth) override;
  void SetSndFX(int bus, float level) override;
  void SetFade(float, float, int, bool) override {}
  void SetPriority(int) override {}
  int GetStreamHandle() const override { return -1; }
  void SetStreamHandle(int) override {}
  void SetUnPauseVolumes(float) override {}
  int GetTypeID() const override { return 0; }
  int Play() override;
  bool IsFinished() override;
  int CheckFade() override { return 0; }
  int Stop() override;

  void SetBankHandle(int handle) { m_bankHandle = handle; }
  int GetBankHandle() const { return m_bankHandle; }
  void AddBankMiss() { ++m_bankMisses; }
  int GetBankMisses() const { return m_bankMisses; }
  // A patch slot becomes the patch of the k-th bank holding the sound, through the
  // alias table's slot-offset table (k = slot + banks passed over).
  void ResolveSlotNum(const uint8_t* slotOffsets, int slotOffsetCount);

 private:
  int m_bankHandle = 0;
  uint8_t m_bankMisses = 0;
  int8_t m_lastVolumeSent = -1;
  uint16_t m_lastAzimuthSent = 0xFFFE;
};

// An entry of the level stream archive played on one of the stream manager's
// channels; loops re-queue the next archive entry (the loop body).
class SoundEntryStream final : public SoundEntry {
 public:
  SoundEntryStream() = default;
  SoundEntryStream(const SoundEntryStream&) = default;
  SoundEntryStream& operator=(const SoundEntryStream&) = default;

  SoundEntry* Clone(void* memory) const override;
  void SetNormSndVol(float volume) override;
  void SetSndPitch(int pitch) override;
  void SetSnd3dpos(int azimuth) override;
  void SetSndFX(int bus, float level) override;
  void SetFade(float from, float to, int frames, bool stopAtEnd) override;
  void SetPriority(int priority) override { m_streamPriority = priority; }
  int GetStreamHandle() const override { return m_channel; }
  void SetStreamHandle(int channel) override { m_channel = channel; }
  void SetUnPauseVolumes(float scale) override;
  int GetTypeID() const override { return 1; }
  int Play() override;
  bool IsFinished() override { return m_requestState == 3; }
  int CheckFade() override;
  int Stop() override;

  // Once per frame: the request's state, and the loop body queued again.
  void UpdatePlayStatus();
  int GetStreamPriority() const { return m_streamPriority; }

 private:
  void FinishStream();

  int m_channel = kNoSoundHandle;
  int m_requestState = 3;
  int m_requestPosition = 0;
  int m_archiveOffset = -1;
  int m_lastQueuedRequest = -1;
  int m_streamPriority = 6;
  float m_lastVolumeSent = -1.0f;
  float m_lastAzimuthSent = -1.0f;
};

// Bytes an entry block of a pool holds (either kind fits).
inline constexpr int kSoundEntryBlockBytes =
    sizeof(SoundEntryBank) > sizeof(SoundEntryStream) ? sizeof(SoundEntryBank) : sizeof(SoundEntryStream);

}  // namespace Vantor
