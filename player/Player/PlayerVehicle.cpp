// The player riding a vehicle: the vehicle he rides and the vehicle view, whose camera
// hangs in the world behind and above the vehicle and follows it smoothly.
#include <algorithm>
#include <cmath>

#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerView.h"
#include "player/Player/PlayerParts.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "vehicles/CVehicle.h"
#include "vehicles/IControlContext.h"


// The matrix is relative to the node the camera hangs on; without a camera the call does nothing.
void Player::SetHeadHook(const CMatrix& matrix) {
  if (CCamera* camera = GetCamera()) camera->SetTMLocalToParent(matrix);
}

void Player::SetVehicle(CVehicle* vehicle) { m_vehicle = vehicle; }

// Null both when no node is held and when the node held is not a CVehicle.
CVehicle* Player::GetVehicle() const {
  SceneNode* node = m_vehicle.Get();
  return node != nullptr ? SceneNodeCast<CVehicle>(node) : nullptr;
}



// ---------------------------------------------------------------- a vehicle seat

void Player::EnterVehicle(CVehicle& vehicle) {
  if (PlayerWeaponObject* model = GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(CVehicle::kEventHideWeapon, nullptr);
    // IsCurrentWeaponPutAway reports this flag, which LeaveVehicle clears again.
    model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  SetViewMode(kViewVehicle, true);
  SetVehicle(&vehicle);
  // The camera comes off its node before the vehicle view is reset, since that view's camera hangs
  // in the world; LeaveVehicle attaches it again.
  if (CCamera* camera = GetCamera()) camera->Detach();
  SetSeatedInVehicle(true);
  m_view.ResetVehicleView();
}

void Player::LeaveVehicle(const CMatrix& vehicleMatrix) {
  if (PlayerWeaponObject* model = GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(CVehicle::kEventShowWeapon, nullptr);
    model->ClearStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  SetViewMode(kViewFirstPerson, true);
  SetVehicle(nullptr);
  if (CCamera* camera = GetCamera()) AttachCamera(*camera);
  SetSeatedInVehicle(false);
  // The player turns by the angle between his heading and the vehicle's.
  const float yaw = GetYaw();
  // Yaw 0 faces along y, and a yaw of pi / 2 faces along -x.
  const CVector3 heading(-std::sin(yaw), std::cos(yaw), 0.0f);
  // Rounding can push the dot product just past 1, where acos has no result.
  const float cosine = std::clamp(heading.Dot(vehicleMatrix.GetFront()), -1.0f, 1.0f);
  SetYaw(yaw + std::acos(cosine));
}

// With no weapon model this is false, whereas IsWeaponReady is true without one.
bool Player::IsCurrentWeaponIdle() const {
  const PlayerWeaponObject* model = GetCurrentPlayerWeapon();
  return model != nullptr && model->HasStateFlag(PlayerWeaponObject::kIdleFlag);
}

bool Player::IsCurrentWeaponPutAway() const {
  const PlayerWeaponObject* model = GetCurrentPlayerWeapon();
  return model != nullptr && model->HasStateFlag(PlayerWeaponObject::kLoweredFlag);
}

void Player::AddDefaultController() {
  if (GetNumControllers() != 0) return;
  IControlContext* controller = kestrel::player::g_parts.makeDefaultController();
  // A controller the player does not take is deleted here, or it would leak; one he takes must be
  // left alone.
  if (controller != nullptr && !AddController(controller)) delete controller;
}
