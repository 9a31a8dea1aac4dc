#pragma once
// AI danger spots: a point with a radius that soldiers keep away from for a time (a
// grenade lying live). Init registers the spot with the hot-spot list; the level's
// AI update counts its time down and destroys it when the time has run out (its weak
// pointers then read null). Level end destroys those left. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "scene/ISubject.h"

class SceneNode;

class HotSpotPoint : public ISubject {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  HotSpotPoint() = default;
  // Registers the spot: at the position, of the radius, of the kind (a name CRC),
  // lasting the time in seconds, owned by the node, with a value and whether the
  // position was snapped to the path network.
  void Init(const CVector3& position, float radius, uint32_t kind, float seconds, SceneNode* owner, uint32_t value,
            bool onPathNetwork);
  void Destroy() override;

  CVector3 m_position{0.0f, 0.0f, 0.0f};
  float m_radius = 0.0f;
  uint32_t m_kind = 0;
  float m_timeLeft = 0.0f;  // seconds
  const SceneNode* m_owner = nullptr;
  uint32_t m_value = 0;
  bool m_onPathNetwork = false;

 private:
  friend class HotSpotList;
  HotSpotPoint* m_next = nullptr;
  bool m_registered = false;
};

// The registered spots.
class HotSpotList {
 public:
  // Counts each spot's time down by dt frames; destroys those whose time has run out.
  static void Update(float dt);
  // Destroys every spot.
  static void Clear();
  static int GetCount();
  static HotSpotPoint* GetFirst() { return s_first; }
  static HotSpotPoint* GetNext(const HotSpotPoint& spot) { return spot.m_next; }

 private:
  friend class HotSpotPoint;
  static void Register(HotSpotPoint& spot);
  static void Unregister(HotSpotPoint& spot);
  static HotSpotPoint* s_first;
};
