/*
 * Keeps both ends of the link in step: m_squad here and the player registered in the squad. Attach
 * and detach change both ends, while the lifecycle steps only drop the pointer and do not call the
 * squad.
 */
#include "player/PlayerSquad.h"

#include "ai/Gps.h"
#include "ai/GpsMemberController.h"
#include "objects/CSoldierObject.h"
#include "player/Player.h"
#include "scene/CScene.h"

PlayerSquad* PlayerSquad::Instance() {
  static constinit PlayerSquad s_instance;
  return &s_instance;
}

void PlayerSquad::InitClass() {}
void PlayerSquad::Startup() { Instance()->m_squad = nullptr; }
void PlayerSquad::Reset() { Instance()->m_squad = nullptr; }
void PlayerSquad::Shutdown() { Instance()->m_squad = nullptr; }

void PlayerSquad::AttachPlayerToSquad(Gps* squad) {
  if (squad == nullptr) return;
  Player* player = nullptr;
  for (int i = 0; i < CScene::g_scene.GetNumAvatars() && player == nullptr; ++i) {
    SceneNode* avatar = CScene::g_scene.GetAvatar(i);
    player = avatar != nullptr ? avatar->AsPlayer() : nullptr;
  }
  if (player == nullptr) return;
  // The former squad forgets the player before the new one learns of him; attaching the same squad
  // again only repeats the registration.
  if (m_squad != nullptr && m_squad != squad) m_squad->RegisterPlayer(nullptr);
  m_squad = squad;
  squad->RegisterPlayer(player);
}

void PlayerSquad::DetachPlayerFromSquad(Gps* squad) {
  // A late detach from a squad already replaced must not break the current link.
  if (squad == nullptr || squad != m_squad) return;
  squad->RegisterPlayer(nullptr);
  m_squad = nullptr;
}

int PlayerSquad::GetNumSoldiersInSquad() const { return m_squad != nullptr ? m_squad->GetMemberCount() : 0; }

bool PlayerSquad::IsSoldierInSquad(const CSoldierObject& soldier) const {
  const GpsMemberController* member = soldier.GetAgent().GetSquadMemberController();
  // Without a linked squad nobody is a member, even if the controller's squad is null too.
  return m_squad != nullptr && member != nullptr && member->GetSquad() == m_squad;
}
