#pragma once
// The live animated lights the level's scripts have made from one light definition.

#include "core/CRC32.h"
#include "render/CAnimLight.h"
#include "render/CAnimLightManager.h"

namespace kestrel::test {

inline int LiveLightsOf(const char* definition) {
  const CAnimLightManager& manager = CAnimLightManager::GetSingleton();
  const uint32_t key = ZQ::CRC32::CalcString(definition);
  int count = 0;
  for (int i = 0; i < manager.GetLightCount(); ++i) {
    const CAnimLight* light = manager.GetLight(i);
    if (light->GetDef() != nullptr && light->GetDef()->identifier == key) ++count;
  }
  return count;
}

}  // namespace kestrel::test
