#pragma once
// Checkpoints: a snapshot of a single-player level taken when the player reaches a
// checkpoint and put back when the level restarts from it. The manager keeps plain
// copies of the statistics, the current mission's profile record, the player's
// details, the music parameters and the animation-bank state; every registered
// ICheckpointable writes its own state into the checkpoint bit stream of the core
// settings block.
//
// Stream: the object count (32 bits), then per object its Command and its values.
// The stream carries no lengths, so a restore that cannot place a Command (unknown
// handler id, no live object at the index, a count beyond the most objects there can
// be) or a stream that did not fit its buffer cannot be read on: the restore stops and
// reports that the level must restart from its start. A restore handler may make the
// object it finds (a spawner makes its instance again), so the count may exceed the
// objects registered when the restore begins.
//
// Restore handler ids are stable 32-bit values (the CRC-32 of the class name, say)
// registered once at start-up with a function that finds a live object by index.
// Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "game/ICheckpointable.h"
#include "game/SPlayerProfile.h"
#include "game/SCoreGameSettings.h"

// The local player's details, filled and put back by the player system.
struct SCheckpointPlayerDetails {
  uint8_t jumpFlags[2] = {};
  CVector3 position;
  CMatrix view;
  float health = 0.0f;
  uint32_t stateWords[2] = {};
  uint32_t modifierIds[8] = {};
  uint8_t modifierPartsShown[8] = {};
  bool scopeEnabled = false;
  uint32_t compartments[2] = {};
  struct Weapon {
    uint32_t id = 0;
    int32_t ammunition[2] = {};
  } weapons[4];  // primary, secondary, grenade, the weapon 0x942683F1
  uint32_t currentWeapon = 0;
  bool alliedDialogueOff = false;
  bool axisDialogueOff = false;
};

class CheckpointMgr {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr int kMaxObjects = 2000;
  static constexpr int kMaxHandlers = 256;
  static constexpr uint32_t kCheckpointReachedText = 0xB34F90D0;  // CRC-32 of checkpoint_reached

  enum ERestoreResult {
    RESTORE_NO_CHECKPOINT,  // nothing stored: nothing done
    RESTORE_DONE,
    RESTORE_RESTART_LEVEL,  // the checkpoint cannot be used: restart the level from its start
  };

  // Finds the live object of a class by its index; null when there is none.
  using FindFunction = ICheckpointable* (*)(int32_t index);

  static void InitClass();
  static CheckpointMgr* GetSingleton();
  // Tests: forget the manager.
  static void DestroyForTests();
  // Tests: forget the stored checkpoint and keep the manager and its restore handlers,
  // as a program that never stored one.
  void ForgetCheckpointForTests();

  // A class's restore handler. False (reported) for id 0, a null function, an id
  // already taken by another function, or a full registry.
  static bool RegisterRestoreHandler(uint32_t handlerId, FindFunction find);

  void Register(ICheckpointable* object);
  void Unregister(ICheckpointable* object);
  int GetObjectCount() const { return m_objectCount; }

  void StoreCheckpoint();
  ERestoreResult RestoreCheckpoint();
  bool HasCheckpoint() const { return m_hasCheckpoint; }
  bool IsCheckpointValid() const { return m_checkpointValid; }
  // True while the game flow's restoring-checkpoint flag is set (from the request of
  // a restart from the checkpoint to the end of the restore) and while a restore
  // runs. Scripts and objects skip animations and effects meanwhile; the level
  // restart acquires the checkpoint's compartments.
  bool RestoringCheckpoint() const;
  // The manager's own restore-in-progress byte: cleared when a level starts and at
  // the end of a restore.
  void SetRestoringCheckpoint(bool restoring) { m_restoring = restoring; }
  // True while the stored objects read their state: objects a restore handler makes
  // may be made then, while the rest of a restart from the checkpoint makes none of
  // the objects the checkpoint brings back.
  bool RestoringObjects() const { return m_restoringObjects; }
  // The local player's details of the stored checkpoint (its compartments and
  // position); null when none was stored.
  const SCheckpointPlayerDetails* GetStoredPlayer() const { return m_havePlayer ? &m_player : nullptr; }

 private:
  CheckpointMgr();
  void StoreStatistics();
  void RestoreStatistics();
  // Reads one Command and restores its object; false when it cannot be placed.
  bool RestoreObject();
  ERestoreResult FailRestore(const char* reason, uint32_t value);

  static CheckpointMgr* s_pSingleton;

  SGameplayStats m_stats;
  SFinishedLevelData m_level;
  bool m_haveLevel = false;
  uint8_t m_bonusCounts[3] = {};
  uint8_t m_campaignMedals = 0;
  uint8_t m_campaignMedalCount = 0;
  SCheckpointPlayerDetails m_player;
  bool m_havePlayer = false;
  uint32_t m_animBankState = 0;
  int32_t m_musicValue = 0;
  float m_musicParameter = 0.0f;
  SCompletedObjective m_completedObjectives[SCoreGameSettings::kCompletedObjectives];
  ICheckpointable* m_objects[kMaxObjects] = {};
  int m_objectCount = 0;
  bool m_hasCheckpoint = false;
  bool m_checkpointValid = false;
  bool m_restoring = false;
  bool m_restoringObjects = false;
};
