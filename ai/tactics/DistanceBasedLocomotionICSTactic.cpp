#include "ai/tactics/DistanceBasedLocomotionICSTactic.h"

#include <new>

namespace AI::Creative {
namespace {

alignas(DistanceBasedLocomotionICSTactic) unsigned char s_storage[sizeof(DistanceBasedLocomotionICSTactic)];
DistanceBasedLocomotionICSTactic* s_instance = nullptr;

}  // namespace

DistanceBasedLocomotionICSTactic* DistanceBasedLocomotionICSTactic::GetInstance() {
  if (s_instance == nullptr) s_instance = new (s_storage) DistanceBasedLocomotionICSTactic();
  return s_instance;
}

}  // namespace AI::Creative
