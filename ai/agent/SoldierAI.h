#pragma once
// The agent of a computer-controlled soldier: its team, its health and life state,
// its controllers (timers, targeting, weapon, rigs, path requests, danger spots), its
// action queue, its tactics list and the tactic it chose last, its scripted-tactic
// request (two words and a byte), its squad membership, its accuracy modifier and its
// AI level of detail. It joins the squad its placement names when it is initialised
// and leaves it when it dies. Each step it refreshes its controllers, chooses a tactic
// whenever its queue has run dry and runs the first queued action; it turns hits into
// threats for its targeting, a grenade near it into the grenade reaction's request, and
// its death into the death tactic's actions.
// Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/Health.h"
#include "ai/agent/HotSpotController.h"
#include "ai/agent/MeleeController.h"
#include "ai/agent/PathfinderController.h"
#include "ai/agent/TargetingSystem.h"
#include "ai/agent/TimerController.h"
#include "ai/agent/WeaponController.h"
#include "ai/rigs/RigControllerNPC.h"
#include "anim/ILocomotionAgent.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/IEvent.h"
#include "scene/DamageEvent.h"
#include "scene/NpcDiedEvent.h"

class GpsMemberController;
namespace ORVO::Anim::Pose {
class CharacterState;
}
class ITactic;
class SceneNode;
class SoldierAI;
class TacticsList;

class SoldierAI final : public ILocomotionAgent, public AI::RuntimeRig::IRigUser {
 public:
  // The request that hands the agent to the grenade-reaction tactic: the tactic's id
  // and its state for a grenade behind cover and for one in the open.
  static constexpr uint32_t kGrenadeReactionTactic = NameCrc("GrenadeReactionsTactic");
  static constexpr uint32_t kGrenadeUnseenState = 0x1E161878;
  static constexpr uint32_t kGrenadeSeenState = 0xAACC4466;
  // A grenade in the open nearer than this (squared, ground plane) is reported to the
  // encounter director.
  static constexpr float kGrenadeVicinitySquared = 100.0f;
  // The grenade is looked at this far above its centre.
  static constexpr float kGrenadeLookHeight = 0.2f;
  // Binds the agent to its soldier. The soldier's placed record (his script object's
  // trigger) names the archetype in the field given (objects/SpawnNpc.h) (an unknown name, or a soldier
  // without record, gives the level's first archetype) and his side; the rig
  // controller makes the soldier's own rigs. The agent joins its squad, takes the
  // archetype's tactics list (the level's first list when none has that name), health,
  // its aim error for the game's difficulty, its burst sizes, grenade timing and reach
  // and parachute values. False, with one message, when the level has no archetype
  // record at all (the agent keeps its defaults: full health of 100, no tactics list)
  // or no tactics list: the agent then stays inert (its update does nothing).
  bool Init(SceneNode* node, uint32_t squadId, uint32_t archetypeFieldId);
  // Leaves the agent's squad.
  ~SoldierAI();
  SoldierAI() = default;
  SoldierAI(const SoldierAI&) = delete;
  SoldierAI& operator=(const SoldierAI&) = delete;
  // Leaves the current squad (its member controller deleted) and joins the squad of
  // the id through the squad manager; in no squad when none has the id. The id becomes
  // his squad id either way.
  void JoinSquad(uint32_t squadId);
  // Leaves the current squad; nothing when in none.
  void LeaveSquad();
  // Whether Init found the agent's archetype and tactics list; an agent that did not
  // start does nothing.
  bool IsStarted() const { return m_started; }
  // One step of dt frames, nothing at AI level of detail 2 or for an agent that did
  // not start: a hit recorded since the
  // last step marks the agent as hit, the health's hit timer, the tactic timers and
  // the targeting run on, the weapon controller (aim, bursts, throw and crouch-fire
  // timers) updates and a grenade near the agent may interrupt it. Then finished
  // actions leave the queue; an agent that is not dying and has nothing queued chooses
  // its next tactic, while rigs may not be destroyed: the death tactic once its health
  // has run out (unless a vanish or a send-back removes it at once), else its tactics
  // list (the current tactic kept when it may not be interrupted); when no tactic of
  // the list takes it, the patrol tactic (on a route) or the squad's walk tactic (in a
  // squad), and targeting chooses the agent's enemy itself. Then the first queued
  // action runs.
  void Update(float dt);
  // The tactic chosen last; null before the first choice or when none accepted.
  ITactic* GetCurrentTactic() const { return m_currentTactic; }
  // The death fade of t seconds starts: the soldier fades, leaves the compass, and his
  // death (with the last hit his health recorded) is reported to the encounter, which
  // he leaves.
  void StartDeathFadeOut(float seconds);
  // The fade is over: the body casts no shadow and is removed.
  void EndDeathFadeOut();
  // Whether the death tactic has queued the agent's death.
  bool IsDeathQueued() const { return m_deathQueued; }

  SceneNode* GetGameObject() const override { return m_node; }
  // 1 the Allied side (the player's), 2 the Axis side, 0 none.
  int32_t GetTeam() const override { return m_team; }
  void SetTeam(int32_t team) {
    m_team = team;
    m_targeting.SetTeam(static_cast<TargetableObject::ETeam>(team));
  }
  HotSpotController* GetHotSpotController() { return &m_hotSpots; }
  AI::TimerController* GetTimerController() { return &m_timers; }
  AI::Life::Health& GetHealthController() { return m_health; }
  const AI::Life::Health& GetHealthController() const { return m_health; }
  void SetIsUnderFire(bool underFire) { m_underFire = underFire; }
  bool GetIsUnderFire() const { return m_underFire; }
  // The mark a damaging hit leaves, read and cleared by the locomotion planner that
  // plays the hit reaction.
  bool GetHasBeenHit() const override { return m_hasBeenHit; }
  // Marks the agent hit (or not) for this step; a hit whose attacker is known puts the
  // attacker to the targeting as a threat of damage taken.
  void SetHasBeenHit(bool hit) override;
  float GetLocomotionHealth() const override { return m_health.GetHealth(); }
  bool GetIsDying() const { return m_dying; }
  // The agent starts dying (one way): it stops being a target at once, drops its own
  // target and leaves its squad; its soldier and the soldier's death listener hear of
  // the death, the body collides with the world only, and everybody is told "IDied"
  // from the soldier's script object with the soldier as the message's data.
  void SetIsDying(bool dying);
  // From the archetype: a nemesis counts the player's hits toward the saturation of
  // its hit record like anyone's.
  bool GetIsNemesis() const { return m_archetype != nullptr && m_archetype->nemesis != 0; }
  // Empties the action queue so that the agent chooses a tactic at its next update;
  // the crc names the tactic asking. Refused (false, the queue untouched) when the
  // current tactic may not be interrupted (unless the crc is that of the tactic the
  // pending request is for), when the agent is dying, or when it was hit this step,
  // still lives and its first action plays hit reactions itself. What the first action
  // played is kept for the hit reaction.
  bool InterruptAI(uint32_t crc) override;
  // Interrupts that emptied the queue, and the crc of the last.
  int32_t GetInterruptCount() const { return m_interrupts; }
  uint32_t GetInterruptWord() const { return m_interruptWord; }
  // What the first action reported when an interrupt last emptied the queue.
  uint32_t GetInterruptedActionProtocol() const { return m_interruptedProtocol; }
  uint32_t GetInterruptedActionAnimPackage() const { return m_interruptedAnimPackage; }
  bool GetLastPoseCanBeRagdolled() const { return m_lastPoseCanBeRagdolled; }
  AI::RuntimeRig::RigControllerNPC& GetRigController() { return m_rigController; }
  const AI::RuntimeRig::RigControllerNPC& GetRigController() const { return m_rigController; }
  // The agent's path requests.
  AI::Pathfinding::PathfinderController& GetPathfinderController() { return m_pathfinder; }
  // The agent's membership of its squad (owned: made by the squad manager when the
  // agent joins, deleted when it leaves, dies or is destroyed); null while the agent
  // is in no squad.
  GpsMemberController* GetSquadMemberController() const { return m_squadMember; }
  // The micro objective of his place in his squad and how near it counts as reached;
  // false in no squad.
  bool GetSquadMicroObjective(CVector3& objective, float& threshold) const;
  void SetSquadMemberController(GpsMemberController* member) { m_squadMember = member; }
  AIActionList& Actions() { return m_actions; }
  // The tactics the agent weighs (owned by the tactic manager); null for none.
  TacticsList* Tactics() const { return m_tactics; }
  void SetTactics(TacticsList* tactics) { m_tactics = tactics; }
  // The patrol route the level placed the agent on (ai/tactics/PatrolRoutes.h; 0 for none)
  // and the passes over it queued so far (ai/tactics/TacticPatrol.h).
  void SetPatrolRoute(uint32_t routeId) {
    m_patrolRoute = routeId;
    m_patrolPasses = 0;
    m_patrolResumes = false;
  }
  uint32_t GetPatrolRoute() const { return m_patrolRoute; }
  int32_t GetPatrolPasses() const { return m_patrolPasses; }
  void CountPatrolPass() {
    ++m_patrolPasses;
    m_patrolResumes = false;
  }
  // A pass broken off (by an enemy in sight) is queued again as the next pass, taken up
  // at the way point nearest to where he then stands.
  void ResumePatrolPass() {
    if (m_patrolPasses == 0) return;
    --m_patrolPasses;
    m_patrolResumes = true;
  }
  bool IsPatrolPassResumed() const { return m_patrolResumes; }
  // Takes and holds the rig the level places under the name (the rig point he was
  // placed at), and takes it again whenever no tactic has him; false, with a message
  // naming it, when the level places none so named or another soldier holds it. 0
  // names none: he has no rig point.
  bool TakeRigPoint(uint32_t rigName);
  uint32_t GetRigPoint() const { return m_rigPoint; }
  // The squad place the agent last set off for (ai/tactics/TacticSquadMove.h); null before his
  // first walk to one.
  const CVector3* GetSquadPlaceSetOffFor() const { return m_squadPlaceSetOff ? &m_squadPlace : nullptr; }
  void SetSquadPlaceSetOffFor(const CVector3& place) {
    m_squadPlace = place;
    m_squadPlaceSetOff = true;
  }
  // Where the agent's melee blows land.
  AI::MeleeController& GetMeleeController() { return m_melee; }
  // The agent's weapon expert, with its fire controller.
  WeaponController& WeaponSystem() { return m_weaponController; }
  TargetingSystem& Targeting() { return m_targeting; }
  const TargetingSystem& Targeting() const { return m_targeting; }
  // The soldier leaves the encounter director's lists.
  void RemoveFromEncounter();
  bool IsInEncounter() const { return m_inEncounter; }

  uint32_t GetRequestWord(int index) const { return m_requestWords[index & 1]; }
  void SetRequestWord(int index, uint32_t word) { m_requestWords[index & 1] = word; }
  uint8_t GetRequestByte() const { return m_requestByte; }
  void SetRequestByte(uint8_t value) { m_requestByte = value; }
  // The aim error, radians: the archetype's for the difficulty times the soldier's
  // accuracy factor.
  float GetAccuracy() const { return m_accuracyAngle * m_accuracyModifier; }
  // Bullets a burst fires, and the seconds between grenade throws and their reach,
  // from the archetype.
  int32_t GetBurstMin() const { return m_burstMin; }
  int32_t GetBurstMax() const { return m_burstMax; }
  float GetThrowIntervalMin() const { return m_throwIntervalMin; }
  float GetThrowIntervalMax() const { return m_throwIntervalMax; }
  float GetThrowRange() const { return m_throwRange; }
  float GetAccuracyModifier() const { return m_accuracyModifier; }
  void SetAccuracyModifier(float modifier) { m_accuracyModifier = modifier; }
  // The soldier's place in the world (his matrix's translation), kept in the agent and
  // returned from there; the origin without a soldier.
  const CVector3& GetPosition() const;
  // Where distances to the agent are measured: the position of the rig he holds (his
  // body may sway about it), else his own.
  void GetStablePosition(CVector3& out) const;
  // Ground-plane squared distance from the stable position to the micro objective of
  // his place in his squad; 0 in no squad (there is nowhere he has to be).
  float GetDistanceToMicroObjectiveSquared() const;
  // The character state his animation's choreographer holds; null without a soldier.
  ORVO::Anim::Pose::CharacterState* GetCharacterState();
  // The eye: the soldier's look point, else his position; the origin without one.
  CVector3 GetVisionPoint() const;
  // 0 (full) to 2.
  int32_t GetAILOD() const { return m_aiLOD; }
  // A dying agent sent to level 2 is removed at once, without its fade.
  void SetAILOD(int32_t level);
  uint32_t GetArchetypeId() const { return m_archetypeId; }
  uint32_t GetSquadId() const { return m_squadId; }
  // Null when the level has no archetype records.
  const AI::Archetype::Record* GetArchetype() const { return m_archetype; }
  // Parachute descent, units a second.
  float GetParachuteMinDescentSpeed() const { return m_parachuteMinDescentSpeed; }
  float GetParachuteMaxDescentSpeed() const { return m_parachuteMaxDescentSpeed; }
  float GetParachuteHorizontalSpeed() const { return m_parachuteHorizontalSpeed; }

 private:
  // A live grenade near the agent requests the grenade reaction and interrupts it.
  void DetectGrenade();
  // An agent left in a rig it cannot fight from takes a fixed-fire rig where it stands.
  void TakeFixedFireRigIfStranded();
  // The archetype's values the agent keeps for itself.
  void CopyArchetype();
  // The next tactic, chosen while rigs may not be destroyed.
  void ChooseTactic();

  SceneNode* m_node = nullptr;
  bool m_started = false;
  mutable CVector3 m_position{0.0f, 0.0f, 0.0f};
  uint32_t m_archetypeId = 0;
  uint32_t m_squadId = 0;
  const AI::Archetype::Record* m_archetype = nullptr;
  float m_parachuteMinDescentSpeed = 0.0f;
  float m_parachuteMaxDescentSpeed = 0.0f;
  float m_parachuteHorizontalSpeed = 0.0f;
  int32_t m_team = 0;
  AI::Life::Health m_health;
  HotSpotController m_hotSpots;
  AI::TimerController m_timers;
  AI::MeleeController m_melee;
  TargetingSystem m_targeting;
  AIActionList m_actions;
  WeaponController m_weaponController;
  AI::RuntimeRig::RigControllerNPC m_rigController;
  AI::Pathfinding::PathfinderController m_pathfinder;
  GpsMemberController* m_squadMember = nullptr;
  TacticsList* m_tactics = nullptr;
  ITactic* m_currentTactic = nullptr;
  bool m_underFire = false;
  bool m_dying = false;
  bool m_hasBeenHit = false;
  bool m_inEncounter = true;
  bool m_deathQueued = false;
  uint32_t m_endedActionType = 0;  // the type of the action the last step's run ended, or 0
  uint32_t m_requestWords[2] = {0, 0};
  uint8_t m_requestByte = 0;
  uint32_t m_interruptWord = 0;
  int32_t m_interrupts = 0;
  uint32_t m_interruptedProtocol = 0;
  uint32_t m_interruptedAnimPackage = 0;
  bool m_lastPoseCanBeRagdolled = false;
  float m_accuracyAngle = 0.0f;  // radians
  float m_accuracyModifier = 1.0f;
  int32_t m_burstMin = 0;
  int32_t m_burstMax = 0;
  float m_throwIntervalMin = -1.0f;  // seconds
  float m_throwIntervalMax = -1.0f;
  float m_throwRange = 0.0f;
  int32_t m_aiLOD = 0;
  uint32_t m_patrolRoute = 0;
  int32_t m_patrolPasses = 0;
  bool m_patrolResumes = false;
  uint32_t m_rigPoint = 0;
  // The level's rig under m_rigPoint, looked up when he took it; he takes it again
  // only when the rig he holds is another. Compared, never followed.
  const AI::RuntimeRig::IRigInstance* m_rigPointRig = nullptr;
  CVector3 m_squadPlace{0.0f, 0.0f, 0.0f};
  bool m_squadPlaceSetOff = false;
};
