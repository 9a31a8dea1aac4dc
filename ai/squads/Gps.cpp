/*
 * Runs a squad by passing work between its behaviour, its objective controller and its members.
 * Movement, player commands and threat questions go to the behaviour, and without one they do
 * nothing or give zero. Events go first to the members' bodies and then to the squad's own state
 * machine, whose actions attach or detach the player, send damage events to the members or move
 * them to another squad. Handling an event can change the member list, so those loops walk a copy
 * and check each member again before using it.
 */
#include "ai/squads/Gps.h"

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TacticManager.h"
#include "ai/agent/TacticsList.h"
#include "ai/squads/GpsManager.h"
#include "ai/squads/ObjectivePoint.h"
#include "ai/squads/PlayerSquad.h"
#include "ai/squads/SimpleSquadBehaviors.h"
#include "ai/squads/SquadBhv.h"
#include "core/Print.h"
#include "game/EventReceivers.h"
#include "objects/CSoldierObject.h"
#include "objects/LODManager.h"
#include "scene/DamageEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

using Transition = LeanStateMachine::Transition;

// Every transition leads back to the one state, so only the actions matter. The state is given
// this table without a count, so the empty entry must stay last.
const Transition Gps::s_activeTransitions[] = {
    {kAttachPlayerEvent, nullptr, &s_state_Active, &Action_AttachPlayer},
    {kDetachPlayerEvent, nullptr, &s_state_Active, &Action_DetachPlayer},
    {kSuicideEvent, nullptr, &s_state_Active, &Action_SquadSuicide},
    {ScriptMessage::kVanish, nullptr, &s_state_Active, &Action_SquadVanish},
    {kSendBackToSpawnerEvent, nullptr, &s_state_Active, &Action_SquadSendBackToSpawner},
    {kSendToSquadEvent, nullptr, &s_state_Active, &Action_SquadSendToSquad},
    {},
};

const LeanStateMachine::State Gps::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void Gps::InitClass() { static BSObjectClassInfo s_info(kClassId, nullptr, 1); }

Gps::Gps(uint32_t squadId, TriggerObject* property) : m_id(squadId) {
  SetContext(*this);
  SetState(&s_state_Active);
  // Without a property, or when no script object is made, the squad is not added to the event
  // receivers. m_object is therefore non-null only for a squad that was added, which is what the
  // destructor goes by.
  if (property == nullptr) return;
  m_object = CreateBSObject("Squad", property);
  if (m_object == nullptr) return;
  property->SetBSObject(m_object);
  EventReceivers::Add(*this);
  m_object->AddStateMachine(this);
}

Gps::~Gps() {
  // The player is detached first, while the behaviour and the members still exist.
  if (PlayerSquad::Instance()->GetSquad() == this) PlayerSquad::Instance()->DetachPlayerFromSquad(this);
  if (m_object != nullptr) {
    EventReceivers::Remove(*this);
    DestroyBSObject(m_object);
  }
  delete m_behavior;
  // Cleared before the members are reset, so that a MemberLeaving call from then on finds no
  // behaviour to tell.
  m_behavior = nullptr;
  // The members' controllers belong to their agents: they only lose their squad.
  for (int32_t i = 0; i < m_memberCount; ++i) m_members[i]->Reset();
  m_memberCount = 0;
}

void Gps::SetBehavior(GpsBehaviorEnum kind) {
  if (m_behavior != nullptr && m_behavior->GetKind() == kind) return;
  GpsBehavior* behavior = nullptr;
  switch (kind) {
    case kGpsBehaviorStandard: behavior = new SquadBhv(); break;
    case kGpsBehaviorPathingGrunt: behavior = new PathingGruntBhv(); break;
    case kGpsBehaviorPlatformer: behavior = new PlatformerBhv(); break;
    case kGpsBehaviorVehicle: behavior = new VehicleBhv(); break;
    default:
      PRINT_string(PRINT_CHANNEL_ALERT, "Gps 0x%08X: behaviour kind %d is not one of 0-3; kept\n", m_id,
                   static_cast<int>(kind));
      return;
  }
  // The old behaviour goes only after a new one exists, so an unknown kind leaves the squad as it
  // was. m_behavior is set before Init, so that calls back into the squad during Init reach the
  // new behaviour, and the message follows once Init is done.
  if (behavior == nullptr) return;
  delete m_behavior;
  m_behavior = behavior;
  m_behavior->Init(this, kind);
  m_behavior->ProceedGpsMessage(kGpsMessageBehaviorSet);
}

void Gps::RegisterPlayer(SceneNode* player) {
  if (m_behavior == nullptr) return;
  // A null player is passed on too, but only a real one is followed by the message.
  m_behavior->RegisterPlayer(player);
  if (player != nullptr) m_behavior->ProceedGpsMessage(kGpsMessagePlayerRegistered);
}

void Gps::HandlePlayerSquadCommand(uint32_t command, const CVector3& position) {
  if (m_behavior != nullptr) m_behavior->HandlePlayerSquadCommand(command, position);
}

CVector3 Gps::GetCurrentPosition() const {
  return m_behavior != nullptr ? m_behavior->GetCurrentPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

bool Gps::AddMember(GpsMemberController* member) {
  if (m_memberCount >= kMaxMembers) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Gps 0x%08X: %d members already; no further member joins\n", m_id,
                 m_memberCount);
    return false;
  }
  // Duplicates are not looked for, so a caller must add a member once; RemoveMember takes out only
  // the first match.
  m_members[m_memberCount++] = member;
  return true;
}

float Gps::GetThreatDirection() const { return m_behavior != nullptr ? m_behavior->GetThreatDirection() : 0.0f; }

void Gps::MemberLeaving() {
  if (m_behavior != nullptr) m_behavior->ProceedGpsMessage(kGpsMessageMemberLeft);
}

void Gps::RemoveMember(const GpsMemberController* member) {
  for (int32_t i = 0; i < m_memberCount; ++i) {
    if (m_members[i] != member) continue;
    // Closing the gap keeps the join order: removing B from A, B, C, D leaves A, C, D and a null,
    // with a count of 3. A member that is not in the list changes nothing.
    for (int32_t j = i + 1; j < m_memberCount; ++j) m_members[j - 1] = m_members[j];
    m_members[--m_memberCount] = nullptr;
    return;
  }
}

bool Gps::HasMember(const GpsMemberController* member) const {
  for (int32_t i = 0; i < m_memberCount; ++i) {
    if (m_members[i] == member) return true;
  }
  return false;
}

// Works on a copy because a body's reaction may take members out, which moves the later ones down
// and would make a loop over the live list skip some. Members who join meanwhile do not get the
// event. The result is the state machine's alone.
bool Gps::HandleEventOrMessage(IEvent& event) {
  GpsMemberController* members[kMaxMembers];
  const int32_t count = m_memberCount;
  for (int32_t i = 0; i < count; ++i) members[i] = m_members[i];
  for (int32_t i = 0; i < count; ++i) {
    // Compares only the pointer, before anything is read through it, so a controller that has left
    // the squad is not touched.
    if (!HasMember(members[i])) continue;
    SoldierAI* agent = members[i]->GetAgent();
    SceneNode* body = agent != nullptr ? agent->GetGameObject() : nullptr;
    IEventReceiver* receiver = body != nullptr ? body->GetEventReceiver() : nullptr;
    if (receiver != nullptr) receiver->HandleEventOrMessage(event);
  }
  return LeanStateMachine::HandleEventOrMessage(event);
}

void Gps::SyncMemberSettings() {
  SyncMemberTactics();
  const bool invulnerable = m_objectiveController.GetObjectiveProperty(AI::ObjectivePoint::kInvulnerable);
  for (int32_t i = 0; i < m_memberCount; ++i) {
    SoldierAI* agent = m_members[i]->GetAgent();
    if (agent == nullptr) continue;
    AI::Life::Health& health = agent->GetHealthController();
    // The bit is cleared and then set again if wanted, so it follows the objective point both ways
    // while the other health flags stay.
    const uint32_t flags = health.GetFlags() & ~AI::Life::Health::kInvulnerable;
    health.SetFlags(invulnerable ? flags | AI::Life::Health::kInvulnerable : flags);
  }
  const uint32_t setting = m_objectiveController.GetAILODSetting();
  for (int32_t i = 0; i < m_memberCount; ++i) {
    SoldierAI* agent = m_members[i]->GetAgent();
    SceneNode* body = agent != nullptr ? agent->GetGameObject() : nullptr;
    CSoldierObject* soldier = body != nullptr ? SceneNodeCast<CSoldierObject>(body) : nullptr;
    SoldierLODController* lod = soldier != nullptr ? soldier->GetLODController() : nullptr;
    if (lod == nullptr) break;
    lod->SetLODSetting(setting);
  }
}

void Gps::SyncMemberTactics() {
  const uint32_t crc = m_objectiveController.GetTacticList();
  const TacticManager* tactics = TacticManager::GetInstance();
  // A name of 0 means the point asks for no list, and the members keep theirs.
  if (crc == 0 || tactics == nullptr) return;
  for (int32_t i = 0; i < m_memberCount; ++i) {
    SoldierAI* agent = m_members[i]->GetAgent();
    if (agent == nullptr) continue;
    const TacticsList* current = agent->Tactics();
    // Members who already have the list are left alone, so repeated syncs do not set it again.
    if (current == nullptr || current->GetCrc() != crc) agent->SetTactics(tactics->GetTacticList(crc, nullptr));
  }
}

// Copies the list first, as HandleEventOrMessage does, because an action may remove its own member
// or others.
void Gps::ForEachMember(const IEvent& event, Action action) {
  GpsMemberController* members[kMaxMembers];
  const int32_t count = m_memberCount;
  for (int32_t i = 0; i < count; ++i) members[i] = m_members[i];
  for (int32_t i = 0; i < count; ++i) {
    if (HasMember(members[i])) action(*this, *members[i], event);
  }
}

namespace {

// The downcast holds because each squad gives itself as context in its constructor.
Gps& Squad(LeanStateMachine::IContext& context) { return static_cast<Gps&>(context); }

// Sends the damage through the body's event receiver; a member without an agent, a body or a
// receiver gets nothing.
void DeliverDamage(GpsMemberController& member, DamageEvent& damage) {
  SoldierAI* agent = member.GetAgent();
  SceneNode* body = agent != nullptr ? agent->GetGameObject() : nullptr;
  IEventReceiver* receiver = body != nullptr ? body->GetEventReceiver() : nullptr;
  if (receiver != nullptr) receiver->HandleEventOrMessage(damage);
}

}  // namespace

void Gps::Action_AttachPlayer(IContext& context, const IEvent&, const Transition&) {
  PlayerSquad::Instance()->AttachPlayerToSquad(&Squad(context));
}

void Gps::Action_DetachPlayer(IContext& context, const IEvent&, const Transition&) {
  PlayerSquad::Instance()->DetachPlayerFromSquad(&Squad(context));
}

// Vehicles (no soldier agent) and dead soldiers are skipped.
void Gps::Action_SquadSuicide(IContext& context, const IEvent& event, const Transition&) {
  Squad(context).ForEachMember(event, [](Gps&, GpsMemberController& member, const IEvent&) {
    SoldierAI* agent = member.GetAgent();
    if (agent == nullptr || agent->GetHealthController().GetHealth() <= 0.0f) return;
    DamageEvent damage;
    // The damage is initialised with the soldier's present health: one at 75 gets 75.
    damage.InitializeAsSuicideDamage(agent->GetHealthController().GetHealth());
    DeliverDamage(member, damage);
  });
}

void Gps::Action_SquadVanish(IContext& context, const IEvent& event, const Transition&) {
  // Unlike the suicide action this has no health check, so dead soldiers get the event too.
  Squad(context).ForEachMember(event, [](Gps&, GpsMemberController& member, const IEvent&) {
    DamageEvent damage;
    damage.InitializeAsVanishDamage();
    DeliverDamage(member, damage);
  });
}

void Gps::Action_SquadSendBackToSpawner(IContext& context, const IEvent& event, const Transition&) {
  Squad(context).ForEachMember(event, [](Gps&, GpsMemberController& member, const IEvent&) {
    DamageEvent damage;
    damage.InitializeAsSendBackToSpawnerDamage();
    DeliverDamage(member, damage);
  });
}

// The target squad's id comes from the event's data; without data, when no squad has
// the id, or when it is this squad's own, nobody leaves.
void Gps::Action_SquadSendToSquad(IContext& context, const IEvent& event, const Transition&) {
  const BSScriptEvent* script = event.AsBSScriptEvent();
  const void* data = script != nullptr ? script->GetPayload() : nullptr;
  if (data == nullptr) return;
  // The sender must supply at least four readable bytes here, as the size is not checked.
  const uint32_t target = *static_cast<const uint32_t*>(data);
  if (target == Squad(context).m_id) return;
  if (GpsManager::Instance().GetSquad(target) == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Gps 0x%08X: no squad 0x%08X to send the members to\n", Squad(context).m_id,
                 target);
    return;
  }
  Squad(context).ForEachMember(event, [](Gps&, GpsMemberController& member, const IEvent& e) {
    // Action is a plain function pointer, so the lambda cannot capture `target` and reads the id
    // from the event again. The checks above have shown that the payload is there.
    const uint32_t id = *static_cast<const uint32_t*>(e.AsBSScriptEvent()->GetPayload());
    if (SoldierAI* agent = member.GetAgent()) agent->JoinSquad(id);
  });
}
