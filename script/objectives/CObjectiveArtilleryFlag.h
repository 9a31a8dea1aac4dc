#pragma once
// The artillery-flag mode (script class "ObjectiveArtilleryFlag", objective type 5),
// played by sides. One neutral flag lies at a random flag spawn point; whoever takes
// it lights up his side's drop zones as objectives, and the side whose carrier stands
// in one of them until the shared hold timer fills wins the round. Progress survives
// between attempts and drains at half speed while nobody holds a zone. A carrier's
// death leaves the flag on the ground below him; it never goes back to a spawn point.
// The mode is the level's flag manager. Times are ticks (1/59.94 s). Main thread.
//
// Level data: the placed object names each side's drop groups (one or two entries of
// its list) and is in all of them, so it hears their triggers; each side's drop zones
// are basic triggers in its groups that tell the mode (Activate, Deactivate) when a
// player enters or leaves them; the groups are told (Enable, Disable) when the zones
// become the objective and stop being it. "FlagSpawn" objects of the map variation are
// where the flag is made. Up to ten flag spawn points and ten zones a side are kept,
// more are refused with a message; a side without a drop list has no zones (refused
// with a message at level start); without a flag spawn point no flag is made.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "scene/IAvatarContext.h"
#include "script/match/ObjectiveFlagManager.h"
#include "script/objectives/SingleFlag.h"
#include "script/objectives/ZoneMode.h"

class CStaticObject;
class TriggerObject;

class CObjectiveArtilleryFlag : public ZoneMode, public ObjectiveFlagManager {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr const char* kClassName = "ObjectiveArtilleryFlag";
  static constexpr uint32_t kClassId = NameCrc(kClassName);
  static constexpr int32_t kObjectiveType = 5;
  static constexpr int kTeams = 2;
  static constexpr int kGroupsPerTeam = 2;
  static constexpr int kMaxPositions = 10;
  static constexpr int kDropZoneSlots = 4;
  // A drop group that is none (a side with one group, or none).
  static constexpr uint32_t kNoGroup = 0xFFFFFFFFu;

  // Properties of the placed object: each side's drop groups; the hold time
  // (single_flag::kHoldTimeField, here seconds as a float).
  static constexpr uint32_t kDropGroupFields[kTeams] = {0x5FE63D2F, 0x74F36FC4};
  // The announcer's team messages to the carrier's side: the flag taken, the hold
  // started.
  static constexpr int32_t kAnnounceFlagTaken = 5;
  static constexpr int32_t kAnnounceHoldStarted = 6;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation; a made one records objective type 5.
  static void CObjectiveArtilleryFlagConstructor(BSObject* object, bool create);

  // Reads the properties and joins the scene at its root; it is the current flag mode.
  explicit CObjectiveArtilleryFlag(BSObject* object);

  bool CanPickupFlag(int32_t powerupType, IAvatarContext* avatar) override;
  // The taker's side's drop zones become the objective; standing in one already, he
  // holds at once.
  void FlagPickedUp(int32_t powerupType, IAvatarContext* avatar, CStaticObject* object, bool remove) override;
  // The flag lies on the ground below him; the zones are no longer the objective.
  void PlayerWithFlagDied(IAvatarContext* avatar) override;
  // The flag is made at a random flag spawn point.
  virtual void SpawnFlag();
  // The carrier of the side started holding.
  virtual void OnFlagCaptured(int team);

  // The four drop-zone slots: an avatar present is not added again, a fifth finds
  // none; removing clears its slot.
  bool IsPlayerInDropZone(const IAvatarContext* avatar) const;
  void SetPlayerInDropZone(IAvatarContext* avatar, bool in);
  void AddAlliedDropsPosition(const CVector3& position);
  void AddAxisDropsPosition(const CVector3& position);
  void AddFlagPosition(const CVector3& position) { m_flagSpawns.Add(position, GetBSObject()); }

  // A player entered or left a drop zone of the side (1 or 2).
  void BaseEntered(int team, IAvatarContext* avatar);
  void BaseLeft(int team, IAvatarContext* avatar);
  // Each frame until the round end: the slots of dying players, the hold and its
  // drain.
  void BeginUpdate(float ticks) override;
  // Walks the triggers for flag spawn points and drop zones, then makes the flag.
  void Initialize() override;

  // The side (1 or 2) whose drop group the trigger is in; 0 for none.
  int TeamOfDropZone(const TriggerObject* trigger) const;
  uint32_t GetDropGroup(int team, int index) const;
  int GetDropPositionCount(int team) const;
  int GetFlagPositionCount() const { return m_flagSpawns.Count(); }
  float GetHoldTime() const { return m_holdTime; }
  float GetHoldTimer() const { return m_holdTimer; }
  bool IsHolding() const { return m_holding; }
  int GetCarrierTeam() const { return m_carrierTeam; }
  IAvatarContext* GetCarrierInZone() const { return m_carrierInZone; }
  // The bead number of the side's drop position.
  static uint32_t BeadNumber(int index) { return kClassId + static_cast<uint32_t>(index); }

 private:
  void OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) override;
  void OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) override;

  void AddDropPosition(int team, const CVector3& position);
  // Sends the message to the side's drop groups.
  void SendToDropGroups(int team, uint32_t message);
  void SetDropsAsObjective(int team);
  void RemoveCurrentObjective();
  void OnFlagDropped(IAvatarContext* avatar);
  void StopHolding();

  uint32_t m_dropGroups[kTeams][kGroupsPerTeam] = {{kNoGroup, kNoGroup}, {kNoGroup, kNoGroup}};
  CVector3 m_dropPositions[kTeams][kMaxPositions];
  int m_dropPositionCount[kTeams] = {};
  single_flag::FlagSpawnPoints m_flagSpawns{kClassName, kMaxPositions};
  float m_holdTime = 0.0f;
  float m_holdTimer = 0.0f;
  bool m_holding = false;
  int m_carrierTeam = 0;
  IAvatarContext* m_carrierInZone = nullptr;
  IAvatarContext* m_inDropZone[kDropZoneSlots] = {};
};
