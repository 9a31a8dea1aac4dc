#include "ai/agent/SoldierAI.h"

#include "ai/agent/AgentSteps.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/agent/FireActions.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/ITactic.h"
#include "ai/agent/TacticManager.h"
#include "ai/agent/TacticsList.h"
#include "ai/rigs/RigManager.h"
#include "anim/SoldierAnimationController.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "objects/CSoldierObject.h"
#include "objects/EncounterManager.h"
#include "objects/IAgentBody.h"
#include "objects/ObjectCreation.h"
#include "objects/SpawnNpc.h"
#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "world/HavokBase.h"

constinit AI::AgentSteps AI::g_agentSteps;

namespace {

// A step of the rooms above the agent, skipped when none is installed.
bool RunStep(bool (*step)(SoldierAI&), SoldierAI& agent) { return step != nullptr && step(agent); }

}  // namespace

bool SoldierAI::GetSquadMicroObjective(CVector3& objective, float& threshold) const {
  if (m_squadMember == nullptr) return false;
  m_squadMember->GetMicroObjective(objective);
  threshold = m_squadMember->GetProperty(GpsMemberController::kMicroObjectiveThreshold);
  return true;
}

bool SoldierAI::Init(SceneNode* node, uint32_t squadId, uint32_t archetypeFieldId) {
  m_node = node;
  // The soldier's placed record names his archetype in the field given and his side.
  BSObject* script = node != nullptr ? node->GetScriptObject() : nullptr;
  const TriggerObject* record = script != nullptr ? script->GetTrigger() : nullptr;
  m_archetypeId = record != nullptr ? record->GetCRC(archetypeFieldId) : 0;
  if (record != nullptr) SetTeam(record->GetProperty().GetInt(NpcProperty::kTeam));
  m_rigController.Init(this);
  JoinSquad(squadId);
  AI::Archetype::CArchetypeManager* archetypes = AI::Archetype::CArchetypeManager::GetSingleton();
  m_archetype = archetypes != nullptr ? archetypes->GetArchetype(m_archetypeId, nullptr) : nullptr;
  const TacticManager* tactics = TacticManager::GetInstance();
  m_tactics = tactics != nullptr ? tactics->GetTacticList(m_archetype != nullptr ? m_archetype->tacticsList : 0, nullptr)
                                 : nullptr;
  CopyArchetype();
  m_timers.Init();
  const float targetingRange = m_archetype != nullptr ? m_archetype->targetingRange : 0.0f;
  m_targeting.Init(static_cast<TargetableObject::ETeam>(m_team), targetingRange,
                   node != nullptr ? SceneNodeCast<TargetableObject>(node) : nullptr, this);
  m_weaponController.Init(this);
  m_requestWords[0] = 0;
  m_requestWords[1] = 0;
  m_requestByte = 0;
  m_lastPoseCanBeRagdolled = false;
  m_started = false;
  if (m_archetype == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SoldierAI: the level has no archetype record for %08X or any other\n",
                 m_archetypeId);
    return false;
  }
  const auto maximum = static_cast<float>(m_archetype->maxHealth);
  m_health.Initialize(*this, maximum, maximum);
  if (m_tactics == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "SoldierAI: the level has no tactics list record; archetype %08X weighs no tactic\n", m_archetypeId);
    return false;
  }
  m_started = true;
  return true;
}

void SoldierAI::CopyArchetype() {
  if (m_archetype == nullptr) return;
  m_parachuteMinDescentSpeed = m_archetype->parachuteMinDescentSpeed;
  m_parachuteMaxDescentSpeed = m_archetype->parachuteMaxDescentSpeed;
  m_parachuteHorizontalSpeed = m_archetype->parachuteHorizontalSpeed;
  // Difficulties 0 (easiest) to 3 each have their aim error; any other leaves it.
  const int32_t difficulty = g_GameSettings.GetDifficulty();
  if (difficulty >= 0 && difficulty < 4) m_accuracyAngle = m_archetype->accuracy[difficulty] * kestrel::core::kDegreesToRadians;
  m_burstMin = m_archetype->burstMin;
  m_burstMax = m_archetype->burstMax;
  m_throwIntervalMin = m_archetype->throwIntervalMin;
  m_throwIntervalMax = m_archetype->throwIntervalMax;
  m_throwRange = m_archetype->throwRange;
}

SoldierAI::~SoldierAI() { LeaveSquad(); }

void SoldierAI::JoinSquad(uint32_t squadId) {
  LeaveSquad();
  m_squadId = squadId;
  const auto join = AI::g_agentSteps.joinSquad;
  m_squadMember = join != nullptr ? join(squadId, *this) : nullptr;
}

void SoldierAI::LeaveSquad() {
  GpsMemberController* member = m_squadMember;
  m_squadMember = nullptr;
  delete member;
}

namespace {

static_assert(AI::NpcDiedEvent::kUID == 0x5DCDD460u);

// Rigs an agent cannot fight from: when its queue runs dry in one of them it takes a
// fixed-fire rig where it stands before choosing its tactic.
constexpr uint32_t kStrandingRigTypes[] = {NameCrc("GrenadeReaction"), 0xB1F2D9FEu, NameCrc("FixedFire"),
                                           NameCrc("HitReaction")};
static_assert(kStrandingRigTypes[3] == 0xBF324EEDu);
// Seconds the standing idle takes to blend in after a standing animation.
constexpr float kIdleBlendTime = 0.5f;
// The tactic that fights from a fixed-fire rig; it keeps its rig.
constexpr uint32_t kFixedFireIdleTactic = NameCrc("Tactic:FixedFireIdleTactic");

}  // namespace

void SoldierAI::Update(float dt) {
  if (!m_started || m_aiLOD == 2) return;
  const float seconds = dt * kAgentSecondsPerTick;
  // A hit recorded since the last update marks the agent as hit for this one.
  const bool hit = m_health.GetHitCount() > 0;
  m_health.Update(seconds, *this);
  SetHasBeenHit(hit);
  m_timers.UpdateTimers(dt);
  m_targeting.Update(seconds);
  m_weaponController.Update(dt);
  DetectGrenade();
  // The action that ran last: the queue's first, or the one the last step's run ended
  // and removed.
  const AIAction* first = m_actions.GetAction(0);
  const uint32_t firstType = first != nullptr ? first->GetType() : m_endedActionType;
  m_endedActionType = 0;
  const bool standingAnimation = firstType == CStationaryAction::kType || firstType == CFireAction::kType ||
                                 firstType == CWeaponAction::kType;
  m_actions.RemoveCompletedActions();
  // Health run out: what the agent was doing stops for its death.
  const bool dead = m_health.GetHealthState() == AI::Life::Health::kDead;
  if (dead && !m_dying && !m_deathQueued) m_actions.ClearActionList();
  // A tactic is chosen only between action sequences.
  if (!m_dying && m_actions.GetNumActions() == 0) {
    AI::RuntimeRig::RigManager* rigs = AI::RuntimeRig::RigManager::GetSingleton();
    if (rigs != nullptr) rigs->ClearQueryCache();
    TakeFixedFireRigIfStranded();
    if (rigs != nullptr) rigs->LockDestruction();
    ChooseTactic();
    if (rigs != nullptr) rigs->UnLockDestruction();
  }
  // A standing animation that ended with nothing queued after it (a flinch, a burst
  // with its fire animation, or a reload and its weapon chore, say) hands the soldier
  // back to his standing idle, as the end of a walk does; he would otherwise hold its
  // last frame.
  if (standingAnimation && m_actions.GetNumActions() == 0 && !m_dying && !dead && m_node != nullptr) {
    if (IAgentBody* body = SceneNodeCast<IAgentBody>(m_node)) body->GetAnimationController().StandIdle(kIdleBlendTime);
  }
  // Tactics choose the agent's enemy when they weigh it; an agent no tactic has taken
  // chooses it here, once a step, for its weapon to aim at.
  if (m_currentTactic == nullptr && !m_dying && !dead) {
    if (m_aiLOD == 0) {
      m_targeting.ComputeBestTarget();
    } else {
      m_targeting.ComputeBestTargetLowRes();
    }
  }
  const AIAction* running = m_actions.GetAction(0);
  const uint32_t runningType = running != nullptr ? running->GetType() : 0;
  m_actions.RunAction(dt, this);
  if (running != nullptr && m_actions.GetAction(0) != running) m_endedActionType = runningType;
}

void SoldierAI::ChooseTactic() {
  // The death comes before the list's tactics.
  if (m_health.GetHealthState() == AI::Life::Health::kDead) {
    // The death is chosen once; an agent its health removes at once has none.
    if (!m_deathQueued && !m_health.ShouldKillImmediately(m_health.GetLastHit(), *this)) {
      m_deathQueued = RunStep(AI::g_agentSteps.reactToHit, *this);
    }
    return;
  }
  // Being hit comes before the list's tactics too: the flinch takes the queue, and
  // the tactic under way gives way to it.
  if (RunStep(AI::g_agentSteps.reactToHit, *this)) {
    m_currentTactic = nullptr;
    return;
  }
  m_currentTactic =
      m_tactics != nullptr ? m_tactics->EvaluateTactics(m_currentTactic, this, m_aiLOD == 0, &m_timers) : nullptr;
  if (m_currentTactic != nullptr) return;
  // No tactic of the list takes the agent: it walks its route, holds its rig point
  // (a fight may have left it in another rig) or keeps its squad place, and its
  // targeting chooses its enemy each step for the weapon to aim at.
  if (m_patrolRoute != 0) {
    RunStep(AI::g_agentSteps.walkPatrolRoute, *this);
  } else if (m_rigPoint != 0) {
    if (m_rigController.GetRig() != m_rigPointRig) TakeRigPoint(m_rigPoint);
  } else if (m_squadMember != nullptr) {
    RunStep(AI::g_agentSteps.keepSquadPlace, *this);
  }
}

bool SoldierAI::TakeRigPoint(uint32_t rigName) {
  m_rigPoint = 0;
  m_rigPointRig = nullptr;
  if (rigName == 0) return true;
  AI::RuntimeRig::RigManager* rigs = AI::RuntimeRig::RigManager::GetSingleton();
  AI::RuntimeRig::IRigInstance* rig = rigs != nullptr ? rigs->GetLevelRig(rigName) : nullptr;
  if (rig == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "AI: the level places no rig 0x%08X for a soldier to hold\n", rigName);
    return false;
  }
  if (rig->GetLockedBy() != nullptr && rig->GetLockedBy() != &m_rigController) {
    PRINT_string(PRINT_CHANNEL_ALERT, "AI: rig 0x%08X is held by another; a second soldier cannot hold it\n", rigName);
    return false;
  }
  m_rigPoint = rigName;
  m_rigPointRig = rig;
  if (m_rigController.GetRig() == rig) return true;
  m_rigController.ActionSetRig(rig, true);
  m_rigController.ActionLockRig(rig);
  return true;
}

void SoldierAI::TakeFixedFireRigIfStranded() {
  const AI::RuntimeRig::IRigInstance* held = m_rigController.GetRig();
  if (held == nullptr || m_node == nullptr) return;
  if (m_currentTactic != nullptr && m_currentTactic->GetNameCrc() == kFixedFireIdleTactic) return;
  bool stranded = false;
  for (const uint32_t type : kStrandingRigTypes) stranded = stranded || held->GetType() == type;
  if (!stranded) return;
  AI::RuntimeRig::IRigInstance* rig = m_rigController.GetFixedFireRigAtDestination(m_node->GetTMLocalToWorld());
  if (rig == nullptr) return;
  m_rigController.ActionSetRig(rig, true);
  m_rigController.ActionLockRig(rig);
}

void SoldierAI::DetectGrenade() {
  if (m_currentTactic != nullptr && !m_currentTactic->IsInterruptible(this)) return;
  const HotSpotPoint* handled = m_hotSpots.GetLastComputedHotSpot();
  if (handled != nullptr && handled->GetLifeTime() > 0.0f) return;
  if (m_node == nullptr) return;
  const HotSpotPoint* best = m_hotSpots.ComputeBestHotSpot(GetPosition(), 0);
  if (best == nullptr || best->GetType() != HotSpotPoint::kGrenade) return;
  const CVector3 eye = GetVisionPoint();
  CVector3 target = best->GetPosition();
  target.z += kGrenadeLookHeight;
  uint32_t state = kGrenadeUnseenState;
  if (!Physics::CheckVisionLineToEnvironment(eye, target, m_node, nullptr, nullptr, CLSN_RAY_GRENADE_SIGHT)) {
    const float dx = target.x - eye.x;
    const float dy = target.y - eye.y;
    const float distanceSquared = dx * dx + dy * dy;
    if (distanceSquared < kGrenadeVicinitySquared) {
      AI::EncounterManager::RegisterGrenadeInVicinity(m_team, distanceSquared);
    }
    state = kGrenadeSeenState;
  }
  m_requestWords[0] = kGrenadeReactionTactic;
  m_requestWords[1] = state;
  m_requestByte = 0;
  InterruptAI(0);
}

bool SoldierAI::InterruptAI(uint32_t crc) {
  const bool askedByRequestOwner = crc != 0 && crc == m_requestWords[0];
  if (!askedByRequestOwner && m_currentTactic != nullptr && !m_currentTactic->IsInterruptible(this)) return false;
  if (m_dying) return false;
  if (m_health.GetHealth() > 0.0f && m_hasBeenHit && m_actions.CurrentActionCanHandleHitReactions()) return false;
  m_lastPoseCanBeRagdolled = m_actions.LastPoseCanBeRagdolled();
  m_interruptedAnimPackage = m_actions.GetAnimPackageFromCurrentAction();
  m_interruptedProtocol = m_actions.GetProtocolFromCurrentAction();
  m_actions.ClearActionList();
  IAgentBody* body = m_node != nullptr ? SceneNodeCast<IAgentBody>(m_node) : nullptr;
  if (body != nullptr) body->GetAnimationController().GetChoreographer().SetPlaybackMultiplier(1.0f);
  m_interruptWord = crc;
  ++m_interrupts;
  return true;
}

void SoldierAI::SetHasBeenHit(bool hit) {
  m_hasBeenHit = hit;
  if (!hit) return;
  SceneNode* attacker = m_health.GetLastHit().GetAttacker();
  TargetableObject* threat = attacker != nullptr ? SceneNodeCast<TargetableObject>(attacker) : nullptr;
  if (threat != nullptr) m_targeting.EvaluatePotentialInterrupt(threat, AI::kDamageTaken);
}

void SoldierAI::SetAILOD(int32_t level) {
  m_aiLOD = level < 0 ? 0 : (level > 2 ? 2 : level);
  if (m_aiLOD == 2 && m_dying) EndDeathFadeOut();
}

const CVector3& SoldierAI::GetPosition() const {
  m_position = m_node != nullptr ? m_node->GetTMLocalToWorld().GetPos() : CVector3{0.0f, 0.0f, 0.0f};
  return m_position;
}

void SoldierAI::GetStablePosition(CVector3& out) const {
  if (const AI::RuntimeRig::IRigInstance* rig = m_rigController.GetRig()) {
    rig->GetPosition(out);
    return;
  }
  out = GetPosition();
}

float SoldierAI::GetDistanceToMicroObjectiveSquared() const {
  if (m_squadMember == nullptr) return 0.0f;
  CVector3 objective;
  m_squadMember->GetMicroObjective(objective);
  CVector3 stable;
  GetStablePosition(stable);
  return stable.DistanceSquaredXY(objective);
}

ORVO::Anim::Pose::CharacterState* SoldierAI::GetCharacterState() {
  IAgentBody* body = m_node != nullptr ? SceneNodeCast<IAgentBody>(m_node) : nullptr;
  return body != nullptr ? &body->GetAnimationController().GetChoreographer().GetCharacterState() : nullptr;
}

// A soldier sees from between his eyes; a body without eyes sees from where others see
// him (his own seen location, as his targeting does), never from his feet, whose sight
// lines would start in the floor and find every view blocked.
CVector3 SoldierAI::GetVisionPoint() const {
  if (m_node == nullptr) return CVector3{0.0f, 0.0f, 0.0f};
  const CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(m_node);
  CMatrix look;
  if (soldier != nullptr && soldier->GetLookMatrix(look)) return look.GetPos();
  if (const TargetableObject* self = m_targeting.GetOwnerTarget()) return self->GetVisualAimLocation(this);
  return m_node->GetTMLocalToWorld().GetPos();
}

void SoldierAI::StartDeathFadeOut(float seconds) {
  IAgentBody* body = m_node != nullptr ? SceneNodeCast<IAgentBody>(m_node) : nullptr;
  if (body != nullptr) {
    body->FadeOut(seconds);
    body->RemoveCompassBead();
  }
  // The director reads only the damage's type: the killing hit tells it how he died.
  AI::EncounterManager::RegisterSoldierDeath(m_team, m_health.GetLastHit());
  RemoveFromEncounter();
}

void SoldierAI::RemoveFromEncounter() {
  m_inEncounter = false;
  AI::EncounterManager::RemoveSoldier(SceneNodeCast<CSoldierObject>(m_node));
}

void SoldierAI::EndDeathFadeOut() {
  IAgentBody* body = m_node != nullptr ? SceneNodeCast<IAgentBody>(m_node) : nullptr;
  if (body == nullptr) return;
  body->HideShadow();
  // Removed after the frame: the agent's own update is still running. A soldier a
  // spawner made also tells his spawner's script.
  CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(m_node);
  if (IsCreatedSoldier(soldier)) DelayDestroyObject(soldier);
  else body->GetBodyNode().MarkForDestruction(1);
}

void SoldierAI::SetIsDying(bool dying) {
  const bool wasDying = m_dying;
  m_dying = dying;
  if (!dying || wasDying) return;
  TargetableObject* self = m_node != nullptr ? SceneNodeCast<TargetableObject>(m_node) : nullptr;
  if (self != nullptr) self->DisableTarget();
  m_targeting.RemoveTarget(m_targeting.GetLastComputedTarget());
  // The enemy he went for at close range may be struck by another.
  m_rigController.ReleaseEnemyMeleeRig(true);
  LeaveSquad();
  if (m_node == nullptr) return;
  AI::NpcDiedEvent died(*this, m_health, m_health.GetLastHit());
  if (IEventReceiver* receiver = m_node->GetEventReceiver()) receiver->HandleEventOrMessage(died);
  CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(m_node);
  if (soldier != nullptr && soldier->GetDeathListener() != nullptr) soldier->GetDeathListener()->HandleEventOrMessage(died);
  m_node->SetCollisionId(CLSN_ID_ENVIRONMENT_ONLY);
  // To everybody: the zones and scenes that hold the soldier find him in the data.
  BSObject* script = m_node->GetScriptObject();
  BSSendMessageToGroup(0, ScriptMessage::kIDied, script, script != nullptr ? script->GetTrigger() : nullptr, nullptr,
                       m_node);
}
