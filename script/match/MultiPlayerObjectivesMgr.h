#pragma once
// The multiplayer match's objectives: per side, the ids of the objectives the side
// must complete (the bomb sites register theirs and report each one destroyed) and
// whether all the required ones are done; and, once per level, the current map
// variation's objective name told to every player. A level's "MPObjectivesMgr" object
// fixes how many objectives its side must complete. Main thread.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "objects/SpawnNpc.h"

class TriggerObject;

class MultiPlayerObjectivesMgr {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr int kMaxObjectives = 15;
  // The variations that have an objective name ("MP_Objective_%d_Name").
  static constexpr int kNamedVariations = 15;
  // The "MPObjectivesMgr" fields: the side (1 Allies, 2 Axis; the team field every
  // placed object names its side with) and the number of objectives it must complete.
  static constexpr uint32_t kSideField = NpcProperty::kTeam;
  static constexpr uint32_t kRequiredField = 0x49E56FD3;
  static constexpr int32_t kObjectiveTextType = 0;

  struct Slot {
    bool used = false;
    uint32_t objectiveId = 0;
    bool completed = false;
  };

  // Level start-up: a manager for each side, with the objective name unshown.
  static void InitClass();
  // Level end: both managers go.
  static bool ShutdownClass();
  // The side's manager (team 1 or 2); null for another value or between levels.
  static MultiPlayerObjectivesMgr* GetInstance(int team);
  // Shows the current map variation's objective name to every player, once per level;
  // called every multiplayer frame.
  static void DisplayMPObjectiveText();
  // The level's "MPObjectivesMgr" object, when it belongs to the map variation played
  // and names side 1 or 2, fixes that side's required number.
  static void LoadMPObjectivesMgrPropertiesTrigger(TriggerObject* trigger);

  // Registers an objective in the first free slot; the required number follows the
  // count unless fixed. Ignored once all 15 slots are used.
  void AddObjective(uint32_t id);
  // Marks every slot holding the id completed; allDone tells whether the completed
  // objectives now number the required ones.
  void ObjectiveComplete(uint32_t id, bool& allDone);

  int32_t GetObjectiveCount() const { return m_objectiveCount; }
  int32_t GetRequiredCount() const { return m_requiredCount; }
  // Fixes the required number; a number outside 1 to 15 could never be reached, so it
  // is reported and refused, and the required number keeps following the count.
  bool SetRequiredCount(int32_t count);
  // A bomb was armed at one of the side's bomb-run sites (false for a new manager).
  bool IsBombPlanted() const { return m_bombPlanted; }
  void SetBombPlanted(bool planted) { m_bombPlanted = planted; }

 private:
  static inline MultiPlayerObjectivesMgr* s_pAlliedInstance = nullptr;
  static inline MultiPlayerObjectivesMgr* s_pAxisInstance = nullptr;
  static inline bool m_bDidRunAlready = false;

  int32_t m_objectiveCount = 0;
  int32_t m_requiredCount = 0;
  bool m_requiredFixed = false;
  bool m_bombPlanted = false;
  Slot m_slots[kMaxObjectives];
};
