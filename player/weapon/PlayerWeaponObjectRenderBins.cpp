// The render-bin hooks of the first-person models: the scene's draw runs them around
// bins 34 and 35 of every view (render/CSceneDraw.cpp).
#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "player/weapon/IWeaponHolder.h"
#include "player/tuning/PlayerTuning.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "scene/CScene.h"

namespace {

using kestrel::core::kDegreesToRadians;
constexpr float kFixedViewAngle = 35.0f;

// The view being drawn and its local player; null outside the shell level's front end
// and views that are not a local player's.
struct DrawnView {
  CCamera* camera = nullptr;
  const IWeaponHolder* player = nullptr;
};

DrawnView CurrentDrawnView() {
  DrawnView view;
  if (g_GameSettings.CurrentLevelIsShell() || g_pDrawContext == nullptr) return view;
  CCamera* camera = g_pDrawContext->GetCamera();
  if (camera == nullptr || camera->GetPlayerIndex() >= g_GameSettings.GetLocalPlayerCount()) return view;
  const SceneNode* avatar = CScene::g_scene.GetAvatar(camera->GetPlayerIndex());
  const IWeaponHolder* player = SceneNodeCast<IWeaponHolder>(avatar);
  if (player == nullptr) return view;
  view.camera = camera;
  view.player = player;
  return view;
}

// The camera takes the half angle (degrees) and is bound to the context again, which
// hands the new projection to the graphics library.
void BindPerspective(CCamera& camera, float halfAngle) {
  camera.CalculateAndSetPerspective(halfAngle * kDegreesToRadians);
  g_pDrawContext->SetCamera(camera);
  g_pDrawContext->BeginDraw(false);
}

void RestorePlayerPerspective() {
  const DrawnView view = CurrentDrawnView();
  if (view.camera != nullptr) BindPerspective(*view.camera, view.player->GetFOV());
}

}  // namespace

void PlayerWeaponObject::InitPlayerWeaponRenderBin(void*) {
  const DrawnView view = CurrentDrawnView();
  if (view.camera == nullptr) return;
  const PlayerWeaponObject* model = view.player->GetCurrentPlayerWeapon();
  g_pDrawContext->ClearZBuffer();
  const float angle = model != nullptr && model->HasFixedViewAngle() ? kFixedViewAngle : view.player->GetFOV();
  BindPerspective(*view.camera, angle * g_playerTuning.weaponViewAngleFactor);
}

void PlayerWeaponObject::CleanupPlayerWeaponRenderBin(void*) { RestorePlayerPerspective(); }

void PlayerWeaponObject::InitPlayerWeaponCardRenderBin(void*) {
  const DrawnView view = CurrentDrawnView();
  if (view.camera == nullptr) return;
  BindPerspective(*view.camera, view.player->GetFOV() * g_playerTuning.weaponViewAngleFactor);
}

void PlayerWeaponObject::CleanupPlayerWeaponCardRenderBin(void*) { RestorePlayerPerspective(); }
