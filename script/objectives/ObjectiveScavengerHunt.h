#pragma once
// The scavenger-hunt mode (script class "ObjectiveScavengerHunt", objective type 13),
// played by sides or free for all. Items appear at the item spawn points of the mode's
// group; a player takes one (at most one at a time), carries it to the home point and
// stands there for the delivery time to score a point. A carrier who dies leaves his
// item on the ground below him. New items come while fewer than the allowed number are
// in play, never at the spot delivered last when another one is free. The side (or,
// free for all, the player) whose score reaches the limit wins the round. The mode is
// the level's flag manager. Times are ticks (1/59.94 s). Main thread.
//
// Level data: the placed object's first group names the trigger category of its
// "FlagSpawn" item spawn points (in trigger-table order, at most kMaxItemSpawns) and of
// its home point (a basic trigger that sends Activate / Deactivate as players enter and
// leave it; the last one found is used). An ordered item appears at once on the
// ground at its spot; the plane-drop landing message fills a spot only while a drop is
// awaited.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "game/LeanStateMachine.h"
#include "objects/StaticObjectTypeFields.h"
#include "scene/IAvatarContext.h"
#include "script/match/ObjectiveFlagManager.h"
#include "script/objectives/ZoneMode.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "scriptobjects/ScriptMessages.h"

class CStaticObject;
class TriggerObject;

class ObjectiveScavengerHunt : public ZoneMode, public ObjectiveFlagManager {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveScavengerHunt");
  static constexpr int32_t kObjectiveType = 13;
  static constexpr int kMaxItemSpawns = 16;

  // Properties of the placed object; the score limit is the base's field.
  static constexpr uint32_t kGroupField = PlacedTriggerField::kGroups;
  static constexpr uint32_t kSpawnIntervalField = 0xCDD36BAC;  // float seconds
  static constexpr uint32_t kDeliveryTimeField = 0xAB4BD923;   // whole seconds
  static constexpr uint32_t kSingleItemRuleField = 0x274B6437;
  static constexpr uint32_t kItemsAllowedField = 0x67041C41;

  // The item: its pickup kind and the dump type it is made as.
  static constexpr int32_t kItemPickup = IAvatarContext::kPowerupScavengerItem;
  static constexpr uint32_t kItemDumpType = StaticObjectTypeField::kScavengerItemKindName;
  // The landing of a plane drop, heard in the mode's group.
  static constexpr uint32_t kPlaneDropLanded = ScriptMessage::kPlaneDropLanded;
  static constexpr uint32_t kPickedUpSound = 0x0E2E3A40;
  static constexpr uint32_t kDeliveredSound = 0x5D68D8F2;

  // The zone mode's states, whose Ready state also hears the plane drop's landing.
  static const State s_state_Inactive;
  static const State s_state_Ready;

  static void InitClass();
  // Nothing is made for a placed object outside the current map variation; a made
  // one records objective type 13.
  static void ObjectiveScavengerHuntConstructor(BSObject* object, bool create);

  explicit ObjectiveScavengerHunt(BSObject* object);

  // Only an avatar that carries nothing takes an item.
  bool CanPickupFlag(int32_t powerupType, IAvatarContext* avatar) override;
  void FlagPickedUp(int32_t powerupType, IAvatarContext* avatar, CStaticObject* object, bool remove) override;
  void PlayerWithFlagDied(IAvatarContext* avatar) override;
  void BeginUpdate(float ticks) override;

  // Walks the triggers for item spawn points and the home point.
  void Initialize() override;
  void AddItemSpawnPoint(const CVector3& position);
  // The item of the record is made on the ground below its spot.
  void CreateItem(int index);
  // The record whose item is ordered next: the regular order starts at `start` and
  // takes the first record not in play other than the one delivered last; -1 for none.
  int ChooseRegularItem(int start) const;
  // The single-item rule's choice: `drawn`, or the next record when that was
  // delivered last and there are others; -1 without records.
  int ChooseSingleItem(int drawn) const;
  void HomePointEntered(IAvatarContext* avatar);
  void HomePointExited(IAvatarContext* avatar);
  void PlaneDropLanded();

  // The compass bead of item record i.
  static uint32_t ItemBead(int index);

  int GetItemSpawnCount() const { return m_itemCount; }
  bool IsItemInPlay(int index) const { return index >= 0 && index < m_itemCount && m_items[index].inPlay; }
  int GetItemsInPlay() const { return m_itemsInPlay; }
  int GetItemsAllowed() const { return m_itemsAllowed; }
  int GetLastDelivered() const { return m_lastDelivered; }
  float GetDeliveryTime() const { return m_deliveryTime; }
  float GetSpawnInterval() const { return m_spawnInterval; }
  bool HasHomePoint() const { return m_hasHomePoint; }

  // For tests: the records' state as a delivery would leave it.
  void SetItemStateForTests(int count, int lastDelivered, const bool* inPlay);

 private:
  struct ItemSpawnPosition {
    CVector3 position;
    CStaticObject* object = nullptr;
    bool inPlay = false;
  };

  static void Action_PlaneDropLanded(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inactiveTransitions[];
  static const Transition s_readyTransitions[];

  // A player entered or left the home point: a basic trigger of the mode's group.
  void OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) override;
  void OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) override;
  bool IsInGroup(const TriggerObject* trigger) const;
  void SpawnItem(int index);
  void Deliver(IAvatarContext& avatar);
  bool EndRoundWhenLimitReached();

  uint32_t m_group = 0;
  ItemSpawnPosition m_items[kMaxItemSpawns];
  int m_itemCount = 0;
  float m_spawnInterval = 0.0f;
  float m_spawnTimer = 0.0f;
  float m_deliveryTime = 0.0f;
  int32_t m_singleItemRule = 0;
  int32_t m_itemsAllowed = 0;
  int m_itemsInPlay = 0;
  int m_lastDelivered = -1;
  bool m_waitingForDrop = false;
  int m_orderedItem = -1;
  bool m_hasHomePoint = false;
  CVector3 m_homePoint;
};
