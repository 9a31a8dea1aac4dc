#pragma once
// A particle system volume (class "ParticleSystemVolume"): while switched on it keeps
// making mesh actors of one gag at random points of a sphere, an upright cylinder or a
// box about its placed object, at random intervals, never more than a set number of
// its actors alive at once. Level designers use it for scattered, repeating effects
// in an area (dust in a room). It draws nothing: it is a scene node to be stepped each
// frame and an event receiver to be switched. The actors run on their own; each
// counts against the volume from its making until it goes away. Not checkpointed.
// Main thread only.

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/EventReceivers.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"
#include "scriptobjects/BSObjectClassInfo.h"

class BSObject;
class TriggerObject;

namespace MeshActor {
class Instance;
}

class ParticleSystemVolume : public IEventReceiver, public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ParticleSystemVolume");
  // Property fields: intervals in seconds, the count limit, the gag the actors play and
  // the shape with its sizes (read again for every actor).
  static constexpr uint32_t kMinIntervalField = 0x5C038E93;
  static constexpr uint32_t kMaxIntervalField = 0x0DFA35CE;
  static constexpr uint32_t kMaxCountField = 0xA2278F58;
  static constexpr uint32_t kActorField = 0xF0728DF0;
  static constexpr uint32_t kShapeField = 0x055E59C6;
  // The shape's sizes are the placed area's fields: LogicTriggerField::kAreaRadius,
  // kAreaBottom (the cylinder's base) and kAreaTop (its height), and the box's half
  // sizes PlacedTriggerField::kAreaHalfX, kAreaHalfY and kAreaHalfZ along the placed
  // object's right, front and up.
  enum Shape : uint32_t { kSphere = 0, kCylinder = 1, kBox = 2 };
  // Besides the messages Activate and Deactivate, the events ScriptEvent::kArm and
  // ScriptEvent::kDisarm switch a volume on and off.

  // Start-up: registers the script class.
  static void InitClass();
  // The class's callback: makes the volume of a script object (message 0) or destroys
  // it (message 1). Always true.
  static bool Create(BSObject* object, uint32_t classKey, BSObjectCallbackMsg message, void* data);
  // The volume of a script object, or null.
  static ParticleSystemVolume* Of(BSObject* object);

  // A local point of the shape from the generator's values, drawn in the order the
  // shape gives (sizes taken as absolute values); x along the placed object's right,
  // y its front, z its up. `draw` gives values in [0, 1).
  template <typename Draw>
  static CVector3 PointIn(uint32_t shape, float a, float b, float c, float radius, float base, float height, Draw draw);
  // The generator all volumes share (the particle generator's form, its own state): a
  // value in [0, 1). Seeded from the game's random numbers on its first use after a
  // level's first volume is made, so a level run from one seed makes the same actors
  // and a level whose volumes never emit draws nothing from the game's numbers.
  static float rand_float();

  explicit ParticleSystemVolume(BSObject* object);
  ~ParticleSystemVolume() override;

  bool HandleEventOrMessage(IEvent& event) override;
  const char* GetStateName() const override { return m_active ? "ACTIVE" : "INACTIVE"; }
  BSObject* GetBSObject() const override { return m_object; }
  void Destroy() override {}
  void BeginUpdate(float dt) override;
  IEventReceiver* GetEventReceiver() override { return this; }
  const IEventReceiver* GetEventReceiver() const override { return this; }
  const char* GetName() const override;

  bool IsActive() const { return m_active; }
  float GetClock() const { return m_clock; }
  float GetLastEmission() const { return m_lastEmission; }
  float GetInterval() const { return m_interval; }
  // Live actors made by this volume.
  uint32_t GetActorCount() const { return static_cast<uint32_t>(m_actors.size()); }

 private:
  // Follows one actor; tells its volume when the actor goes away.
  class OwnedWeakPtr : public IBasicObserver {
   public:
    explicit OwnedWeakPtr(ParticleSystemVolume& owner) : m_owner(owner) {}
    void HandleEvent(ISubject* subject, ESubjectEvent event) override;

   private:
    ParticleSystemVolume& m_owner;
  };

  TriggerObject* GetTrigger() const;
  void CreateSystem();
  void DestroyPtr(OwnedWeakPtr* entry);

  BSObject* m_object;
  std::vector<OwnedWeakPtr*> m_actors;
  bool m_active = false;
  float m_clock = 0.0f;  // ticks
  float m_lastEmission = 0.0f;
  float m_interval = 0.0f;
  float m_minInterval = 0.0f;
  float m_maxInterval = 0.0f;
  uint32_t m_maxCount = 0;
  uint32_t m_actorId = 0;
  uint32_t m_shape = kSphere;

  static uint32_t s_randomState;
  static int s_liveVolumes;
  static bool s_seeded;
};

template <typename Draw>
CVector3 ParticleSystemVolume::PointIn(uint32_t shape, float a, float b, float c, float radius, float base,
                                       float height, Draw draw) {
  // A rounding below zero under the root counts as zero.
  auto root = [](float v) { return v > 0.0f ? std::sqrt(v) : 0.0f; };
  a = std::fabs(a), b = std::fabs(b), c = std::fabs(c);
  radius = std::fabs(radius), base = std::fabs(base), height = std::fabs(height);
  CVector3 p(0.0f, 0.0f, 0.0f);
  switch (shape) {
    case kBox:
      p.z = c * (2.0f * draw() - 1.0f);
      p.y = b * (2.0f * draw() - 1.0f);
      p.x = a * (2.0f * draw() - 1.0f);
      break;
    case kSphere: {
      const float first = radius * (2.0f * draw() - 1.0f);
      const float second = root(radius * radius - first * first) * (2.0f * draw() - 1.0f);
      const float third = root(radius * radius - first * first - second * second) * (2.0f * draw() - 1.0f);
      p = CVector3(first, third, second);
      break;
    }
    case kCylinder:
      p.y = base + height * draw();
      p.x = radius * (2.0f * draw() - 1.0f);
      p.z = root(radius * radius - p.x * p.x) * (2.0f * draw() - 1.0f);
      break;
    default: break;
  }
  return p;
}
