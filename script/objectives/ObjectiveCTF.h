#pragma once
// The capture-the-flag mode (script class "ObjectiveCTF", objective type 8). Each
// side's flag rests at its base; a player takes the enemy flag and carries it to his
// own base while his own flag is at home: the capture scores a point to the carrier
// and counts for his side, and the side reaching the capture limit wins the round. A
// carrier's death leaves the flag lying where he fell; a player touching his own flag
// away from its base returns it. The mode is the level's flag manager, through which
// the multiplayer player reports flag pickups and his death with a flag. Times are
// ticks (1/59.94 s). Main thread.
//
// Level data: the placed object names each side's base group (the first entry of its
// base list); the base's triggers are in that group: a "FlagSpawn" object where the
// flag rests and a basic trigger that tells the mode (Activate, Deactivate) when a
// player enters or leaves the base. A side without a base group or without a flag
// spawn point in it has no flag (refused with a message at level start).

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "objects/StaticObjectTypeFields.h"
#include "scene/IAvatarContext.h"
#include "script/match/ObjectiveFlagManager.h"
#include "script/objectives/ZoneMode.h"

class CStaticObject;

class ObjectiveCTF : public ZoneMode, public ObjectiveFlagManager {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveCTF");
  static constexpr int32_t kObjectiveType = 8;
  // Sides: 1 the Allies, 2 the Axis; index 0 and 1 of the per-side members.
  static constexpr int kTeams = 2;

  // Properties of the placed object: each side's base list (its first entry is the
  // base's group), one capture ends the round (no flags placed, no capture message),
  // the reminder interval in seconds, the capture limit when the match sets none.
  static constexpr uint32_t kBaseListFields[kTeams] = {0xD979551D, 0x78712CA7};
  static constexpr uint32_t kSingleCaptureField = 0x566273C8;
  static constexpr uint32_t kReminderSecondsField = 0xC8888D5E;
  static constexpr uint32_t kCaptureLimitField = 0x236BADE2;

  // The flags: pickup kind and the dump type each is made as, by side.
  static constexpr int32_t kFlagPickups[kTeams] = {IAvatarContext::kPowerupAlliedFlag,
                                                   IAvatarContext::kPowerupAxisFlag};
  static constexpr uint32_t kFlagDumpTypes[kTeams] = {StaticObjectTypeField::kSideFlagKindNames[0],
                                                      StaticObjectTypeField::kSideFlagKindNames[1]};

  // Texts of the string table: the flag's name by side; to the taker of a flag at its
  // base and of a flag lying elsewhere (the flag's name is the argument); to everyone
  // when a side captured; the reminders while a side holds the enemy flag, to that
  // side and to the other.
  static constexpr uint32_t kTextFlagNames[kTeams] = {0xC99A7300, 0x3E6DCEFB};
  static constexpr uint32_t kTextTakenFromBase = 0x7C857D53;
  static constexpr uint32_t kTextTakenElsewhere = 0x3F04E4AD;
  static constexpr uint32_t kTextCaptured[kTeams] = {0x6F2A0A6B, 0x3CE07718};
  static constexpr uint32_t kTextHoldingReminder = 0x9D7FEA50;
  static constexpr uint32_t kTextHeldReminder = 0x5ED714B1;

  // The announcer's team messages, to the flag's side: taken, dropped, returned.
  static constexpr int32_t kAnnounceFlagTaken = 3;
  static constexpr int32_t kAnnounceFlagDropped = 4;
  static constexpr int32_t kAnnounceFlagReturned = 8;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation; a made one records objective type 8.
  static void ObjectiveCTFConstructor(BSObject* object, bool create);

  // Reads the properties and joins the scene at its root; it is the current flag mode.
  explicit ObjectiveCTF(BSObject* object);

  // False only for the avatar's own flag at its base.
  bool CanPickupFlag(int32_t powerupType, IAvatarContext* avatar) override;
  // The touched flag goes (with `remove`); his own flag is returned, the enemy flag
  // taken.
  void FlagPickedUp(int32_t powerupType, IAvatarContext* avatar, CStaticObject* object, bool remove) override;
  // The carried flag is left lying on the ground below him.
  void PlayerWithFlagDied(IAvatarContext* avatar) override;
  // The side's flag came to the avatar's base: a point to him, a capture to his side;
  // the limit (or the one capture of a single-capture round) ends the round.
  virtual void OnFlagCaptured(int team, IAvatarContext* avatar);
  // The side's flag goes back to its base; a carrier of that side waiting in his base
  // captures at once.
  virtual void OnFlagReturned(int team, IAvatarContext* avatar);

  // A carrier entered or left the base of the side (1 or 2).
  void BaseEntered(int team, IAvatarContext* avatar);
  void BaseExited(int team, IAvatarContext* avatar);
  // Each frame: the reminders while a side holds the enemy flag.
  void BeginUpdate(float ticks) override;

  // Sides other than 1 and 2 read false and are not written.
  bool IsFlagOnBase(int team) const;
  void SetIsFlagOnBase(int team, bool atBase);
  bool HoldsEnemyFlag(int team) const;
  IAvatarContext* GetWaitingCarrier(int team) const;
  int32_t GetCaptures(int team) const;
  // The base position (the flag spawn point) of the side; found at level start.
  bool HasBase(int team) const;
  const CVector3& GetBasePosition(int team) const;
  uint32_t GetBaseGroup(int team) const;
  bool IsSingleCapture() const { return m_singleCapture; }
  // The flag lying on the ground of the side; null when none is.
  CStaticObject* GetFlagOnGround(int team) const;

  // Finds the bases, then places both flags (unless one capture ends the round).
  void Initialize() override;
  // The side's flag is made at its base.
  void SpawnFlag(int team);
  // The side's flag is made on the ground below the position.
  void DumpFlag(int team, const CVector3& position);

 private:
  void OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) override;
  void OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) override;

  // The side (1 or 2) whose base group the trigger is in; 0 for none.
  int BaseOf(const TriggerObject* trigger) const;
  // The carrier no longer carries: his side no longer holds the enemy flag.
  void OnFlagDropped(IAvatarContext* avatar);
  // Sends the message to the base group of the side.
  void SendToBase(int team, uint32_t message);
  // The reminder pair for a side holding the enemy flag.
  void RemindTeams(int holdingTeam);

  CVector3 m_basePositions[kTeams];
  bool m_hasBase[kTeams] = {};
  uint32_t m_baseGroups[kTeams] = {};
  bool m_singleCapture = false;
  float m_reminderTimer = 0.0f;  // ticks
  int32_t m_reminderSeconds = 0;
  int32_t m_captures[kTeams] = {};
  bool m_flagAtBase[kTeams] = {true, true};
  bool m_holdsEnemyFlag[kTeams] = {};
  IAvatarContext* m_waitingCarrier[kTeams] = {};
  CStaticObject* m_flagOnGround[kTeams] = {};
};
