#pragma once
// The settings object, g_GameSettings: access to the core settings block (the
// persistent game data), the boot-time settings (game.cfg, product variant and
// language, version), the player profile with its medals, bonuses and cheats, the
// multiplayer score, and the checkpoint serializer. Main thread only.
//
// The serializer has one operation per value type that writes the value into the
// checkpoint bit stream while a checkpoint is being stored (mode 1), reads it back
// while one is being restored (mode 2), and does nothing otherwise (mode 0). Each
// checkpointed object describes its state once, in one function, for both
// directions; the order and widths of its calls are the stream's format.
//
// Integers of widths 2 to 31 come back sign-extended, so an unsigned value is
// written one bit wider than its largest value needs.
//
// The brackets work on the checkpoint region of the core settings block (attached
// with AttachCoreSettings, or alone with AttachCheckpointRegion) and on the slot
// backup held here.

#include <atomic>
#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "game/CVersionInfo.h"
#include "game/SCheckpointRegion.h"
#include "game/SCoreGameSettings.h"

class CConfigFile;

class CGameSettings {
 public:
  enum ESerializeMode : int32_t {
    SERIALIZE_IDLE = 0,
    SERIALIZE_OUT = 1,  // storing a checkpoint
    SERIALIZE_IN = 2,   // restoring one
  };

  // Console languages of the game (ELanguages) and product variants (SKU).
  enum ELanguages : int32_t {
    LANGUAGE_NOT_CHOSEN = -1,
    LANGUAGE_US = 0, LANGUAGE_UK, LANGUAGE_FRE, LANGUAGE_GER, LANGUAGE_ITA, LANGUAGE_SPA,
    LANGUAGE_CZE, LANGUAGE_DUT, LANGUAGE_HUN, LANGUAGE_POL, LANGUAGE_JP,
    LANGUAGE_COUNT
  };
  enum ESku : int32_t {
    SKU_US = 0, SKU_MULTI, SKU_FRE, SKU_GER, SKU_SPA, SKU_KR, SKU_TW, SKU_JP, SKU_ITA,
    SKU_ASIAENG
  };
  // Level types (the level table's first field).
  static constexpr int32_t kLevelTypeMultiplayer = 3;
  // The options file: the product variant and each level's multiplayer quick start.
  static constexpr const char* kGameConfigFile = "data/game.cfg";
  static constexpr int32_t kLevelTypeShell = 4;
  using CVersionInfo = ::CVersionInfo;

  CGameSettings() = default;
  CGameSettings(const CGameSettings&) = delete;
  CGameSettings& operator=(const CGameSettings&) = delete;

  // --- Core block and boot (CGameSettingsInit.cpp) ---
  // The core settings block (and its checkpoint region); null detaches both.
  void AttachCoreSettings(SCoreGameSettings* core);
  SCoreGameSettings* GetCoreSettings() const { return m_core; }
  // The boot sequence: fresh block on a cold boot, version, game.cfg, product
  // variant and language, controller options. Attaches the console loader's core
  // block when none is attached.
  void Init();
  // Reads section "game", key "sku" (compared without case); anything else gives
  // SKU_US and prints "Invalid SKU in game.cfg!".
  void SetSkuType(const CConfigFile& config);
  void SetSkuType(ESku sku) { m_sku = sku; }
  ESku GetSkuType() const { return m_sku; }
  void SetLanguage(int32_t language);
  int32_t GetLanguage() const;
  static const char* LanguageFolder(int32_t language);  // "" outside 0 .. 10
  // The language folder + "/" when files of this variant are localised, else "".
  const char* GetLocalizedFolder(char* buffer, int size, int mode) const;
  // The path with the language folder inserted before the file name, in buffer;
  // the path itself when nothing is localised or the result would not fit.
  const char* GetLocalizedFileName(const char* path, char* buffer, int size, int mode) const;
  int32_t GetDifficulty() const;
  void SetProfileDifficulty(int32_t difficulty);
  int32_t GetProfileDifficulty() const;
  // Modes: 0 stereo, 1 surround, 2 mono as the sound system counts them.
  int32_t GetSoundModeValue() const;
  void SetSoundModeValue(int32_t mode);
  bool CurrentLevelIsShell() const;
  // Whether the game flow is on a multiplayer map (whose views split the screen).
  bool CurrentLevelIsMultiplayer() const;
  // The map variation the level plays: with the rotation in use, the variation of the
  // rotation entry the level plays (mpMapCycleIndex), or the default variation when
  // that entry gives none; otherwise the default variation (the upper four bits of the
  // checkpoint flags).
  int32_t GetMapVariation() const;
  void PerformLevelReset();
  void ResetStats();
  GameplayStatManager* GetLevelStats(int player);  // null outside 0 .. 3
  GameplayStatManager* GetLevelStatsSP() { return GetLevelStats(0); }
  // Through the player's mini-profile; players outside 0 .. 3 or without a
  // mini-profile (index above 7) give "" / 0 / null and change nothing.
  void SetMPPlayerName(int player, const char* name);
  const char* GetMPPlayerName(int player) const;
  void SetMPControllerConfig(int player, uint8_t scheme);
  uint8_t GetMPControllerConfig(int player) const;
  void SetMPControllerOptions(int player, const SControllerOptions& options);
  const SControllerOptions* GetMPControllerOptions(int player) const;
  const SControllerOptions* PeekControllerOptions(int player) const;
  void InitControllerFromOptions();
  // The key map: {event id, button} 16-bit pairs ended by 0xFFFF. The first pair of
  // the event gets the button; an event not in the map is left out.
  static void BindKeyToEvent(uint16_t* keymap, uint16_t eventId, uint16_t button);
  static void ButtonArrayToKeymap(const kestrel::be_u16* buttons, uint16_t* keymap);
  void CopyFileNameIntoSettings(const char* name);
  void InvalidateSlotBackup() { m_slotBackupValid = false; }
  bool IsSlotBackupValid() const { return m_slotBackupValid; }
  void StoreSaveData(bool withCheckpoint);
  void RestoreSaveData();
  void SaveData();
  void LoadData() {}
  void RestoreSerializedData() {}
  int32_t GetCurrentSavePointID() const;
  const CVersionInfo& GetVersionInfo() const { return m_versionInfo; }

  // --- Profile, medals, bonuses, cheats (CGameSettingsMedals.cpp) ---
  SPlayerProfile& GetProfile() { return m_core->profile; }
  bool HasCheat(int cheat) const;
  bool IsCheatActive(int cheat) const;
  void InitCheatsFromOptions();
  void SetCheatsUnlocked();
  int GetIndexIntoFinishedLevelData(int campaign, int mission) const;
  SFinishedLevelData& GetFinishedLevelDataFromProfile(int campaign, int mission);
  SFinishedLevelData& GetCurrentFinishedLevelData();
  bool AwardMedal(uint8_t bits, int campaign, int mission);
  bool AwardMedal(uint8_t bits);
  void CountHeadshot();
  void CountPlayerDeath();
  void ResetHeadshotCount();
  void ResetPlayerDeathCount();
  void AwardCampaignMedals();
  void CacheLevelMedals();
  void RestoreCachedLevelMedals();
  float GetHealthRegenBonus() const;
  float GetTotalHealthBonus() const;
  float GetSprintBonus() const;
  int GetNumStartBonusItemsForCurrentLevel(int = 0) const { return 0; }
  void CompileCompletedObjectivesInfo();
  // A single-player level won: its finished-level record (claimed when the mission
  // has none yet) is marked completed, the campaign and mission numbers plus one go
  // into the core block, and the completed objectives are compiled.
  void RecordLevelCompletion(int campaign, int mission);
  bool IsMultiplayer() const;
  // A multiplayer game of two sides.
  bool IsMultiplayerTeamGame() const;
  // Two local players share the screen side by side rather than one above the other.
  bool IsVerticalSplit() const;
  // The match's team-game choice: sides score (team deathmatch and the other side
  // modes) or every player for himself (deathmatch).
  void SetMultiplayerTeamGame(bool team);
  // How damage between team mates is shared out: 0 the victim takes it, 1 both take
  // half, 2 the attacker takes it, 3 nobody does.
  int GetFriendlyFireMode() const;
  // Local players: the multiplayer count (at most 4) in a multiplayer game, else 1.
  int GetLocalPlayerCount() const;
  bool IsLevelCompleted() const;
  void SetLevelCompleted(bool completed);
  // The core block's current level id.
  void SetCurrentLevelId(uint32_t levelCrc);

  // --- Multiplayer score (CGameSettingsMultiplayer.cpp) ---
  static constexpr int32_t kObjectiveIndividualPoints = 1;
  static constexpr int32_t kObjectiveTeamPoints = 2;
  // The elimination mode's objective (set by its mode object at the level's start): the
  // general's bazooka stays in hand and his death decides the round.
  static constexpr int32_t kObjectiveElimination = 11;
  void SetMPLevelObjectiveType(int32_t type) { m_mpLevelObjectiveType = type; }
  int32_t GetMPLevelObjectiveType() const { return m_mpLevelObjectiveType; }
  void SetMPPointLimit(int32_t limit) { m_mpPointLimit = limit; }  // -1: none
  // Set when a round ran out of time with no winner.
  void SetMPRoundDrawn(bool drawn) { m_mpRoundDrawn = drawn; }
  bool IsMPRoundDrawn() const { return m_mpRoundDrawn; }
  // The level the outer loop goes to after this one, and the one before it.
  // Saving's switches: autosave on, a profile loaded or created, the save device
  // gone since the last autosave, the save memory checked at start-up. Written by the
  // save jobs' thread as well as the main thread.
  void SetAutosaveEnabled(bool enabled) { m_autosaveEnabled.store(enabled); }
  bool IsAutosaveEnabled() const { return m_autosaveEnabled.load(); }
  void SetProfileInUse(bool inUse) { m_profileInUse.store(inUse); }
  bool IsProfileInUse() const { return m_profileInUse.load(); }
  void SetDeviceRemovedSinceLastAutosave(bool removed) { m_deviceRemovedSinceLastAutosave.store(removed); }
  bool IsDeviceRemovedSinceLastAutosave() const { return m_deviceRemovedSinceLastAutosave.load(); }
  void SetSaveMemoryReady(bool ready) { m_saveMemoryReady.store(ready); }
  bool IsSaveMemoryReady() const { return m_saveMemoryReady.load(); }
  // Set when a finished campaign level is to be saved.
  void SetSavePending(bool pending) { m_savePending = pending; }
  bool IsSavePending() const { return m_savePending; }
  void SetNextLevelCrc(uint32_t crc) { m_nextLevelCrc = crc; }
  uint32_t GetNextLevelCrc() const { return m_nextLevelCrc; }
  void SetPreviousLevelCrc(uint32_t crc) { m_previousLevelCrc = crc; }
  uint32_t GetPreviousLevelCrc() const { return m_previousLevelCrc; }
  int32_t GetMPPointLimit() const { return m_mpPointLimit; }
  // Nodes are the players' scene nodes, resolved by the mpNodePlayer service.
  void AddMPPlayerKilled(const void* attacker, const void* victim, int32_t damageType);
  void AddMPPlayerPoints(const void* node, int32_t points);
  void UpdateMPPlayerPoints(int player, int32_t limit);
  void UpdateRankings();
  // The round's score of a side (0 or 1) in a team game, else of a player (0 to 3); 0
  // for an index outside the tables.
  int32_t GetMPScore(int player, int team) const;
  void NotifyStatAndRally(int player, int category, int subCategory, int amount);

  // The checkpoint region of the core settings block (null detaches it).
  void AttachCheckpointRegion(SCheckpointRegion* region) { m_checkpointRegion = region; }

  // width bits; read back sign-extended for widths 2 to 31.
  void SerializeValue(unsigned int& value, int width);
  void SerializeValue(int& value, int width);
  // 9 bits with the top bit 0, so the byte reads back unchanged.
  void SerializeValue(unsigned char& value);
  // 1 bit.
  void SerializeValue(bool& value);
  // The 32 raw bits.
  void SerializeValue(float& value);
  // x, y, z as raw float bits.
  void SerializeValue(CVector3& value);
  // The rotation as a quaternion x, y, z, w, then the position x, y, z (7 floats).
  // Scale and shear are not kept; reading gives w column 0, 0, 0, 1.
  void SerializeValue(CMatrix& value);
  // 1 bit when value equals reference in all 16 floats; otherwise 1 bit, then per
  // float a differs bit and, when set, the float's 32 bits. Reading leaves floats
  // that did not differ unchanged, so set value to reference before reading.
  void SerializeDelta(const CMatrix& reference, CMatrix& value);

  bool SerializingOut() const { return m_serializeMode == SERIALIZE_OUT; }
  bool SerializingIn() const { return m_serializeMode == SERIALIZE_IN; }

  // Store: writing mode, stream cleared ... CompleteCheckpointSave copies the region
  // into the slot backup and returns to idle. It gives false (and prints) when the
  // stream overflowed; CheckpointStreamOverflowed stays true until the next store,
  // and the checkpoint should not be restored.
  void PrepareCheckpointSave();
  bool CompleteCheckpointSave();
  // Restore: the slot backup is copied back into the region and the stream read ...
  // CompleteCheckpointLoad returns to idle; false (and printed) when a read asked
  // for more bits than the buffer held.
  void PrepareCheckpointLoad();
  bool CompleteCheckpointLoad();
  bool CheckpointStreamOverflowed() const { return m_checkpointStreamOverflowed; }

  int32_t GetSerializeMode() const { return m_serializeMode; }

  // The display as the screen found it at start-up: progressive scan (the console
  // asks for it and the display offers it) and a 16:9 aspect.
  void SetProgressive(bool progressive) { m_progressive = progressive; }
  bool GetProgressive() const { return m_progressive; }
  void SetWideScreen(bool wide) { m_wideScreen = wide; }
  bool GetWideScreen() const { return m_wideScreen; }
  // The grenade-cooking option: a single player may pull the pin and hold a grenade
  // (a multiplayer game always may). On unless turned off.
  bool IsGrenadeCookingOn() const { return m_grenadeCooking; }
  void SetGrenadeCooking(bool on) { m_grenadeCooking = on; }
  const SCheckpointRegion& GetSlotBackup() const { return m_slotBackup; }
  // The map rotation keys of the current level's section of the options file (the
  // multiplayer quick start's "bUseMapCycle", "FlowType" and "MapCycleFileType"), for a
  // split-screen match that plays a level of another type as a multiplayer level. A
  // level without a section changes nothing. False when the options file has none.
  bool ApplyLevelMapCycleOptions();
  // Tests: put back a level-start copy and its validity as they were before a level
  // the test played stored its own.
  void SetSlotBackupForTests(const SCheckpointRegion& backup, bool valid) {
    m_slotBackup = backup;
    m_slotBackupValid = valid;
  }

 private:
  void ApplyMultiplayerQuickStart(const CConfigFile& config, const char* section);
  // The section's map rotation keys; a rotation file number outside 0 to 254 is
  // refused with a message naming the section, and the rotation stays off.
  void ApplyMapCycleOptions(const CConfigFile& config, const char* section);
  void ChooseLanguage();
  const SMiniProfile* MiniProfile(int player) const;
  SFinishedLevelData* FindOrClaimEntry(int campaign, int mission);
  bool CampaignEntriesAll(int campaign, uint8_t medalBits, bool completed) const;
  void AwardCampaignBits(uint8_t bits, int campaign, bool& awarded);
  void AfterAward(uint8_t bits, int campaign);
  bool TeamGame() const;
  int32_t PointsOf(int player, int team) const;

  struct CachedMedals {
    uint8_t campaignMedals = 0, missionMedals = 0, medalCount = 0;
    uint8_t sprint = 0, healthRegen = 0, totalHealth = 0;
    bool valid = false;
  };

  SCoreGameSettings* m_core = nullptr;
  ESku m_sku = SKU_US;
  bool m_mpRoundDrawn = false;
  bool m_savePending = false;
  std::atomic<bool> m_autosaveEnabled{false};
  std::atomic<bool> m_profileInUse{false};
  std::atomic<bool> m_deviceRemovedSinceLastAutosave{false};
  std::atomic<bool> m_saveMemoryReady{false};
  uint32_t m_nextLevelCrc = 0;
  uint32_t m_previousLevelCrc = 0;
  SCheckpointRegion* m_checkpointRegion = nullptr;
  int32_t m_serializeMode = SERIALIZE_IDLE;
  SCheckpointRegion m_slotBackup;
  bool m_checkpointStreamOverflowed = false;
  int32_t m_mpLevelObjectiveType = 0;
  int32_t m_mpPointLimit = -1;
  bool m_slotBackupValid = false;
  CachedMedals m_cachedMedals;
  CVersionInfo m_versionInfo;
  bool m_progressive = false;
  bool m_wideScreen = false;
  bool m_grenadeCooking = true;
};

extern CGameSettings g_GameSettings;
