#pragma once
// The game's one sound manager. Game code plays nothing directly: a sound event asks
// the manager for the entries of an alias, decorates them and hands them to the
// manager's schedule. The manager owns the bank and stream managers, the schedule
// (with its bus manager) and the emitter pool, holds the level's alias table, the
// level stream archive, the effects volume, the occlusion fade and the current sound
// zone, and runs the per-frame update (dt in frame ticks, 1.0 per frame). Main thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/UberTable.h"
#include "core/MathRandom.h"

namespace Vantor {

class BankMan;
class EmitterPool;
class SoundEntry;
class SoundEntryPool;
class SoundEntryStream;
class SoundEvent;
class SoundSchedule;
class StreamMan;
class SoundBusMan;

inline constexpr int kEmitterPoolSlots = 160;

class SoundMan {
 public:
  // Never null: the first call creates the manager and its companions.
  static SoundMan* Instance();
  // Shuts the emitter pool and schedule down and destroys everything.
  static void ReleaseInstance();

  void SetSoundEmitterSize(int bytes) { m_emitterSize = bytes; }
  void SetDataPath(const char* path);
  const char* GetDataPath() const { return m_dataPath; }
  const char* GetStreamFileName() const { return m_streamFileName; }
  const void* GetStreamBigFilePointer() const { return m_archiveHeader; }
  size_t GetStreamBigFileBytes() const { return m_archiveHeaderBytes; }
  const uint8_t* GetSlotOffsetPointer() const { return m_alias.slotOffsets; }
  void SetSoundDisabled(bool disabled) { m_soundDisabled = disabled; }
  bool IsSoundDisabled() const { return m_soundDisabled; }
  void SetAmbientStreamModule(SoundEvent* module) { m_ambientStreamModule = module; }
  void SetDialogStreamPlaying(bool playing) { m_dialogStreamPlaying = playing; }
  bool GetIsDialogStreamPlaying() const { return m_dialogStreamPlaying; }
  void SetMusicVolumeBusFnPtr(void (*setter)(float));
  void SetMusicPitchBusFnPtr(void (*setter)(float));

  // The level's tables (the alias table required, the bus table may be null): each
  // checked, a refused one said with its file name. 1 when the alias table was taken.
  int InitLevel(uint8_t* alias, size_t aliasBytes, const char* aliasFile, uint8_t* bus, size_t busBytes,
                const char* busFile);
  int LoadLevelUbr(uint8_t* image, size_t bytes, const char* file);
  int LoadLevelBus(uint8_t* image, size_t bytes, const char* file);
  // Mounts the level stream archive and loads its header: 0, -1 when it cannot.
  int LoadLevelStreamFile(const char* path);
  void RemoveLevelStreamFile();
  bool HasAliasTable() const { return m_alias.rowCount > 0; }
  const UberTableView& GetAliasTable() const { return m_alias; }

  void SetSfxVol(float volume);
  float GetSfxVol() const { return m_sfxVolume; }
  void SetOcclusionVol(float target, float time);
  void UpdateOcclusion(float dt);
  float GetOcclusionVol() const { return m_occlusionVolume; }
  bool IsOcclusionChanging() const { return m_occlusionChanging; }
  int GetCurrentSoundZone() const { return m_currentSoundZone; }
  void SetCurrentSoundZone(int zone) { m_currentSoundZone = zone; }
  bool IsPaused() const { return m_paused; }
  int GetUpdateCount() const { return m_updateCount; }

  int InitializeStreams(uint8_t* buffer, int size, int count);
  int InitializeStreams();
  void ShutDownStreams();
  void InitializeScheduler();
  void ShutDownSoundScheduler();
  bool IsSchedulerInitialized() const { return m_bSchedulerInitialized; }
  void StopAllSounds();
  void PauseStreams(bool pause);
  void PauseBankSounds(bool pause);
  void ServiceStreams();
  void Update(float dt);

  // Banks.
  int AddStaticSoundBank(uint8_t* image, uint32_t bytes, void* (*allocator)(int), int type);
  void RecordSoundBank(int type, int handle);
  void RemoveSoundBanks();
  void RemoveSoundBank(int handle);
  int LoadAsyncSoundBank(int type, const char* file, void* buffer, int size, void* (*allocator)(int));
  int LoadAsyncSoundBank(int type, uint8_t* image, uint32_t bytes, void* (*allocator)(int));
  bool GetAsyncIsLoaded(int type) const;
  int GetAsyncLoadStatus();

  // Streams.
  int GetFreeStream(int priority);
  int IsFreeStream(int priority) const;
  void SetStreamReserved(int channel, bool reserved);
  void SetStreamPriority(int channel, int priority);
  void ClearStream(int channel);

  // Schedule.
  uint32_t AddSounds(const SoundEntryPool& pool);
  void RemoveSound(uint32_t handle);
  void RemoveSoundWithCallback(uint32_t handle);
  void GetSoundEntries(uint32_t handle, std::vector<SoundEntry*>& list) const;
  int GetAllStreams(std::vector<SoundEntryStream*>& list) const;
  uint32_t GetSoundHandleFromStreamHandle(int channel) const;
  int ActivateBus(uint32_t crc);
  int ActivateBusImmediate(uint32_t crc);

  char* GetEmitterMem(unsigned int& generation);
  void FreeEmitterMem(char* address, unsigned int generation);

  // Alias resolution.
  int SearchForAlias(uint32_t crc) const;
  // 1 entries added, 0 a group's probability roll declined first, -1 none.
  int GetSoundEntries(SoundEntryPool& pool, uint32_t crc);
  int GetMultSettings(int row, int& weight, int& probability) const;
  bool GetMultGroupMemberRecentPlayed(int row) const;
  void SetMultGroupMemberRecentPlayed(int row, int group, bool played);
  int SelectGroupEntry(const int* weights, int count);
  int SelectShuffleGroupEntry(const int* weights, int count, const int* rows, int group);
  int GetAssetType(int row);
  int IncrementVoiceLimit(int row);
  void DecrementVoiceLimit(int row);
  void UpdateAliasRowParameter(int row, uint32_t columnCrc, const uint8_t* value, size_t bytes);
  // The voice-limit byte of a row (0 without the column), for checks.
  int GetVoiceLimitByte(int row) const;
  // An inclusive uniform draw of the game-audio layer: its own sequence, so the sounds
  // played never move the game's other random choices. Each level restarts it.
  int RandomInRange(int low, int high);
  // A uniform real draw of the same sequence (the formula of MathFunRandomReal).
  float RandomReal(float low, float high) { return m_random.RandomReal(low, high); }
  void SeedRandom(uint32_t seed) { m_random.Seed(seed); }

  static BankMan* m_pBankMan;
  static SoundSchedule* m_pScheduler;
  static StreamMan* m_pStreamMan;
  static EmitterPool* m_pEmitterPool;
  static bool m_bSchedulerInitialized;

 private:
  SoundMan() = default;
  static SoundMan* m_pInstance;

  uint8_t* RowCell(int row, int column) const;
  uint32_t RowKey(int row) const { return m_rowKeys[static_cast<size_t>(row)]; }
  void SetBankSoundsPaused(bool pause);
  void SetStreamsPaused(bool pause);
  void ReportMissingBank(uint32_t alias, uint32_t mask);

  int m_emitterSize = 0;
  UberTableView m_alias;
  uint32_t m_bankUsage[kBankUsageWords] = {};
  bool m_bankUsagePresent = false;
  std::vector<uint32_t> m_rowKeys;
  int m_cachedBankMaskColumn = 0;
  float m_sfxVolume = 1.0f;
  float m_occlusionVolume = 1.0f;
  float m_occlusionTarget = 1.0f;
  float m_occlusionRate = 1.0f;
  float m_occlusionElapsed = 0.0f;
  float m_occlusionDuration = 0.0f;
  bool m_occlusionChanging = false;
  int m_currentSoundZone = 0;
  void* m_archiveMount = nullptr;
  bool m_archiveMounted = false;
  void* m_archiveHeader = nullptr;
  size_t m_archiveHeaderBytes = 0;
  SoundEvent* m_ambientStreamModule = nullptr;
  bool m_dialogStreamPlaying = false;
  char m_dataPath[512] = {};
  char m_streamFileName[512] = {};
  float m_engineLoad = 0.0f;
  int m_updateCount = 0;
  uint32_t m_reportedAliases[32] = {};  // aliases whose missing bank was said
  int m_reportedAliasCount = 0;
  bool m_paused = false;
  bool m_soundDisabled = false;
  MathRandomStream m_random;
};

}  // namespace Vantor
