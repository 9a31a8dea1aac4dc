#pragma once
// Mix buses: activating a bus by name fades the volume, pitch and effects send of
// every sound whose alias row names the row's target bus id, and of the music for the
// music bus. The latest activation for a target replaces the previous one, starting
// from its current offsets. Times in frame ticks. Main thread.

#include <cstdint>
#include <vector>

#include "audio/UberTable.h"

namespace Vantor {

class SoundEntry;
using SoundBusMusicSetter = void (*)(float);

// One activated table row with its running fade. Volume and pitch are offsets (the
// factor is 1 + offset); the effects value is the send level itself, from 0.
class SoundBus {
 public:
  // Reads a row by the bus reader's types; total time = the largest fade time. → 1.
  int SetSoundBus(const uint8_t* row, const ColumnMap* columns, int count);
  void SetMusicSetters(SoundBusMusicSetter volume, SoundBusMusicSetter pitch) {
    m_musicVolume = volume;
    m_musicPitch = pitch;
  }
  // Starts the fade from the given offsets: 1 when started, 0 when already active.
  int ActivateBus(float volumeStart, float pitchStart);
  void Update(float dt);
  void UpdateImmediate();
  // Applies the current offsets to an entry of this bus's target: 1 when applied.
  int UpdateBusEntry(SoundEntry* entry, float dt);
  int RetroFit(SoundEntry* entry);

  bool IsActive() const { return m_active; }
  uint32_t GetNameCrc() const { return m_nameCrc; }
  uint32_t GetTarget() const { return m_target; }
  float GetVolumeOffset() const { return m_volume; }
  float GetPitchOffset() const { return m_pitch; }
  float GetFxOffset() const { return m_fx; }

 private:
  void CallMusicSetters(float volume, float pitch) const;

  bool m_active = false;
  uint32_t m_nameCrc = 0;
  uint32_t m_target = 0;
  float m_elapsed = 0.0f;
  float m_totalTime = 0.0f;
  float m_volumeTarget = 0.0f, m_volumeTime = 0.0f, m_volumeRate = 0.0f, m_volume = 0.0f;
  float m_pitchTarget = 0.0f, m_pitchTime = 0.0f, m_pitchRate = 0.0f, m_pitch = 0.0f;
  float m_fxTarget = 0.0f, m_fxTime = 0.0f, m_fxRate = 0.0f, m_fx = 0.0f;
  int m_fxBus = 0;
  SoundBusMusicSetter m_musicVolume = nullptr;
  SoundBusMusicSetter m_musicPitch = nullptr;
};

class SoundBusMan {
 public:
  // Takes a bus table (checked): 1, or 0 when refused (reason said, naming `file`).
  int InitBusManFromFile(uint8_t* image, size_t bytes, const char* file);
  // Forgets the table and every bus.
  void Shutdown();
  void SetMusicVolumeSetter(SoundBusMusicSetter setter) { m_musicVolume = setter; }
  void SetMusicPitchSetter(SoundBusMusicSetter setter) { m_musicPitch = setter; }
  void SetPaused(bool paused) { m_paused = paused; }
  bool HasTable() const { return m_table.rowCount > 0; }

  // Advances every active bus (not while paused).
  void Update(float dt);
  // -1 without a table, else 1.
  int ActivateBus(uint32_t crc);
  // 0 without a table; else activates and every active bus jumps to its end; 1.
  int ActivateBusImmediate(uint32_t crc);
  void RetroFitNewSound(SoundEntry* entry);
  void ApplyActiveBuses(SoundEntry* entry, float dt);

  const std::vector<SoundBus>& GetBuses() const { return m_buses; }
  uint32_t GetLastActivated() const { return m_lastActivated; }

 private:
  UberTableView m_table;
  std::vector<uint32_t> m_rowKeys;  // the key of each row (0: ignored)
  std::vector<SoundBus> m_buses;
  SoundBusMusicSetter m_musicVolume = nullptr;
  SoundBusMusicSetter m_musicPitch = nullptr;
  uint32_t m_lastActivated = 0;
  bool m_paused = false;
};

}  // namespace Vantor
