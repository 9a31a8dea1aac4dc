// Statement actions that start and stop the object's effects: particle systems, sounds,
// lights and billboards (kept under a key per instance, vehicles/SmartObjectRegistry.h), blasts,
// thrown debris, fades and material animations.
//
// Key rule: a key whose CRC-32 is 0 (empty) starts the effect without keeping it; a
// start with a key the instance already holds says so and starts nothing; a stop of a
// key not held (or 0) says so and stops nothing.

#include <array>

#include "audio/GameSoundEvents.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "effects/CBillboardManager.h"
#include "effects/CPSManager.h"
#include "game/IEvent.h"
#include "objects/CExplosion.h"
#include "render/CAnimLightManager.h"
#include "render/CStaticMesh.h"
#include "render/MaterialAnim.h"
#include "vehicles/SmartObjectActionFamilies.h"
#include "vehicles/SmartObjectArguments.h"
#include "vehicles/SmartObjectEmission.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectRegistry.h"

namespace SmartObject {
namespace {

void Report(const char* message) { PRINT_string(PRINT_CHANNEL_ALERT, message); }

// Hangs an effect's node on the instance at the attach point (its origin for 0).
void AttachAt(SceneNode& effect, Instance& instance, uint32_t attachPoint) {
  if (attachPoint != 0) {
    effect.Attach(instance, InheritFromParent::All, attachPoint);
  } else {
    effect.Attach(instance, InheritFromParent::All, CMatrix(true));
  }
}

// A system of the effect (by its base name) on the instance at the attach point; kept
// under the key only when it loops, since one that ends by itself needs no stop.
void StartParticles(Instance& instance, const Action::Arguments& arguments) {
  const uint32_t key = Argument::TextId(instance, arguments[1]);
  if (key != 0 && Registry::ParticleExists(key, instance)) {
    Report("Sobfuncs: ERROR - Attempting to add duplicate particle system!\n");
    return;
  }
  const uint32_t effect = propertydata::GetBaseNameCRC(Argument::Text(instance, arguments[0]));
  IParticleSystem* system = CPSManager::Create(effect, true);
  if (system == nullptr) return;
  AttachAt(*system, instance, Argument::TextId(instance, arguments[2]));
  if (key != 0 && system->IsEternal()) Registry::Particle(key, instance) = system;
}

void StopParticles(Instance& instance, const Action::Arguments& arguments) {
  const uint32_t key = Argument::TextId(instance, arguments[0]);
  IParticleSystem* system = key != 0 ? Registry::GetParticleAndRemove(key, instance) : nullptr;
  if (system == nullptr) {
    Report("Sobfuncs: ERROR - Attempting to remove non-existent particle system!\n");
    return;
  }
  system->DeActivate();
}

// The alias is a number (or an integer field); 0 plays nothing. The third argument
// changes nothing.
void StartSound(Instance& instance, const Action::Arguments& arguments) {
  const uint32_t alias = static_cast<uint32_t>(Argument::Int(instance, arguments[0]));
  if (alias == 0) return;
  const uint32_t key = Argument::TextId(instance, arguments[1]);
  if (key != 0 && Registry::SoundExists(key, instance)) {
    Report("Sobfuncs: ERROR - Attempting to add duplicate sound!\n");
    return;
  }
  SceneNodeSoundEmitter emitter;
  emitter.SetSceneNode(&instance);
  SoundAliasEvent sound(alias, emitter, 1.0f);
  const uint32_t handle = sound.SendEvent();
  if (key != 0) Registry::Sound(key, instance) = handle;
}

void StopSound(Instance& instance, const Action::Arguments& arguments) {
  const uint32_t key = Argument::TextId(instance, arguments[0]);
  if (key == 0 || !Registry::SoundExists(key, instance)) {
    Report("Sobfuncs: ERROR - Attempting to remove non-existent sound!\n");
    return;
  }
  SoundAliasEvent::EndEvent(Registry::GetSoundAndRemove(key, instance));
}

// A light of the level's definition named by the first argument, attached to the
// instance at the attach point (its origin without one).
void CreateAnimLight(Instance& instance, const Action::Arguments& arguments) {
  const uint32_t key = Argument::TextId(instance, arguments[1]);
  if (key != 0 && Registry::AnimLightExists(key, instance)) {
    Report("Sobfuncs: ERROR - Attempting to add duplicate anim light!\n");
    return;
  }
  CAnimLight* light =
      CAnimLightManager::GetSingleton().CreateAnimLight(Argument::TextId(instance, arguments[0]), CMatrix(true));
  if (light == nullptr) return;
  AttachAt(*light, instance, Argument::TextId(instance, arguments[2]));
  if (key != 0) Registry::AnimLight(key, instance) = light;
}

void DestroyAnimLight(Instance& instance, const Action::Arguments& arguments) {
  const uint32_t key = Argument::TextId(instance, arguments[0]);
  CAnimLight* light = key != 0 ? Registry::GetAnimLightAndRemove(key, instance) : nullptr;
  if (light == nullptr) {
    Report("Sobfuncs: ERROR - Attempting to remove non-existent anim light!\n");
    return;
  }
  CAnimLightManager::GetSingleton().DestroyAnimLight(*light);
}

// A billboard of the level's definition (by its base name) attached to the instance at
// the attach point (its origin without one).
void CreateBillboard(Instance& instance, const Action::Arguments& arguments) {
  const uint32_t key = Argument::TextId(instance, arguments[1]);
  if (key != 0 && Registry::BillboardExists(key, instance)) {
    Report("Sobfuncs: ERROR - Attempting to add duplicate billboard!\n");
    return;
  }
  const uint32_t id = propertydata::GetBaseNameCRC(Argument::Text(instance, arguments[0]));
  CBillboard* billboard = CBillboardManager::GetSingleton()->CreateBillboard(id, CMatrix(true));
  if (billboard == nullptr) return;
  if (IParticleSystem* system = billboard->GetSceneNode()) {
    AttachAt(*system, instance, Argument::TextId(instance, arguments[2]));
  }
  if (key != 0) Registry::Billboard(key, instance) = billboard;
}

void DestroyBillboard(Instance& instance, const Action::Arguments& arguments) {
  const uint32_t key = Argument::TextId(instance, arguments[0]);
  CBillboard* billboard = key != 0 ? Registry::GetBillboardAndRemove(key, instance) : nullptr;
  if (billboard == nullptr) {
    Report("Sobfuncs: ERROR - Attempting to remove non-existent billboard!\n");
    return;
  }
  CBillboardManager::GetSingleton()->DestroyBillboard(billboard);
}

// The blast of the type at the attach point (the instance's origin without one), with
// the instance as its source.
void CreateExplosion(Instance& instance, const Action::Arguments& arguments) {
  CVector3 position = instance.GetTMLocalToWorld().GetPos();
  CMatrix attach(true);
  if (arguments[1] != nullptr && instance.GetAttachPointMatrix(Argument::TextId(instance, arguments[1]), attach)) {
    position = instance.GetTMLocalToWorld().TransformPoint(attach.GetPos());
  }
  CExplosion explosion(Argument::Int(instance, arguments[0]), position);
  explosion.m_attacker = &instance;
  explosion.Activate();
}

// The emission's first eight arguments: mesh, random orientation, count, cone, speed
// and its variation, spin and its variation.
EmissionSettings EmissionArguments(const Instance& instance, const Action::Arguments& arguments) {
  EmissionSettings settings;
  settings.objectType = propertydata::GetBaseNameCRC(Argument::Text(instance, arguments[0]));
  settings.randomOrientation = Argument::Bool(instance, arguments[1]);
  settings.count = Argument::Int(instance, arguments[2]);
  settings.coneDegrees = Argument::Float(instance, arguments[3]);
  settings.speed = Argument::Float(instance, arguments[4]);
  settings.speedVariation = Argument::Float(instance, arguments[5]);
  settings.spinDegrees = Argument::Float(instance, arguments[6]);
  settings.spinVariation = Argument::Float(instance, arguments[7]);
  return settings;
}

void EmitMesh(Instance& instance, const Action::Arguments& arguments) {
  EmitMeshes(EmissionArguments(instance, arguments), instance.GetTMLocalToParent(), instance.GetName());
}

// The box (right, up, forward sizes) stands at the attach point's frame in the world.
void EmitMeshesInVolume(Instance& instance, const Action::Arguments& arguments) {
  EmissionSettings settings = EmissionArguments(instance, arguments);
  settings.inVolume = true;
  settings.box = CVector3(Argument::Float(instance, arguments[8]), Argument::Float(instance, arguments[9]),
                          Argument::Float(instance, arguments[10]));
  CMatrix attach(true);
  if (!instance.GetAttachPointMatrix(Argument::TextId(instance, arguments[11]), attach)) attach = CMatrix(true);
  CMatrix frame;
  frame.Multiply(attach, instance.GetTMLocalToWorld());
  EmitMeshes(settings, frame, instance.GetName());
}

// A fade over the time (seconds) when the second argument names a list field of the
// spawner's placed property; each non-zero id of that list then reaches the instance
// as an event at once. Nothing when the instance has no node that draws it.
template <void (Instance::*Fade)(float, float, Instance*, const propertydata::FlexPropList&)>
void FadeWithEvents(Instance& instance, const Action::Arguments& arguments) {
  if (!Argument::NamesField(instance, arguments[1])) return;
  (instance.*Fade)(Argument::Float(instance, arguments[0]), 0.0f, &instance, Argument::List(instance, arguments[1]));
}

// The material animations of the object's static mesh: playing, held, stepped a key.
void MaterialAnimationStart(Instance& instance, const Action::Arguments&) {
  CStaticMesh* mesh = instance.GetStaticMesh();
  if (mesh == nullptr) return;
  for (uint32_t i = 0; i < mesh->GetMaterialAnimStateCount(); ++i) mesh->GetMaterialAnimState(i).hold = false;
}

void MaterialAnimationStop(Instance& instance, const Action::Arguments&) {
  CStaticMesh* mesh = instance.GetStaticMesh();
  if (mesh == nullptr) return;
  for (uint32_t i = 0; i < mesh->GetMaterialAnimStateCount(); ++i) mesh->GetMaterialAnimState(i).hold = true;
}

void MaterialAnimationAdvanceFrame(Instance& instance, const Action::Arguments&) {
  CStaticMesh* mesh = instance.GetStaticMesh();
  if (mesh == nullptr) return;
  for (uint32_t i = 0; i < mesh->GetMaterialAnimStateCount(); ++i) mesh->StepMaterialAnimation(i);
}

}  // namespace

std::span<const Action> EffectActions() {
  static const std::array<Action, 16> s_actions = {{
      {ZQ::CRC32::CalcString("FadeOut"), 2, 2, &FadeWithEvents<&Instance::FadeOut>},
      {ZQ::CRC32::CalcString("FadeIn"), 2, 2, &FadeWithEvents<&Instance::FadeIn>},
      {ZQ::CRC32::CalcString("StartParticles"), 2, 3, &StartParticles},
      {ZQ::CRC32::CalcString("StopParticles"), 1, 1, &StopParticles},
      {ZQ::CRC32::CalcString("StartSound"), 2, 3, &StartSound},
      {ZQ::CRC32::CalcString("StopSound"), 1, 1, &StopSound},
      {ZQ::CRC32::CalcString("CreateAnimLight"), 2, 3, &CreateAnimLight},
      {ZQ::CRC32::CalcString("DestroyAnimLight"), 1, 1, &DestroyAnimLight},
      {ZQ::CRC32::CalcString("CreateBillboard"), 2, 3, &CreateBillboard},
      {ZQ::CRC32::CalcString("DestroyBillboard"), 1, 1, &DestroyBillboard},
      {ZQ::CRC32::CalcString("CreateExplosion"), 1, 2, &CreateExplosion},
      {ZQ::CRC32::CalcString("MaterialAnimation_Start"), 0, 0, &MaterialAnimationStart},
      {ZQ::CRC32::CalcString("MaterialAnimation_Stop"), 0, 0, &MaterialAnimationStop},
      {ZQ::CRC32::CalcString("MaterialAnimation_AdvanceFrame"), 0, 0, &MaterialAnimationAdvanceFrame},
      {ZQ::CRC32::CalcString("EmitMesh"), 0, 8, &EmitMesh},
      {ZQ::CRC32::CalcString("EmitMeshesInVolume"), 0, 12, &EmitMeshesInVolume},
  }};
  return s_actions;
}

}  // namespace SmartObject
