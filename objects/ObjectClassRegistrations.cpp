/*
 * Runs a fixed table of construct and destroy callbacks once for the whole program. StartUp walks
 * the table forwards and Shutdown walks it backwards, with one flag shared between them so that
 * repeated calls do nothing. ConstructSteps and DestroySteps hold the actual loops and take any
 * step list.
 */
#include "objects/ObjectClassRegistrations.h"

#include <array>

#include "core/VOP.h"
#include "objects/CAvatarBody.h"
#include "objects/CGameVarNamespace.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeaponFactory.h"
#include "objects/CameraAttachNode.h"
#include "objects/HeadLip.h"
#include "objects/SoldierObjectFactory.h"
#include "objects/StaticObjectFactory.h"
#include "objects/WeaponProperties.h"
#include "render/CCamera.h"

namespace ObjectClassRegistrations {
namespace {

bool s_startedUp = false;

// The size must match the number of entries: a missing entry would leave a Step with a null
// construct, which ConstructSteps calls without a check.
constexpr std::array<Step, 14> kSteps = {{
    {"DEFAULT_HALF_HFOV_WIDE", [] { DEFAULT_HALF_HFOV_WIDE = ComputeDefaultHalfHFovWide(); }, nullptr},
    {"ResourceManager::EnemyWeaponHandler field ids", [] { ResourceManager::EnemyWeaponHandler::InitFieldIds(); },
     nullptr},
    // The tracer colour is a constant of the class.
    {"g_TracerRenderer", [] { CProjectileBullet::GetTracerRenderer(); }, nullptr},
    {"CWeaponFactory::m_Factory", CWeaponFactory::ConstructPool, CWeaponFactory::DestroyPool},
    {"CThrownBullet::sThrownBulletHandler", CThrownBullet::CreateHandler, CThrownBullet::DestroyHandler},
    {"g_SoldierObjectFactory", [] { SoldierObjectFactory::Definitions().clear(); }, nullptr},
    {"s_SoldierObjectConstructor", SoldierObjectFactory::RegisterConstructor,
     SoldierObjectFactory::UnregisterConstructor},
    {"StaticObjectFactory pools", StaticObjectFactory::ConstructPools, StaticObjectFactory::DestroyPools},
    {"CAvatarBody partitions",
     [] {
       CAvatarBody::m_partitionUpper = {};
       CAvatarBody::m_partitionLower = {};
     },
     nullptr},
    {"CGameVarNamespace::s_Namespaces", CGameVarNamespace::InitNamespaceRegistry, nullptr},
    {"g_SoldierLipsyncHandles", HeadLip::InitHandles, nullptr},
    {"g_setOfLipSyncSoldiers", HeadLip::InitSlots, nullptr},
    {"CameraAttachNode::s_aCameraAttachNodes", CameraAttachNode::InitNodes, nullptr},
    {"CameraAttachNode property", CameraAttachNode::RegisterPropertyCallback,
     CameraAttachNode::UnregisterPropertyCallback},
}};

}  // namespace

std::span<const Step> Steps() { return kSteps; }

// The caller's allocation label is put back at the end, so a step list run inside another one
// leaves the outer label in force.
void ConstructSteps(std::span<const Step> steps, const char* label) {
  const char* previousLabel = VOP_getallocid();
  VOP_setallocid(label);
  for (const Step& step : steps) step.construct();
  VOP_setallocid(previousLabel);
}

void DestroySteps(std::span<const Step> steps) {
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (step->destroy != nullptr) step->destroy();
  }
}

void StartUp() {
  if (s_startedUp) return;
  // Set before the steps run, so a step that reaches StartUp again returns at once instead of
  // starting the list over.
  s_startedUp = true;
  ConstructSteps(kSteps, "ObjectClassRegistrations");
}

void Shutdown() {
  if (!s_startedUp) return;
  s_startedUp = false;
  DestroySteps(kSteps);
}

// Already true while the steps are still running, because StartUp sets the flag first.
bool HasStartedUp() { return s_startedUp; }

}  // namespace ObjectClassRegistrations
