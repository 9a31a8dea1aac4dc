#include "ai/tactics/LowResolutionAmbientICS.h"

#include <new>

namespace AI::Creative {
namespace {

alignas(LowResolutionAmbientICS) unsigned char s_storage[sizeof(LowResolutionAmbientICS)];
LowResolutionAmbientICS* s_instance = nullptr;

}  // namespace

LowResolutionAmbientICS* LowResolutionAmbientICS::GetInstance() {
  if (s_instance == nullptr) s_instance = new (s_storage) LowResolutionAmbientICS();
  return s_instance;
}

}  // namespace AI::Creative
