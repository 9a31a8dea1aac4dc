#pragma once
// An agent's view of the danger spots (objects/HotSpotManager.h): the most pressing
// spot around a position, and the one it found last, held by a weak reference that
// reads null once the manager has destroyed the spot. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "objects/HotSpotPoint.h"
#include "scene/ISubject.h"

class HotSpotController {
 public:
  // Spots whose centre lies this far or farther (squared) are never chosen.
  static constexpr float kFarthestSquared = 9999.0f;

  virtual ~HotSpotController() = default;
  // The registered spot of the type (0: any type) nearest the position among those
  // whose radius covers it and whose centre lies nearer than kFarthestSquared; on a
  // tie the one registered first. It also becomes the last computed spot. Null for
  // none. A margin widens every radius by that much (metres), so that a caller also
  // finds the spots it stands just outside of.
  HotSpotPoint* ComputeBestHotSpot(const CVector3& position, uint32_t type, float margin = 0.0f);
  HotSpotPoint* GetLastComputedHotSpot() const { return m_lastComputed.Get(); }

 private:
  WeakPtr<HotSpotPoint, SUBJECT_EVENT_DESTROYED> m_lastComputed;
};
