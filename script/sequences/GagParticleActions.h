#pragma once
// Sequence actions that start and stop particle systems at their actor
// (script/sequences/CScriptedGag.h). A started system is registered with the actor under the
// action's handle id, so that a stop action finds it and the sequence completes only
// once it has gone. Main thread only.

#include <cstdint>

#include "script/sequences/CScriptedGag.h"
#include "script/sequences/GagWorldActions.h"

class TriggerObject;

namespace GagParticleActionField {
constexpr uint32_t kParticle = 0xAF52FDB7;  // "Particle": text, the definition's name
// The attach point and the handle are the world actions' fields.
constexpr uint32_t kBone = GagWorldActionField::kBone;
constexpr uint32_t kHandle = GagWorldActionField::kHandle;
}  // namespace GagParticleActionField

class ActionCreateParticle : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xB7B478D0;  // "Action_CreateParticle"
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionCreateParticle(uint32_t definition, int32_t bone, uint32_t handle)
      : m_definition(definition), m_bone(bone), m_handle(handle) {}
  // A system of the definition on the actor's scene node (at the attach point when the
  // bone is not 0), or at the actor's matrix in the scene; registered under the
  // handle. A system that cannot be made is reported and the sequence goes on.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;
  uint32_t GetDefinition() const { return m_definition; }
  uint32_t GetHandle() const { return m_handle; }

 private:
  uint32_t m_definition;
  int32_t m_bone;
  uint32_t m_handle;
};

class ActionStopParticle : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xDE027320;  // "Action_StopParticle"
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionStopParticle(uint32_t handle) : m_handle(handle) {}
  // The first system registered under the handle leaves the registry and ends at once;
  // with none, a diagnostic.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  uint32_t m_handle;
};
