#pragma once
// King of the hill (script class "ObjectiveKOTH", objective type 10): one hill, the
// basic triggers of one trigger group, which tell the mode when players enter and
// leave it. In a free-for-all the one living player alone on the hill holds it; in a
// team game the side whose living players are alone on it holds it. Every full hold
// period the holder scores a point, for himself or for his side; the round ends when
// that score equals the score limit. Times are ticks (1/59.94 s). Main thread.
//
// Level data: the placed object's hold period (seconds), its trigger list (the first
// entry is the hill's group) and its score limit for a match that sets none. A hill
// group without basic triggers is refused with a message at level start: nobody can
// hold that hill.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "script/objectives/PlacedMode.h"

class IAvatarContext;

class CObjectiveKOTH : public PlacedMode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveKOTH");
  static constexpr int32_t kObjectiveType = 10;
  static constexpr int kPlayers = 4;
  // Sides as this mode counts them: 0 the Allies, 1 the Axis, -1 nobody.
  static constexpr int32_t kNoSide = -1;

  // Property of the placed object: the hold period in seconds. Its first broadcast
  // group is the hill's group; the base's score limit field gives the limit when the
  // match sets none.
  static constexpr uint32_t kHoldPeriodField = kPointPeriodField;

  // The hill's compass bead (a neutral one on every local player's compass) and its
  // white flash at level start, in seconds; the sprite on the HUD of a player on the
  // hill.
  static constexpr uint32_t kHillBead = 0x0C88C693;
  static constexpr float kBeadFlashSeconds = 3.0f;
  static constexpr float kBeadFlashPeriodSeconds = 0.5f;
  static constexpr uint32_t kOnHillSprite = 0x9C75CC40;
  // Sounds every player hears: the hill taken, the hill lost or contested, a point.
  static constexpr uint32_t kSoundHillTaken = 0x0ADA474F;
  static constexpr uint32_t kSoundHillLost = 0x56A2EAD3;
  static constexpr uint32_t kSoundHoldPoint = 0x36C23656;
  // The announcer: the player message to a new free-for-all holder, the team message
  // to a side that took the hill.
  static constexpr int32_t kAnnouncePlayerHolds = 9;
  static constexpr int32_t kAnnounceTeamHolds = 12;

  static const State s_state_Ready;

  // Start-up: registers the class.
  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation; a made one records objective type 10.
  static void CObjectiveKOTHConstructor(BSObject* object, bool create);

  // Reads the properties and joins the scene at its root.
  explicit CObjectiveKOTH(BSObject* object);

  // The level starts: the hill's flags show neutral and its triggers get beads.
  void Initialize();
  // A player entered or left the hill; a player's death takes him off it. Players
  // whose index is outside 0 to 3 are ignored.
  void TrigEntered(IAvatarContext* avatar);
  void TrigExit(IAvatarContext* avatar);
  void PlayerDiedInBase(IAvatarContext* avatar) override;
  // Who holds the hill from the living players on it.
  void UpdatePlayerCounts();
  // Each frame until the round end has started: the hold, its points and the limit.
  void BeginUpdate(float ticks) override;

  IAvatarContext* GetHolder() const { return m_holder; }
  int32_t GetHoldingSide() const { return m_holdingSide; }
  float GetHoldTimer() const { return m_holdTimer; }
  int32_t GetHoldPeriod() const { return m_holdPeriod; }
  uint32_t GetHillGroup() const { return m_hillGroup; }
  // The player of the index on the hill; null when he is not (or the index is none).
  IAvatarContext* GetPlayerOnHill(int index) const;

 private:
  static void Action_Initialize(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition& transition);
  static void Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition& transition);
  static const Transition s_readyTransitions[];

  // Takes the avatar off the hill.
  void LeaveHill(IAvatarContext* avatar);
  void UpdateFreeForAll();
  void UpdateTeams();
  // The holder's score after a point equals the limit: the round end starts.
  void EndRoundAtLimit();

  IAvatarContext* m_onHill[kPlayers] = {};
  int32_t m_holdPeriod = 0;  // seconds
  uint32_t m_hillGroup = 0;
  IAvatarContext* m_holder = nullptr;
  int32_t m_holdingSide = kNoSide;
  float m_holdTimer = 0.0f;  // ticks
};
