#include "vehicles/SmartObjectRegistry.h"

#include <algorithm>

namespace SmartObject {
namespace {

template <typename Value>
typename SobKeyMap<Value>::iterator Find(SobKeyMap<Value>& map, const SobKey& key) {
  return std::lower_bound(map.begin(), map.end(), key,
                          [](const std::pair<SobKey, Value>& entry, const SobKey& k) { return entry.first < k; });
}

}  // namespace

SobKeyMap<CAnimLight*> Registry::s_animLights;

void Registry::InitClass() { s_animLights.reserve(kAnimLightRoom); }

void Registry::Reset() { s_animLights.clear(); }

CAnimLight*& Registry::AnimLight(uint32_t key, const Instance& instance) {
  const SobKey sobKey{key, &instance};
  auto found = Find(s_animLights, sobKey);
  if (found == s_animLights.end() || !(found->first == sobKey)) {
    found = s_animLights.insert(found, {sobKey, nullptr});
  }
  return found->second;
}

bool Registry::AnimLightExists(uint32_t key, const Instance& instance) {
  const SobKey sobKey{key, &instance};
  const auto found = Find(s_animLights, sobKey);
  return found != s_animLights.end() && found->first == sobKey;
}

CAnimLight* Registry::GetAnimLightAndRemove(uint32_t key, const Instance& instance) {
  const SobKey sobKey{key, &instance};
  const auto found = Find(s_animLights, sobKey);
  if (found == s_animLights.end() || !(found->first == sobKey)) return nullptr;
  CAnimLight* light = found->second;
  s_animLights.erase(found);
  return light;
}

}  // namespace SmartObject
