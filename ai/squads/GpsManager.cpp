/*
 * Keeps the level's squads in one fixed-size table of ids and owned pointers, and drives them
 * frame by frame. Init must give the table its room before CreateSquad can fill it; members then
 * join by squad id through JoinSquad. Update runs a squad's behaviour first, then feeds the
 * resulting position to its objective controller, and a change of objective point found there goes
 * on to HandleObjectiveChange. Objective points reach the same squads through the controller that
 * CreateSquad registers under the squad's id.
 */
#include "ai/squads/GpsManager.h"

#include <new>

#include "ai/agent/AgentSteps.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/squads/Gps.h"
#include "ai/squads/ObjectivePointFields.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/CVehicle.h"

namespace {

// Squads are made only from their placed definitions.
void CreateSquadPropHandler(TriggerObject* property) { GpsManager::Instance().CreateSquad(property); }

PropertyCreationCallbackObject s_squadDefinitionCallback(AI::SquadDefinitionField::kClassName,
                                                         &CreateSquadPropHandler);

// A new membership of the member (a soldier or a vehicle's crew, with its body) in the
// squad of the id, the squad's behaviour told; none when there is no squad or it is
// full (said, naming the joiner).
template <class Member>
GpsMemberController* JoinSquad(Gps* squad, uint32_t squadId, Member* member, SceneNode* body, const char* joiner) {
  if (squad == nullptr || member == nullptr) return nullptr;
  // Tested before the allocation, so a refused joiner leaves nothing to clean up.
  if (squad->GetMemberCount() >= Gps::kMaxMembers) {
    PRINT_string(PRINT_CHANNEL_ALERT, "GpsManager: squad 0x%08X has %d members; the %s joins none\n", squadId,
                 squad->GetMemberCount(), joiner);
    return nullptr;
  }
  auto* membership = new GpsMemberController(member, body, squad);
  if (membership == nullptr) return nullptr;
  squad->AddMember(membership);
  // Sent after AddMember, so the behaviour already finds the newcomer among the squad's members.
  if (squad->GetBehavior() != nullptr) squad->GetBehavior()->ProceedGpsMessage(kGpsMessageMemberJoined);
  return membership;
}

}  // namespace

GpsManager& GpsManager::Instance() {
  static GpsManager s_instance;
  return s_instance;
}

void GpsManager::InitClass() {
  Gps::InitClass();
  AI::g_agentSteps.joinSquad = [](uint32_t squadId, SoldierAI& agent) {
    return Instance().RegisterNPCSquadMember(squadId, &agent);
  };
}

void GpsManager::Init(int32_t capacity) {
  // A repeated Init first destroys the old squads and frees the old table, which would otherwise
  // leak.
  Shutdown();
  if (capacity <= 0) return;
  void* block = VOP_alloc("GpsManager", static_cast<int32_t>(sizeof(Entry)) * capacity, 0x400);
  if (block == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "GpsManager: no memory for %d squads\n", capacity);
    return;
  }
  m_table = static_cast<Entry*>(block);
  // The block is raw memory, so the entries are constructed in place.
  for (int32_t i = 0; i < capacity; ++i) new (&m_table[i]) Entry();
  // Set only once the table exists. After a failed allocation it stays 0, and CreateSquad then
  // refuses every squad because 0 >= 0.
  m_capacity = capacity;
}

void GpsManager::DestroySquads() {
  // The newest first; the count drops before each squad goes, so nothing reaches a
  // squad being destroyed through the table.
  while (m_count > 0) {
    Entry entry = m_table[--m_count];
    m_table[m_count] = Entry();
    delete entry.squad;
  }
}

void GpsManager::Reset() { DestroySquads(); }

void GpsManager::Shutdown() {
  DestroySquads();
  if (m_table != nullptr) VOP_free(m_table);
  m_table = nullptr;
  m_capacity = 0;
}

Gps* GpsManager::CreateSquad(TriggerObject* property) {
  if (property == nullptr) return nullptr;
  namespace Field = AI::SquadDefinitionField;
  const uint32_t id = property->GetCRC(Field::kSquadId);
  // The id is tested before the room, so a repeated definition is reported as a repeat even when
  // the table is full.
  if (GetSquad(id) != nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "GpsManager: squad %s repeats id 0x%08X; the first definition stands\n",
                 property->GetName(), id);
    return nullptr;
  }
  if (m_count >= m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "GpsManager: the level's %d squads are made; squad %s is not\n", m_capacity,
                 property->GetName());
    return nullptr;
  }
  const auto kind = static_cast<GpsBehaviorEnum>(property->GetEnum(Field::kBehavior));
  const uint32_t firstId = property->GetCRC(Field::kFirstPointId);
  Gps* squad = new Gps(id, property);
  if (squad == nullptr) return nullptr;
  // Registers the controller under the squad's id, where ObjectivePoint::Init looks for it. The
  // squad must therefore exist before its points initialise, or they stay unlisted.
  squad->GetObjectiveController().Init(firstId, id, property->GetName());
  squad->SetBehavior(kind);
  // A kind that yields no behaviour falls back to the standard one.
  if (squad->GetBehavior() == nullptr) squad->SetBehavior(kGpsBehaviorStandard);
  // The squad enters the table last, so GetSquad cannot find it while it is still being set up.
  m_table[m_count++] = Entry{squad, id};
  return squad;
}

Gps* GpsManager::GetSquad(uint32_t id) const {
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_table[i].id == id) return m_table[i].squad;
  }
  return nullptr;
}

Gps* GpsManager::GetNextSquad(int& index) const {
  // Start with index 0 and call until null; the null return leaves index where it is.
  if (index < 0 || index >= m_count) return nullptr;
  return m_table[index++].squad;
}

GpsMemberController* GpsManager::RegisterNPCSquadMember(uint32_t squadId, SoldierAI* agent) {
  // The null test is needed here because the body is fetched before JoinSquad can check the agent.
  return JoinSquad(GetSquad(squadId), squadId, agent, agent != nullptr ? agent->GetGameObject() : nullptr, "agent");
}

GpsMemberController* GpsManager::RegisterVehicleSquadMember(uint32_t squadId, ISquadVehicleCrew* crew,
                                                            SceneNode* vehicle) {
  return JoinSquad(GetSquad(squadId), squadId, crew, vehicle, "vehicle");
}

void GpsManager::CollideWithVehicles(GpsBehavior* behavior) const {
  if (behavior == nullptr) return;
  for (int32_t i = 0; i < m_count; ++i) {
    const Gps& squad = *m_table[i].squad;
    const GpsBehavior* kind = squad.GetBehavior();
    if (kind == nullptr || kind->GetKind() != kGpsBehaviorVehicle || squad.GetMemberCount() != 1) continue;
    SceneNode* body = squad.GetMember(0)->GetBody();
    CVehicle* vehicle = body != nullptr ? SceneNodeCast<CVehicle>(body) : nullptr;
    if (vehicle == nullptr || vehicle->IsParked()) continue;
    if (vehicle->IsDestroyed() && !behavior->IsPlayerSquad()) continue;
    behavior->CollideWithVehicle(vehicle);
  }
}

void GpsManager::Update(float dt) {
  // The count is taken once, so a squad made during the loop waits for the next update: with 4 at
  // the start, a fifth is not stepped. The second bound stops the loop if the table shrinks
  // meanwhile.
  const int32_t count = m_count;
  for (int32_t i = 0; i < count && i < m_count; ++i) {
    Gps& squad = *m_table[i].squad;
    GpsBehavior* behavior = squad.GetBehavior();
    if (behavior == nullptr) continue;
    behavior->Update(dt);
    // Asked after the behaviour's update, so members gained or lost in it count. An empty squad
    // keeps its changed flag until it has members again.
    if (behavior->IsEmpty()) continue;
    AI::ObjectiveController& objectives = squad.GetObjectiveController();
    // This may change the current point at once, when the point is reached and has no wait time,
    // so the flag is tested afterwards and handled in the same frame.
    objectives.Update(behavior->GetCurrentPosition());
    if (objectives.HasObjectiveChanged()) HandleObjectiveChange(squad);
  }
}

// The behaviour hears of the change, the members take the point's settings, the
// point's formation becomes the squad's command and the members forget their targets.
void GpsManager::HandleObjectiveChange(Gps& squad) {
  AI::ObjectiveController& objectives = squad.GetObjectiveController();
  GpsBehavior* behavior = squad.GetBehavior();
  behavior->ProceedGpsMessage(kGpsMessageObjectiveChanged);
  squad.SyncMemberSettings();
  behavior->HandlePlayerSquadCommand(objectives.GetFormation(), CVector3(0.0f, 0.0f, 0.0f));
  for (int32_t m = 0; m < squad.GetMemberCount(); ++m) {
    // A vehicle's crew may have no agent, and then has no target to forget.
    SoldierAI* agent = squad.GetMember(m)->GetAgent();
    if (agent != nullptr) agent->Targeting().RemoveTarget(agent->Targeting().GetLastComputedTarget());
  }
  objectives.ClearObjectiveChanged();
}
