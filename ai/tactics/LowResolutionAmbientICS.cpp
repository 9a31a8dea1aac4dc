/*
 * Builds the one shared tactic object in static storage on the first call and hands the same
 * pointer to later callers.
 */
#include "ai/tactics/LowResolutionAmbientICS.h"

#include <new>

namespace AI::Creative {
LowResolutionAmbientICS* LowResolutionAmbientICS::GetInstance() {
  alignas(LowResolutionAmbientICS) static unsigned char storage[sizeof(LowResolutionAmbientICS)];
  static LowResolutionAmbientICS* instance = nullptr;
  if (instance == nullptr) instance = new (storage) LowResolutionAmbientICS();
  return instance;
}

}  // namespace AI::Creative
