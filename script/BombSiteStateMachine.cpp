/*
 * Moves the bomb between a carrier and the ground, keeping the avatar's bomb flag and the compass
 * marks of all views in step. A death first creates the pickup and then runs the ordinary drop; a
 * pick-up sets the flag again and removes the marks. Compass and message calls go through g_steps
 * and are skipped while their step is empty.
 */
#include "script/BombSiteStateMachine.h"

#include "core/CMatrix.h"
#include "core/StringTable.h"
#include "objects/DumpObjects.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/ScriptSteps.h"

BombSiteStateMachine* g_pBombRunBombSite = nullptr;

namespace {

constexpr int32_t kBombPickup = IAvatarContext::kPowerupBomb;
constexpr int32_t kMessageType = 0;

// An avatar without a scene node counts as standing at the world origin.
CVector3 PositionOf(IAvatarContext& avatar) {
  const SceneNode* node = avatar.GetAvatarNode();
  return node != nullptr ? node->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

BombSiteStateMachine::~BombSiteStateMachine() {
  // Only the registered site clears the global, so destroying another site leaves the current one
  // in place.
  if (g_pBombRunBombSite == this) g_pBombRunBombSite = nullptr;
}

void BombSiteStateMachine::PlayerWithBombDied(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  CMatrix matrix(true);
  // The three axes of length 0.5 carry the scale, so a 2-unit edge is drawn 1 unit long.
  matrix.SetRight(CVector3(kDroppedBombScale, 0.0f, 0.0f));
  matrix.SetFront(CVector3(0.0f, kDroppedBombScale, 0.0f));
  matrix.SetUp(CVector3(0.0f, 0.0f, kDroppedBombScale));
  matrix.SetPos(PositionOf(*avatar));
  CreateDumpObject(matrix, kBombDumpType, false, false, nullptr, 0, kBombPickup, false, nullptr, true, -1);
  OnPlayerDroppedBomb(avatar);
}

void BombSiteStateMachine::OnPlayerDroppedBomb(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  avatar->SetHasBomb(false);
  const CVector3 position = PositionOf(*avatar);
  for (int view = 0; view < CScene::g_scene.GetNumCameras(); ++view) {
    CCamera* camera = CScene::g_scene.GetCamera(view);
    if (camera != nullptr && kestrel::script::g_steps.markOnCompass != nullptr) {
      kestrel::script::g_steps.markOnCompass(*camera, BombSiteStateMachine::kBombDumpType, position);
    }
  }
}

void BombSiteStateMachine::OnBombPickedUp(IAvatarContext* avatar) {
  if (avatar == nullptr) return;
  avatar->SetHasBomb(true);
  for (int view = 0; view < CScene::g_scene.GetNumCameras(); ++view) {
    CCamera* camera = CScene::g_scene.GetCamera(view);
    if (camera != nullptr && kestrel::script::g_steps.unmarkOnCompass != nullptr) {
      kestrel::script::g_steps.unmarkOnCompass(*camera, BombSiteStateMachine::kBombDumpType);
    }
  }
  // Only the avatar's own camera gets the text; without a camera or a string, nothing is shown.
  CCamera* camera = avatar->GetCamera();
  const char* text = System::StringTable::Find(kTextBombTaken);
  if (camera != nullptr && text != nullptr && kestrel::script::g_steps.showCameraMessage != nullptr) {
    kestrel::script::g_steps.showCameraMessage(*camera, kMessageType, text, kTextBombTaken);
  }
}
