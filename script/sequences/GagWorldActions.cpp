/*
 * Carries out sequence actions that put effects and objects into the world at an actor. Each
 * Create turns a trigger record into plain values once, and StartGagAction then uses them on every
 * run with whichever actor it is given. The actor's registry links the actions: what one registers
 * under a handle id, another can look up and remove. Most leave carryOn alone, so the sequence
 * moves straight on; the burst of thrown objects clears it when it cannot get an object and asks
 * the actor to resume later.
 */
#include "script/sequences/GagWorldActions.h"

#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownObject.h"
#include "objects/MeshActorManager.h"
#include "objects/StaticObjectFactory.h"
#include "render/CAnimLightManager.h"
#include "scene/CScene.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/TriggerObject.h"

namespace {

using namespace GagWorldActionField;

using kestrel::core::kDegreesToRadians;
using kestrel::core::kTwoPi;

// The handle id: the CRC-32 of the "Handle" text (0 for none).
uint32_t WorldHandleOf(const FlexProp& record) {
  // Creating and destroying actions both get their id here, so equal text in two records gives the
  // same id. A missing text is hashed as an empty one, which keeps a null pointer away from
  // CalcString.
  const char* handle = record.GetString(GagWorldActionField::kHandle);
  return ZQ::CRC32::CalcString(handle != nullptr ? handle : "");
}

// A unit vector along v; a zero vector stays zero.
CVector3 Unit(const CVector3& v) {
  // The test avoids a division by zero. For (0, 3, 4) the length is 5 and the result is (0, 0.6,
  // 0.8).
  const float length = v.Length();
  return length > 0.0f ? v * (1.0f / length) : v;
}

// An effect on the actor's scene node (at its attach point when the bone is not 0, at
// the node itself otherwise); without a node, at the actor's matrix in the scene.
void PlaceAtActor(SceneNode& effect, IGagActor& actor, int32_t bone) {
  // An attached effect moves with the actor's node. The fallback below copies the actor's matrix
  // once, so that effect stays where it was placed even if the actor moves later.
  if (SceneNode* node = actor.GetSceneNode()) {
    if (bone != 0) {
      effect.Attach(*node, InheritFromParent::All, static_cast<unsigned int>(bone));
    } else {
      effect.Attach(*node, InheritFromParent::All, CMatrix(true));
    }
    return;
  }
  // Initialised because an actor may leave the matrix untouched, as GagTrigger does without a
  // trigger object.
  CMatrix matrix(true);
  actor.GetMatrix(matrix);
  effect.SetTMLocalToWorld(matrix);
}

}  // namespace

// ---- Explosion -------------------------------------------------------------------------

ActionExplosion::ActionExplosion(float blastRadius, float damage) {
  // Radius and damage are fixed here for the life of the action; only the position is set anew on
  // each run.
  m_explosion.m_blastRadius = blastRadius;
  m_explosion.m_damage = damage;
}

CScriptedGagAction* ActionExplosion::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionExplosion(property.GetFloat(kBlastRadius), property.GetFloat(kDamage));
}

void ActionExplosion::StartGagAction(IGagActor& actor, bool&) {
  CVector3 position(0.0f, 0.0f, 0.0f);
  actor.GetPosition(position);
  m_explosion.m_position = position;
  m_explosion.Activate();
}

// ---- Animated lights ----------------------------------------------------------------------

CScriptedGagAction* ActionCreateAnimLight::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  return new ActionCreateAnimLight(propertydata::GetBaseNameCRC(property.GetString(kAnimLight)), property.GetInt(GagWorldActionField::kBone),
                                   WorldHandleOf(property));
}

void ActionCreateAnimLight::StartGagAction(IGagActor& actor, bool&) {
  CAnimLight* light = CAnimLightManager::GetSingleton().CreateAnimLight(m_definition, CMatrix(true));
  if (light == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "ActionCreateAnimLight: Could not create anim light %d", static_cast<int>(m_definition));
    return;
  }
  // Placing and registering come after the null check, so the registry never receives a light that
  // could not be made. The registered handle is what ActionDestroyAnimLight searches for.
  PlaceAtActor(*light, actor, m_bone);
  actor.RegisterAnimLight(m_handle, *light);
}

CScriptedGagAction* ActionDestroyAnimLight::Create(TriggerObject& record) {
  return new ActionDestroyAnimLight(WorldHandleOf(record.GetProperty()));
}

void ActionDestroyAnimLight::StartGagAction(IGagActor& actor, bool&) {
  RegistryInstance* entry = actor.FindRegistered(RegistryInstance::kAnimLight, m_handle);
  if (entry == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ScriptedGagActions: ERROR - Attempting to remove non-existent anim light\n");
    return;
  }
  // The pointer is taken out first because the entry should not be used once it is removed. The
  // entry goes before the light is destroyed, so the registry does not refer to a dead light.
  CAnimLight* light = entry->GetAnimLight();
  actor.RemoveRegistered(*entry);
  if (light != nullptr) CAnimLightManager::GetSingleton().DestroyAnimLight(*light);
}

// ---- Mesh actor ---------------------------------------------------------------------------

CScriptedGagAction* ActionCreateMeshActor::Create(TriggerObject& record) {
  return new ActionCreateMeshActor(propertydata::GetBaseNameCRC(record.GetProperty().GetString(kMeshActor)));
}

void ActionCreateMeshActor::StartGagAction(IGagActor& actor, bool&) {
  if (MeshActor::Instance* meshActor = actor.GetMeshActor()) meshActor->Link(m_definition);
}

// ---- Thrown objects ---------------------------------------------------------------------

CScriptedGagAction* ActionEmitMesh::Create(TriggerObject& record) {
  const FlexProp& property = record.GetProperty();
  // Cone and spin stay in degrees, as in the record, and are converted to radians where they are
  // used.
  Settings settings;
  settings.objectType = property.GetEnum(kObjectType);
  settings.handle = WorldHandleOf(property);
  settings.randomOrientation = property.GetBool(kRandomOrientation);
  settings.count = property.GetInt(kCount);
  settings.coneDegrees = property.GetFloat(kConeAngle);
  settings.speed = property.GetFloat(kSpeed);
  settings.speedVariation = property.GetFloat(kSpeedVariation);
  settings.spinDegrees = property.GetFloat(kSpinSpeed);
  settings.spinVariation = property.GetFloat(kSpinVariation);
  return new ActionEmitMesh(settings);
}

namespace {

// The object's matrix at the position: upright, or turned by two random angles.
CMatrix EmittedMatrix(bool randomOrientation, const CVector3& position) {
  // The rotations are applied while the matrix is still at the origin and the position is set
  // last, so turning the object does not shift it away from the actor.
  CMatrix matrix(true);
  if (randomOrientation) {
    const float a = MathFunRandomReal(-kTwoPi, kTwoPi);
    const float b = MathFunRandomReal(-kTwoPi, kTwoPi);
    CMatrix about;
    about.BuildRotX(-a);
    matrix.Multiply(matrix, about);
    about.BuildRotZ(-b);
    matrix.Multiply(matrix, about);
  }
  matrix.SetPos(position);
  return matrix;
}

// The launch direction turned off D by up to the cone about T, then about D.
CVector3 LaunchDirection(const CVector3& launch, const CVector3& tilt, float coneDegrees) {
  // The first turn tilts the launch direction by a random angle, the second swings the result
  // around the original direction. With a cone of 10 degrees and a draw of 4, the object leaves
  // somewhere on a ring 4 degrees off the launch direction. The value is thus a half-angle, and 0
  // gives the launch direction itself. Because the tilt angle is drawn evenly, directions bunch
  // towards the middle of the cone.
  CMatrix turn;
  turn.BuildRot(tilt, MathFunRandomReal(-coneDegrees, coneDegrees) * kDegreesToRadians);
  CVector3 direction = turn.TransformVector(launch);
  turn.BuildRot(launch, MathFunRandomReal(0.0f, kTwoPi));
  return turn.TransformVector(direction);
}

}  // namespace

void ActionEmitMesh::StartGagAction(IGagActor& actor, bool& carryOn) {
  const Settings& s = m_settings;
  CMatrix actorMatrix(true);
  actor.GetMatrix(actorMatrix);
  // An actor with a scene node throws along its up axis, one without along its front axis; the
  // tilt axis is chosen to go with each.
  const bool onNode = actor.GetSceneNode() != nullptr;
  const CVector3 launch = Unit(onNode ? actorMatrix.GetUp() : actorMatrix.GetFront());
  const CVector3 tilt = Unit(onNode ? CVector3(0.0f, 0.0f, 1.0f) : actorMatrix.GetUp());
  // A count of zero or less throws nothing and lets the sequence go on.
  for (int32_t i = 0; i < s.count; ++i) {
    CStaticObject* object = StaticObjectFactory::AllocateStaticObject(s.objectType, 2, -1, nullptr, nullptr, -1);
    CThrownObject* thrown = object != nullptr ? object->AsThrownObject() : nullptr;
    // Reached when no object is available and also when the type is not a thrown object; in the
    // second case the object is handed back so that it does not leak. Objects thrown earlier in
    // the loop stay in the world and registered, and the action keeps no record of how far it got.
    // The delay is not zero, so a GagTrigger arms its timer instead of resuming the sequence from
    // inside this call.
    if (thrown == nullptr) {
      if (object != nullptr) StaticObjectFactory::DeallocateStaticObject(object);
      carryOn = false;
      actor.NextActionDelayed(kPoolExhaustedDelay);
      return;
    }
    thrown->Init();
    CScene::g_scene.Add(*thrown, nullptr);
    // Has to be set before the spin axis is read from this matrix further down.
    thrown->SetTMLocalToWorld(EmittedMatrix(s.randomOrientation, actorMatrix.GetPos()));
    thrown->SetupHavokBody();
    const CVector3 direction = LaunchDirection(launch, tilt, s.coneDegrees);
    // Speed 10 with variation 2 gives each object its own speed between 8 and 12. A variation
    // larger than the speed can turn the result negative, which throws the object backwards.
    const CVector3 linear = direction * (s.speed + MathFunRandomReal(-s.speedVariation, s.speedVariation));
    CVector3 angular(0.0f, 0.0f, 0.0f);
    // A spin of 0 switches rotation off altogether, even when a variation is set. Otherwise the
    // object turns about its own up or right axis, picked with about equal chance; 90 with
    // variation 30 gives 60 to 120 degrees a second, about 1.05 to 2.09 radians.
    if (s.spinDegrees != 0.0f) {
      const CMatrix& placed = thrown->GetTMLocalToWorld();
      const CVector3 axis = MathFunRandomI64(0, 99) < 50 ? placed.GetUp() : placed.GetRight();
      angular = axis * ((s.spinDegrees + MathFunRandomReal(-s.spinVariation, s.spinVariation)) * kDegreesToRadians);
    }
    thrown->AddHavokImpulse(linear, angular);
    // Objects a sequence throws fade out at the end of their life.
    thrown->m_flags = static_cast<uint8_t>(thrown->m_flags | CThrownObject::kFadeOut);
    // All objects of a burst share one handle id, so the registry can hold several entries under
    // it.
    actor.RegisterStaticObject(s.handle, *thrown);
  }
}
