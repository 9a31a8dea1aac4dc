// The player riding a vehicle: the vehicle he rides and the vehicle view, whose camera
// hangs in the world behind and above the vehicle and follows it smoothly.
#include <algorithm>
#include <cmath>

#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerImpl.h"
#include "player/Player/PlayerParts.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CCamera.h"
#include "vehicles/CVehicle.h"
#include "vehicles/IControlContext.h"

namespace {

// Where the vehicle camera aims to be, in the vehicle's frame: 5 behind, 2 above.
const CVector3 kVehicleCameraOffset(0.0f, -5.0f, 2.0f);
// How fast the camera closes on that point, per second: sideways and along the
// vehicle slower than in height.
constexpr float kHorizontalLagRate = 5.0f;
constexpr float kVerticalLagRate = 15.0f;
// A smoothed position this near the origin is taken as none (the first frame).
constexpr float kUnsetSquared = 1e-6f;

}  // namespace

void Player::SetHeadHook(const CMatrix& matrix) {
  if (CCamera* camera = GetCamera()) camera->SetTMLocalToParent(matrix);
}

void Player::SetVehicle(CVehicle* vehicle) { m_vehicle = vehicle; }

CVehicle* Player::GetVehicle() const {
  SceneNode* node = m_vehicle.Get();
  return node != nullptr ? SceneNodeCast<CVehicle>(node) : nullptr;
}

void Player::ResetVehicleView() {
  m_vehicleView[0] = CVector3(0.0f, 0.0f, 0.0f);
  m_vehicleView[1] = CVector3(0.0f, 0.0f, 0.0f);
}

void PlayerImpl::UpdateViewMatricesVehicle(float frames, CMatrix& camera, CMatrix& weapon) {
  UpdateViewMatricesDeath(camera, weapon);
  Player& p = m_owner;
  const CVehicle* vehicle = p.GetVehicle();
  if (vehicle == nullptr) return;
  CMatrix view = vehicle->GetTMLocalToWorld();
  const CVector3 target = view.TransformPoint(kVehicleCameraOffset);
  CVector3 previous = p.m_vehicleView[1];
  if (previous.LengthSquared() < kUnsetSquared) previous = target;
  const float s = frames / kTicksPerSecond;
  const CVector3 smoothed(MathFunLag(target.x, kHorizontalLagRate, previous.x, s),
                          MathFunLag(target.y, kHorizontalLagRate, previous.y, s),
                          MathFunLag(target.z, kVerticalLagRate, previous.z, s));
  p.m_vehicleView[0] = previous;
  p.m_vehicleView[1] = smoothed;
  view.SetPos(smoothed);
  if (CCamera* viewCamera = p.GetCamera()) viewCamera->SetTMLocalToWorld(view);
  p.m_viewMatrix = view;
}

// ---------------------------------------------------------------- a vehicle seat

void Player::EnterVehicle(CVehicle& vehicle) {
  if (PlayerWeaponObject* model = GetCurrentPlayerWeapon()) {
    model->TriggerScriptEvent(CVehicle::kEventHideWeapon, nullptr);
    model->SetStateFlags(PlayerWeaponObject::kLoweredFlag);
  }
  SetViewMode(kViewVehicle, true);
  SetVehicle(&vehicle);
  if (CCamera* camera = GetCamera()) camera->Detach();
  SetSeatedInVehicle(true);
  ResetVehicleView();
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
  const CVector3 heading(-std::sin(yaw), std::cos(yaw), 0.0f);
  const float cosine = std::clamp(heading.Dot(vehicleMatrix.GetFront()), -1.0f, 1.0f);
  SetYaw(yaw + std::acos(cosine));
}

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
  if (controller != nullptr && !AddController(controller)) delete controller;
}
