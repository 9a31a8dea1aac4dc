#pragma once
// The registered danger spots (objects/HotSpotPoint.h), in the order of registration,
// owned by the manager from registration until their life runs out or the level
// resets or ends. At most kCapacity are registered at once: a spot past them is
// refused. The global AI drives the manager's life cycle and its per-frame update;
// agents search it through their hot-spot controllers (ai/agent/HotSpotController.h). Main
// thread only.

#include <cstdint>

class HotSpotPoint;

class HotSpotManager {
 public:
  static constexpr int kCapacity = 128;

  // The one manager: empty, with no room for spots until InitClass.
  static HotSpotManager* Instance();
  // Makes room for kCapacity spots (kept between levels).
  void InitClass();
  void Init() {}
  // Counts each spot's life down by dt frames, in order; a spot whose life is then at
  // or below 0 is unregistered and destroyed. Every spot is updated once a pass, also
  // when an earlier one expired in it.
  void Update(float dt);
  // Unregister and destroy every spot.
  void Reset();
  void Shutdown() { Reset(); }
  // Adds the spot at the end; false (with a message) when the manager is full.
  bool Register(HotSpotPoint& point);
  // Removes the first entry of the spot, the later ones moving down a place; nothing
  // when it is not registered. The spot is not destroyed.
  void UnRegister(HotSpotPoint* point);

  int GetCount() const { return m_count; }
  // The spot at the index of registration order; null past the count.
  HotSpotPoint* GetPoint(int index) const { return index >= 0 && index < m_count ? m_points[index] : nullptr; }

 private:
  HotSpotPoint* m_points[kCapacity] = {};
  int m_count = 0;
  int m_capacity = 0;  // kCapacity once InitClass has run
};
