// The player's first-person arms, made once when its weapons are first given: the
// object factory builds them from the "PlayerArms" record, they hang from the player's
// node (the view places them each frame, PlayerView.cpp) and the hook part of their
// shared mesh is hidden.
#include "objects/IAnimObjectFactory.h"
#include "player/Player/Player.h"
#include "player/body/PlayerArms.h"
#include "scene/CScene.h"

void Player::CreateArms() {
  if (m_arms) return;
  CAnimObject* object = IAnimObjectFactory::GetSingleton()->AllocateObject(
      PlayerArms::kPlayerArmsDefinition, IAnimObjectFactory::kPlayerArms, nullptr);
  PlayerArms* arms = object != nullptr ? SceneNodeCast<PlayerArms>(object) : nullptr;
  if (arms == nullptr) return;
  arms->Init(0, this);
  PlayerArms::HideHookGeo();
  CScene::g_scene.Attach(*arms, *this, InheritFromParent::All, KeepTransform::Local, CMatrix(true));
  m_arms = arms;
}
