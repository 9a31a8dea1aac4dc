#include "player/Player.h"

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "render/CCamera.h"
#include "render/CScene.h"

void Player::Init_Create(int) {}
void Player::Init_GameStart() {
  if (CCamera* camera = GetCamera()) AttachCamera(*camera);
  m_rigController.Start(*this);
}

void Player::PostUpdate(float dt) {
  SceneNode::PostUpdate(dt);
  m_rigController.Update(*this);
}

CCamera* Player::GetCamera() const {
  return m_playerIndex < CScene::g_scene.GetNumCameras() ? CScene::g_scene.GetCamera(m_playerIndex) : nullptr;
}

void Player::AttachCamera(CCamera& camera) {
  CMatrix eye(true);
  eye.SetPos(CVector3(0.0f, 0.0f, kStandingEyeHeight));
  CScene::g_scene.Attach(camera, *this, InheritFromParent::All, KeepTransform::Local, eye);
}
CVector3 Player::GetEyePosition() const {
  if (const CCamera* camera = GetCamera()) return camera->GetPosition();
  return GetPosition() + CVector3(0.0f, 0.0f, kStandingEyeHeight);
}

void Player::SceneNodeVisibility(const SceneNode& node, float& visibility, float& distance) const {
  const CVector3 eye = GetEyePosition();
  const CVector3 toNode = node.GetPosition() - eye;
  distance = toNode.Length();
  visibility = toNode.Dot(GetTMLocalToWorld().GetFront()) > 0.0f ? 1.0f : 0.0f;
}

void Player::Reset(int, uint32_t) { m_rigController.Reset(); }
void Player::PICSCleanup() {}
void Player::PICSShutdown() {}
void PlayerMP::ComputePenetrationFading(Player*) {}

int PlayerMP::GetTeamEnum() const {
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  const int index = GetPlayerIndex();
  if (core == nullptr || index < 0 || index >= SCoreGameSettings::kLocalPlayers) return 1;
  return core->mpPlayers[index].team + 1;
}
