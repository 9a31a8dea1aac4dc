/*
 * Builds the single instance in static storage on first use, so it takes no heap memory and no
 * destructor runs at program exit.
 */
#include "ai/tactics/DistanceBasedLocomotionICSTactic.h"

#include <new>

namespace AI::Creative {
DistanceBasedLocomotionICSTactic* DistanceBasedLocomotionICSTactic::GetInstance() {
  alignas(DistanceBasedLocomotionICSTactic) static unsigned char storage[sizeof(DistanceBasedLocomotionICSTactic)];
  static DistanceBasedLocomotionICSTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) DistanceBasedLocomotionICSTactic();
  return instance;
}

}  // namespace AI::Creative
