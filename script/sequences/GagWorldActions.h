#pragma once
// Sequence actions that make things in the world at their actor
// (script/sequences/CScriptedGag.h): an explosion, an animated light (and its removal), the
// binding of the actor's mesh actor, and a burst of thrown objects. Lights and thrown
// objects are registered with the actor under the action's handle id, so that a later
// action finds them and the sequence completes only once they have gone. Each action
// reads its record once, when the trigger table makes it. Main thread only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"
#include "objects/CExplosion.h"
#include "script/sequences/CScriptedGag.h"
#include "script/triggers/LogicTriggerFields.h"

class TriggerObject;

namespace GagWorldActionField {
constexpr uint32_t kBlastRadius = ResourceField::kRadius;  // float
constexpr uint32_t kDamage = ResourceField::kDamage;  // float
constexpr uint32_t kAnimLight = 0x96184BCB;        // text: the light definition's name
constexpr uint32_t kBone = NameCrc("AttachPoint");             // integer: attach point of the actor's node; 0 none
constexpr uint32_t kHandle = 0x962C25EF;           // "Handle": text, its CRC-32 names the effect
constexpr uint32_t kMeshActor = 0x2B6E9740;        // "MeshActor": text, the definition's name
constexpr uint32_t kObjectType = LogicTriggerField::kEmitterObject;       // id: static object type
constexpr uint32_t kRandomOrientation = LogicTriggerField::kEmitterRandomOrientation;
constexpr uint32_t kCount = LogicTriggerField::kEmitterCount;            // integer
constexpr uint32_t kConeAngle = LogicTriggerField::kEmitterConeDegrees;        // float, degrees
constexpr uint32_t kSpeed = LogicTriggerField::kEmitterSpeed;            // float, units a second
constexpr uint32_t kSpeedVariation = LogicTriggerField::kEmitterSpeedVariation;   // float
constexpr uint32_t kSpinSpeed = LogicTriggerField::kEmitterSpinDegrees;        // float, degrees a second
constexpr uint32_t kSpinVariation = LogicTriggerField::kEmitterSpinVariation;    // float
}  // namespace GagWorldActionField

class ActionExplosion : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x405F8BDF;  // "Action_Explosion"
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionExplosion(float blastRadius, float damage);
  // The blast at the actor's position, each time the action runs.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;
  const CExplosion& GetExplosion() const { return m_explosion; }

 private:
  CExplosion m_explosion;
};

class ActionCreateAnimLight : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xFFF23241;  // "Action_CreateAnimLight"
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionCreateAnimLight(uint32_t definition, int32_t bone, uint32_t handle)
      : m_definition(definition), m_bone(bone), m_handle(handle) {}
  // A light of the definition on the actor's scene node (at the attach point when the
  // bone is not 0), or at the actor's matrix in the scene; registered under the
  // handle. A light that cannot be made is reported and the sequence goes on.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;
  uint32_t GetDefinition() const { return m_definition; }
  uint32_t GetHandle() const { return m_handle; }

 private:
  uint32_t m_definition;
  int32_t m_bone;
  uint32_t m_handle;
};

class ActionDestroyAnimLight : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x8CDD97CB;  // "Action_DestroyAnimLight"
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionDestroyAnimLight(uint32_t handle) : m_handle(handle) {}
  // The first light registered under the handle leaves the registry and is destroyed;
  // with none, a diagnostic.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  uint32_t m_handle;
};

class ActionCreateMeshActor : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xF8A0853E;  // "Action_CreateMeshActor"
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionCreateMeshActor(uint32_t definition) : m_definition(definition) {}
  // Binds the actor's mesh actor to the definition; nothing for another actor.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  uint32_t m_definition;
};

class ActionEmitMesh : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xF29C22D4;  // "Action_EmitMesh"
  // The delay, in frames, before a burst cut short by the object pool resumes.
  static constexpr float kPoolExhaustedDelay = 0.1f;

  struct Settings {
    uint32_t objectType = 0;
    uint32_t handle = 0;
    bool randomOrientation = false;
    int32_t count = 0;
    float coneDegrees = 0.0f;
    float speed = 0.0f;
    float speedVariation = 0.0f;
    float spinDegrees = 0.0f;
    float spinVariation = 0.0f;
  };

  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionEmitMesh(const Settings& settings) : m_settings(settings) {}
  // Throws count objects of the type from the actor, within the cone about its launch
  // direction; an empty pool ends the burst and resumes the sequence a moment later.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  Settings m_settings;
};
