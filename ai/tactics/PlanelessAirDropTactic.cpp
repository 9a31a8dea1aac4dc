/*
 * Starts a paratrooper's fall without an aircraft. SelectRig finds the spawner through the
 * soldier's death listener, moves him to a random point of its volume and writes the jumped state
 * into his request. RunsState names the states this tactic accepts from there on, and StandLanded
 * gives him his closing step and his weapon. Progress is kept in the soldier's request, so one
 * shared instance serves all soldiers.
 */
#include "ai/tactics/PlanelessAirDropTactic.h"

#include <cmath>
#include <new>

#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "ai/tactics/PassengerSteps.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "objects/SpawnNpc.h"
#include "objects/SpawnNpcFields.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"

namespace AI::Creative {

using RuntimeRig::IRigInstance;

namespace {

// The header takes the key from a CSoldierObject constant; the build stops here if that is no
// longer the CRC of this tactic's name.
static_assert(PlanelessAirDropTactic::kRegistryKey == NameCrc("PlanelessAirDropTactic"));

// The placed spawner that made the soldier (it hears of his death); null for a soldier
// no spawner made.
const TriggerObject* SpawnerOf(const CSoldierObject& body) {
  IEventReceiver* listener = body.GetDeathListener();
  BSObject* object = listener != nullptr ? listener->GetBSObject() : nullptr;
  // A death listener that is no spawner counts as none, and SelectRig then refuses the soldier.
  if (SpawnNpc::Of(object) == nullptr) return nullptr;
  return object->GetTrigger();
}

}  // namespace

PlanelessAirDropTactic* PlanelessAirDropTactic::GetInstance() {
  alignas(PlanelessAirDropTactic) static unsigned char storage[sizeof(PlanelessAirDropTactic)];
  static PlanelessAirDropTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) PlanelessAirDropTactic();
  return instance;
}

CVector3 PlanelessAirDropTactic::DropPoint(const TriggerObject& spawner) {
  CVector3 point(0.0f, 0.0f, 0.0f);
  spawner.GetPosition(point);
  const FlexProp& record = spawner.GetProperty();
  const uint32_t volume = spawner.GetEnum(SpawnNpcField::kVolumeType);
  if (volume == 0 || volume == 1) {
    const float radius = record.GetFloat(SpawnNpcField::kRadius) - kVolumeMargin;
    // Written as a negated test so that a NaN radius also falls back to the spawner's position. A
    // radius of 0.25 narrows to 0 and does the same.
    if (!(radius > 0.0f)) return point;
    // The distance is drawn directly, not by area, so an even draw crowds the drops towards the
    // middle: half of them fall in the inner quarter of the circle's area.
    const float distance = MathFunRandomReal(0.0f, radius);
    const float angle = MathFunRandomReal(-kestrel::core::kPi, kestrel::core::kPi);
    // (0, distance) turned about z by the angle.
    point.x -= distance * std::sin(angle);
    point.y += distance * std::cos(angle);
  } else if (volume == 2) {
    // A half-width of 1.25 narrows to 1, so x moves by -1 to 1. If either side narrows to nothing,
    // neither is moved.
    const float halfX = record.GetFloat(SpawnNpcField::kHalfWidth) - kVolumeMargin;
    const float halfY = record.GetFloat(SpawnNpcField::kHalfDepth) - kVolumeMargin;
    if (!(halfX > 0.0f) || !(halfY > 0.0f)) return point;
    const float x = MathFunRandomReal(-1.0f, 1.0f);
    const float y = MathFunRandomReal(-1.0f, 1.0f);
    point.x += x * halfX;
    point.y += y * halfY;
  }
  return point;
}

bool PlanelessAirDropTactic::SelectRig(SoldierAI* soldier, IRigInstance*& rig) {
  rig = nullptr;
  SceneNode* node = soldier != nullptr ? soldier->GetGameObject() : nullptr;
  CSoldierObject* body = node != nullptr ? SceneNodeCast<CSoldierObject>(node) : nullptr;
  if (body == nullptr || body->GetParent() != &CScene::g_scene.GetRoot()) return false;
  if (soldier->GetRigController().GetRig() != nullptr) return false;
  const TriggerObject* spawner = SpawnerOf(*body);
  if (spawner == nullptr) return false;
  const CVector3 drop = DropPoint(*spawner);
  float aboutX = 0.0f, aboutY = 0.0f, heading = 0.0f;
  GetEulerDirectionFromTrigger(spawner, aboutX, aboutY, heading);
  body->Reset();
  body->Yaw(heading);
  body->SetPosition(drop);
  // Must follow the move, because the rig is placed at the matrix the soldier has at this moment.
  // No step is given, so none is queued.
  rig = PassengerSteps::RigWhereHeStands(soldier);
  if (rig == nullptr) return false;
  PassengerSteps::WriteRequest(soldier, kRegistryKey, kJumped);
  body->TriggerScriptEvent(CSoldierObject::kDeployParachuteEvent, nullptr);
  return true;
}

// A state added to this tactic's sequence must be listed here too, or it is refused.
bool PlanelessAirDropTactic::RunsState(uint32_t state) const {
  switch (state) {
    case kJumped:
    case kFalling:
    case kCanopy:
    case kLanding:
    case kScriptedHold:
    case kLanded:
      return true;
    default:
      return false;
  }
}

void PlanelessAirDropTactic::StandLanded(SoldierAI* soldier) {
  // The result is not looked at: the weapon is shown even when no rig could be placed.
  PassengerSteps::RigWhereHeStands(soldier, kLandedStep);
  PassengerSteps::HideWeapon(soldier, false);
}

}  // namespace AI::Creative
