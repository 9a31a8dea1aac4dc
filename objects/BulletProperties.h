#pragma once
// The definitions of bullet types, one per "ProjectileBulletType" or
// "ThrownBulletType" record of the level stream, shared by every bullet of the type.
// The bullet factory owns the arrays; the two record handlers fill them in stream
// order, never past the count the stream announced. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/GameTicks.h"
#include "core/ResourceManager.h"

namespace ZQGL {
class TAR;
}

struct ProjectileBulletProperties {
  uint32_t id = 0;
  uint32_t secondWord = 0;
  float damage = 100.0f;
  float tracerScale = 1.0f;   // 0: never drawn
  float tracerDelay = 0.0f;   // frames
  float life = 3.0f * kTicksPerSecond;  // frames (the record gives seconds)
  float playerTracerLead = 2.0f;  // frames
  float attenuation = 0.0f;
  float minAttenuationDistance = 0.0f;
  ZQGL::TAR* tracerTexture = nullptr;  // owned; null: the level's tracer texture

  ProjectileBulletProperties() = default;
  ~ProjectileBulletProperties();
  ProjectileBulletProperties(const ProjectileBulletProperties&) = delete;
  ProjectileBulletProperties& operator=(const ProjectileBulletProperties&) = delete;
};

struct ThrownBulletProperties {
  enum Flags : uint8_t {
    kFlag02 = 0x02,
    kFreeTrailVelocity = 0x04,
    kTrailAttached = 0x08,
    kTumbling = 0x10,
    kGravity = 0x20,
    kExplodeOnImpact = 0x40,
    kTimed = 0x80,
  };

  uint32_t id = 0;
  float scale = 1.0f;
  int32_t mesh = 0;    // static-object type of the visible body; 0: none
  uint32_t trail = 0;  // particle system of the trail; 0: none
  uint32_t light = 0;
  uint32_t reserved[9] = {};
  float minSpeed = 0.0f;    // units per second at strength 0
  float maxSpeed = 100.0f;  // units per second at strength 1
  float friction = 0.45f;
  float restitution = 0.5f;
  float damage = 100.0f;
  float impactDamage = 0.0f;
  float blastRadius = 5.0f;
  float fullDamageRadius = 2.5f;
  float fuse = 3.0f * kTicksPerSecond;  // frames (the record gives seconds)
  uint32_t explosionMeshActor = 0;
  uint8_t flags = kTrailAttached | kTumbling | kGravity | kTimed;
};

namespace ResourceManager {

namespace RM = Vantor::ResourceManager;

class ProjectileBulletHandler : public RM::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  void Notify(const RM::Id& type, const RM::NotifyParams& params) override;
  bool BeginResource(const RM::Id& type, int resource) override;
  void ProcessField(const RM::Id& type, int resource, const RM::Field& field) override;

 private:
  ProjectileBulletProperties* m_current = nullptr;
};

class ThrownBulletHandler : public RM::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  void Notify(const RM::Id& type, const RM::NotifyParams& params) override;
  bool BeginResource(const RM::Id& type, int resource) override;
  void ProcessField(const RM::Id& type, int resource, const RM::Field& field) override;

 private:
  ThrownBulletProperties* m_current = nullptr;
};

}  // namespace ResourceManager
