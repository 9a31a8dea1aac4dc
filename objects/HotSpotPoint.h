#pragma once
// A danger spot soldiers should react to: a live grenade lying on the ground or a
// demolition charge counting down. Its creator makes it with a centre, a radius, a
// type and a life in seconds; Init registers it with the hot-spot manager
// (objects/HotSpotManager.h), which counts the life down every AI frame and destroys
// the spot when it has run out. It is a subject: weak references to it read null once
// it is destroyed. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

class HotSpotPoint : public ISubject {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The creators' kinds.
  static constexpr uint32_t kGrenade = NameCrc("Grenade");
  static constexpr uint32_t kDemoCharge = NameCrc("DemoCharge");

  HotSpotPoint() = default;
  // Gives back the spot's rig, leaves the manager when still registered and tells the
  // observers.
  ~HotSpotPoint() override;
  // Stores the values and, for a rig kind other than 0, places an interaction rig of
  // that kind at the position (flags 2, unturned); then registers the spot. False when
  // the manager is full (or not set up): the spot is not registered and its creator
  // destroys it.
  bool Init(const CVector3& position, float radius, uint32_t type, float lifeTime, SceneNode* source,
            uint32_t rigKind, bool reactionFlag);
  // Counts the life down by dt frames.
  void Update(float dt);
  void Destroy() override { delete this; }

  const CVector3& GetPosition() const { return m_position; }
  // The creator moves its spot with it (a grenade still rolling).
  void SetPosition(const CVector3& position) { m_position = position; }
  float GetRadius() const { return m_radius; }
  uint32_t GetType() const { return m_type; }
  // Seconds left.
  float GetLifeTime() const { return m_lifeTime; }
  SceneNode* GetSource() const { return m_source.Get(); }
  bool IsInitialised() const { return m_initialised; }
  // Set by a grenade lying still on the path network, which a soldier can walk to.
  bool GetReactionFlag() const { return m_reactionFlag; }
  AI::RuntimeRig::IRigInstance* GetRig() const { return m_rig; }

 private:
  friend class HotSpotManager;
  CVector3 m_position{0.0f, 0.0f, 0.0f};
  float m_radius = 0.0f;  // metres
  uint32_t m_type = 0;
  float m_lifeTime = 0.0f;  // seconds
  WeakPtr<SceneNode, 8> m_source;
  bool m_initialised = false;
  bool m_reactionFlag = false;
  AI::RuntimeRig::IRigInstance* m_rig = nullptr;  // owned
  bool m_registered = false;                      // written by the manager
};
