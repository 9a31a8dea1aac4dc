#pragma once
// The link between the single-player player and the AI squad he leads: one instance
// for the whole game. The player joins the squad his placed start names when the game
// starts (PlayerSP::Init_GameStart); a squad's attach event links it too and its
// detach event unlinks it; the link goes at a restart and at the level's end, when the
// squads go. Through the link the player's squad commands reach the squad, each with a
// voice call from the squad mate nearest the squad's position, and the squad is called
// back to the player whenever he runs 20 units or more away from it. Main thread.
//
// Times: the update's time step is in seconds.

#include <cstdint>

#include "core/CVector3.h"

class CSoldierObject;
class Gps;
class SceneNode;

class PlayerSquad {
 public:
  // The player's squad commands (what the squad is told: Gps::SquadCommand).
  enum SquadCommand : int32_t {
    kSquadCommandFollow = 3,    // the squad's command 9: formation 0 on the player
    kSquadCommandMoveTo = 4,    // the squad's command 10: to the target position
    kSquadCommandRegroup = 5,   // the squad's command 8: the regroup formation on the player
  };
  // Whether the nearest squad mate speaks the command's voice call.
  enum PlayAIDState : int32_t {
    kSilent = 0,
    kWithVoiceCall = 1,
  };
  // The voice calls of the three commands (AI::DialogueManager).
  static constexpr int32_t kFollowVoiceCall = 31;
  static constexpr int32_t kMoveToVoiceCall = 30;
  static constexpr int32_t kRegroupVoiceCall = 32;
  // The player is far from his squad at this squared distance (20 units) or more.
  static constexpr float kFarDistanceSquared = 400.0f;
  // While he stays far the regroup call is repeated every 10 seconds.
  static constexpr float kRegroupPeriod = 10.0f;

  static PlayerSquad* Instance();

  static void InitClass();
  static void Startup();
  // Restart and level end: no squad, squad commands enabled.
  static void Reset();
  static void Shutdown();

  // Links the squad (nothing when it is linked already), unlinking a previous one; when
  // the scene has a player, the squad registers him, is told silently to regroup on
  // him, and the player counts as far from it.
  void AttachPlayerToSquad(Gps* squad);
  // The squad forgets the player; when it is the linked squad the link goes.
  void DetachPlayerFromSquad(Gps* squad);
  Gps* GetSquad() const { return m_squad; }

  // 0 without a squad, else the squad's member count.
  int GetNumSoldiersInSquad() const;
  // Whether the soldier is a member of the player's squad.
  bool IsSoldierInSquad(const CSoldierObject& soldier) const;
  // The soldier of the member at the index; null outside the squad's members.
  CSoldierObject* operator[](int index) const;
  // The member standing nearest the point (the first of equally near ones); null
  // without a squad or members.
  CSoldierObject* GetClosestSquadMemberToPosition(const CVector3& point) const;

  // Each frame the player's update runs while the squad has members: the regroup timer
  // grows by `seconds`; far from the squad, the player calls it back on the first far
  // update and then every 10 seconds while he stays far.
  void Update(float seconds, const SceneNode& player);
  // Tells the squad the command (nothing without a squad; an unknown command is not
  // sent); with a voice call the squad mate nearest the squad's position speaks it.
  // Only the move command carries its target.
  void SendSquadCommand(int32_t command, int32_t voiceState, const CVector3& target);

  // Squad orders: off while the player looks through a scope.
  void SetSquadOrdersEnabled(bool enabled) { m_ordersEnabled = enabled; }
  bool AreSquadOrdersEnabled() const { return m_ordersEnabled; }
  // Orders enabled and a squad with at least one member.
  bool IsCombatSquadControlEnabled() const { return m_ordersEnabled && GetNumSoldiersInSquad() > 0; }
  bool IsPlayerFarFromSquad() const { return m_playerFar; }
  float GetRegroupTimer() const { return m_regroupTimer; }

 private:
  Gps* m_squad = nullptr;
  bool m_ordersEnabled = true;
  bool m_playerFar = false;
  float m_regroupTimer = 0.0f;  // seconds
};
