#pragma once
// The catch-me mode (script class "ObjectiveCatchMe", objective type 7), played by
// sides or free for all. One flag lies at a random flag spawn point; whoever carries
// it earns a point each time the point interval passes, and the side (or, free for
// all, the player) whose score then equals the limit wins the round. A carrier's death
// leaves the flag on the ground below him. The mode is the level's flag manager.
// Times are ticks (1/59.94 s). Main thread.
//
// Level data: "FlagSpawn" objects of the map variation are where the flag is made (up
// to three; more are refused with a message and left out; without one no flag is
// made).

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "scene/IAvatarContext.h"
#include "script/match/ObjectiveFlagManager.h"
#include "script/objectives/PlacedMode.h"
#include "script/objectives/SingleFlag.h"

class CStaticObject;

class ObjectiveCatchMe : public PlacedMode, public ObjectiveFlagManager {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr const char* kClassName = "ObjectiveCatchMe";
  static constexpr uint32_t kClassId = NameCrc(kClassName);
  static constexpr int32_t kObjectiveType = 7;
  static constexpr int kMaxFlagPositions = 3;

  // Property of the placed object: the point interval in whole seconds (the score
  // limit is the base's field).
  static constexpr uint32_t kPointSecondsField = kPointPeriodField;
  // The announcer's messages on a taking (team game: to the taker's side; free for
  // all: to the taker).
  static constexpr int32_t kAnnounceTakenTeam = 19;
  static constexpr int32_t kAnnounceTakenPlayer = 2;

  static const State s_state_Inactive;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation; a made one records objective type 7.
  static void ObjectiveCatchMeConstructor(BSObject* object, bool create);

  // Reads the properties and joins the scene at its root; it is the current flag mode.
  explicit ObjectiveCatchMe(BSObject* object);

  bool CanPickupFlag(int32_t powerupType, IAvatarContext* avatar) override;
  // The taker carries the flag; his points run from 0.
  void FlagPickedUp(int32_t powerupType, IAvatarContext* avatar, CStaticObject* object, bool remove) override;
  // The flag lies on the ground below him; nobody carries it.
  void PlayerWithFlagDied(IAvatarContext* avatar) override;
  // Each frame while the flag is carried and the round runs: the points.
  void BeginUpdate(float ticks) override;

  void AddFlagPosition(const CVector3& position) { m_flagSpawns.Add(position, GetBSObject()); }
  // Walks the triggers for flag spawn points, then makes the flag at one.
  void Initialize();
  void SpawnFlag();

  int GetFlagPositionCount() const { return m_flagSpawns.Count(); }
  float GetPointInterval() const { return m_pointInterval; }
  float GetCarryTimer() const { return m_carryTimer; }
  IAvatarContext* GetCarrier() const { return m_carrier; }
  // The flag lying where it was made or dropped; null while carried.
  CStaticObject* GetFlagOnGround() const { return m_flagOnGround; }

 private:
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_inactiveTransitions[];

  single_flag::FlagSpawnPoints m_flagSpawns{kClassName, kMaxFlagPositions};
  float m_pointInterval = 0.0f;
  float m_carryTimer = 0.0f;
  IAvatarContext* m_carrier = nullptr;
  CStaticObject* m_flagOnGround = nullptr;
};
