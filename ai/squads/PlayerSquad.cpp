/*
 * Keeps one pointer to the squad the player leads and passes his orders through it. Attaching
 * stores the pointer, registers the player with the squad and sends a silent regroup; from then on
 * Update compares their positions and calls the squad back through SendSquadCommand. Members are
 * looked up in the squad on each query, so no member list is held here.
 */
#include "ai/squads/PlayerSquad.h"

#include <cfloat>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/squads/Gps.h"
#include "objects/CSoldierObject.h"
#include "objects/DialogueManager.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"

namespace {

// Each link from member to agent to body may be null, so callers have to handle a null soldier
// even for an index below the member count.
CSoldierObject* MemberSoldier(const Gps& squad, int index) {
  const GpsMemberController* member = squad.GetMember(index);
  const SoldierAI* agent = member != nullptr ? member->GetAgent() : nullptr;
  SceneNode* body = agent != nullptr ? agent->GetGameObject() : nullptr;
  return body != nullptr ? SceneNodeCast<CSoldierObject>(body) : nullptr;
}

}  // namespace

PlayerSquad* PlayerSquad::Instance() {
  static constinit PlayerSquad s_instance;
  return &s_instance;
}

void PlayerSquad::InitClass() {}
void PlayerSquad::Startup() {}

void PlayerSquad::Reset() {
  Instance()->m_squad = nullptr;
  Instance()->m_ordersEnabled = true;
}

void PlayerSquad::Shutdown() { Reset(); }

void PlayerSquad::AttachPlayerToSquad(Gps* squad) {
  if (squad == nullptr || squad == m_squad) return;
  if (m_squad != nullptr) DetachPlayerFromSquad(m_squad);
  // Must be set before the regroup below, because SendSquadCommand does nothing without a linked
  // squad.
  m_squad = squad;
  SceneNode* player = FirstPlayerAvatar();
  if (player == nullptr) return;
  squad->RegisterPlayer(player);
  SendSquadCommand(kSquadCommandRegroup, kSilent, CVector3(0.0f, 0.0f, 0.0f));
  // Counting as far already keeps the next Update from seeing the player as newly far, so the
  // voiced call waits for the regroup timer.
  m_playerFar = true;
}

// The soldiers keep no mark of their own for being in the player's squad (membership
// is read through the link), so unlinking leaves them as they are.
void PlayerSquad::DetachPlayerFromSquad(Gps* squad) {
  if (squad == nullptr) return;
  squad->RegisterPlayer(nullptr);
  if (squad == m_squad) m_squad = nullptr;
}

int PlayerSquad::GetNumSoldiersInSquad() const { return m_squad != nullptr ? m_squad->GetMemberCount() : 0; }

bool PlayerSquad::IsSoldierInSquad(const CSoldierObject& soldier) const {
  const GpsMemberController* member = soldier.GetAgent().GetSquadMemberController();
  // Without the null test on the link, a controller that has no squad would compare equal to a
  // missing link.
  return m_squad != nullptr && member != nullptr && member->GetSquad() == m_squad;
}

CSoldierObject* PlayerSquad::operator[](int index) const {
  return m_squad != nullptr ? MemberSoldier(*m_squad, index) : nullptr;
}

CSoldierObject* PlayerSquad::GetClosestSquadMemberToPosition(const CVector3& point) const {
  if (m_squad == nullptr) return nullptr;
  CSoldierObject* closest = nullptr;
  float best = FLT_MAX;
  for (int i = 0; i < m_squad->GetMemberCount(); ++i) {
    CSoldierObject* soldier = MemberSoldier(*m_squad, i);
    if (soldier == nullptr) continue;
    const float distance = soldier->GetPosition().DistanceSquared(point);
    if (distance < best) {
      best = distance;
      closest = soldier;
    }
  }
  return closest;
}

void PlayerSquad::Update(float seconds, const SceneNode& player) {
  if (m_squad == nullptr) return;
  m_regroupTimer += seconds;
  const bool wasFar = m_playerFar;
  m_playerFar = m_squad->GetCurrentPosition().DistanceSquared(player.GetPosition()) >= kFarDistanceSquared;
  if (!m_playerFar || m_squad->GetMemberCount() <= 0) return;
  // The timer also runs while the player is near. Going from 19 units (361 squared) to 20 (400)
  // calls at once and restarts it; staying far repeats the call when it reaches 10 seconds.
  if (!wasFar || m_regroupTimer >= kRegroupPeriod) {
    m_regroupTimer = 0.0f;
    SendSquadCommand(kSquadCommandRegroup, kWithVoiceCall, player.GetPosition());
  }
}

void PlayerSquad::SendSquadCommand(int32_t command, int32_t voiceState, const CVector3& target) {
  if (m_squad == nullptr) return;
  const CVector3 zero(0.0f, 0.0f, 0.0f);
  // Picked before the command goes out, so the choice rests on the squad's position before the
  // order.
  CSoldierObject* speaker = GetClosestSquadMemberToPosition(m_squad->GetCurrentPosition());
  int32_t voiceCall = 0;
  switch (command) {
    case kSquadCommandMoveTo:
      m_squad->HandlePlayerSquadCommand(Gps::kMoveToCommand, target);
      voiceCall = kMoveToVoiceCall;
      break;
    case kSquadCommandRegroup:
      m_squad->HandlePlayerSquadCommand(Gps::kRegroupCommand, zero);
      voiceCall = kRegroupVoiceCall;
      break;
    case kSquadCommandFollow:
      m_squad->HandlePlayerSquadCommand(Gps::kFollowCommand, zero);
      voiceCall = kFollowVoiceCall;
      break;
    default: return;
  }
  if (speaker != nullptr && voiceState == kWithVoiceCall) AI::DialogueManager::PlayAID(voiceCall, speaker);
}
