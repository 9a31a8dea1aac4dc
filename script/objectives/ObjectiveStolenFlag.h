#pragma once
// The stolen-flag mode (script class "ObjectiveStolenFlag", objective type 6), played by
// sides or free for all. One neutral flag lies at a random flag spawn point; the
// player who takes it is sent to one drop zone chosen at random, never the one nearest
// to him; standing there with the flag until the hold timer fills scores him a point,
// and a new flag comes after the respawn delay. The side (or, free for all, the
// player) whose score then equals the limit wins the round. A carrier's death leaves
// the flag on the ground below him. The mode is the level's flag manager. Times are
// ticks (1/59.94 s). Main thread.
//
// Level data: the placed object lists the drop groups (up to six; it is in each of
// them, so it hears their triggers); each group holds one basic trigger, the drop
// zone, that tells the mode (Activate, Deactivate) when a player enters or leaves it;
// "FlagSpawn" objects of the map variation are where the flag is made (up to six).
// Extra entries are refused with a message and left out; without a flag spawn point
// no flag is made, and with fewer than two drop zones the carrier is sent to the only
// one there is.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "scene/IAvatarContext.h"
#include "script/match/ObjectiveFlagManager.h"
#include "script/objectives/SingleFlag.h"
#include "script/objectives/ZoneMode.h"
#include "scriptobjects/PlacedTriggerFields.h"

class CStaticObject;
class TriggerObject;

class ObjectiveStolenFlag : public ZoneMode, public ObjectiveFlagManager {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr const char* kClassName = "ObjectiveStolenFlag";
  static constexpr uint32_t kClassId = NameCrc(kClassName);
  static constexpr int32_t kObjectiveType = 6;
  static constexpr int kMaxDrops = 6;
  static constexpr int kMaxFlagPositions = 6;

  // Properties of the placed object: the drop groups (its own broadcast groups), the
  // hold time (single_flag::kHoldTimeField, here whole seconds) and the respawn delay in
  // whole seconds; the score limit is the base's field.
  static constexpr uint32_t kDropGroupsField = PlacedTriggerField::kGroups;
  static constexpr uint32_t kRespawnSecondsField = 0x5ADAF19A;

  // The global sound of a delivery; the announcer's messages on a taking (team game:
  // to the taker's side; free for all: to the taker).
  static constexpr uint32_t kDeliveredSound = 0x3F03C379;
  static constexpr int32_t kAnnounceTakenTeam = 18;
  static constexpr int32_t kAnnounceTakenPlayer = 1;
  // The objective's compass bead: its number (the class's) and side.
  static constexpr uint32_t kBeadNumber = kClassId;
  static constexpr int kBeadTeam = 1;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation; a made one records objective type 6.
  static void ObjectiveStolenFlagConstructor(BSObject* object, bool create);

  // Reads the properties and joins the scene at its root; it is the current flag mode.
  explicit ObjectiveStolenFlag(BSObject* object);

  bool CanPickupFlag(int32_t powerupType, IAvatarContext* avatar) override;
  // The taker carries the flag and is sent to a drop zone other than his nearest.
  void FlagPickedUp(int32_t powerupType, IAvatarContext* avatar, CStaticObject* object, bool remove) override;
  // The flag lies on the ground below him; the drop zone is no longer the objective.
  void PlayerWithFlagDied(IAvatarContext* avatar) override;
  // The carrier stands in the chosen zone: the hold runs.
  virtual void OnFlagCaptured(int team);
  // The flag is made at a random flag spawn point and marked on every compass.
  virtual void SpawnFlag();

  // The drop zone's position goes to the slot of the first drop group the trigger is
  // in; a trigger in none, or a second one for a filled slot, is left out.
  void AddDropPosition(const TriggerObject* trigger, const CVector3& position);
  bool IsInDropGroups(const TriggerObject* trigger) const;
  void AddFlagPosition(const CVector3& position) { m_flagSpawns.Add(position, GetBSObject()); }
  // The drop index for a taker at the position: drawn among the filled slots other
  // than the nearest one (the first on ties); the nearest only when it is the sole
  // zone; -1 without zones.
  int ChooseDrop(const CVector3& takerPosition) const;

  void DropZoneEntered(const TriggerObject* trigger, IAvatarContext* avatar);
  void DropZoneLeft(const TriggerObject* trigger, IAvatarContext* avatar);
  // Each frame until the round end: the hold, its drain and the respawn wait.
  void BeginUpdate(float ticks) override;

  // Walks the triggers for flag spawn points and drop zones, then makes the flag.
  void Initialize() override;

  int GetDropGroupCount() const { return m_dropGroupCount; }
  int GetDropCount() const { return m_dropCount; }
  int GetFlagPositionCount() const { return m_flagSpawns.Count(); }
  int GetChosenDrop() const { return m_chosenDrop; }
  uint32_t GetChosenDropGroup() const { return m_chosenDropGroup; }
  bool IsInZone() const { return m_inZone; }
  bool IsRespawnPending() const { return m_respawnPending; }
  float GetTimer() const { return m_timer; }
  float GetHoldTime() const { return m_holdTime; }
  float GetRespawnDelay() const { return m_respawnDelay; }
  IAvatarContext* GetCarrier() const { return m_carrier; }
  // The flag lying where it was made or dropped; null while carried.
  CStaticObject* GetFlagOnGround() const { return m_flagOnGround; }

 private:
  // A player entered or left a drop zone: only a trigger of the drop groups counts.
  void OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) override;
  void OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) override;

  bool IsChosenDrop(const TriggerObject* trigger) const;
  void SetDropAsObjective();
  void RemoveDropObjective();
  void OnFlagDropped(IAvatarContext* avatar);
  void Deliver();

  uint32_t m_dropGroups[kMaxDrops] = {};
  int m_dropGroupCount = 0;
  CVector3 m_dropPositions[kMaxDrops];
  bool m_dropFilled[kMaxDrops] = {};
  int m_dropCount = 0;
  single_flag::FlagSpawnPoints m_flagSpawns{kClassName, kMaxFlagPositions};
  int m_chosenDrop = -1;
  uint32_t m_chosenDropGroup = 0;
  float m_holdTime = 0.0f;
  float m_respawnDelay = 0.0f;
  float m_timer = 0.0f;
  bool m_inZone = false;
  bool m_respawnPending = false;
  IAvatarContext* m_carrier = nullptr;
  CStaticObject* m_flagOnGround = nullptr;
};
