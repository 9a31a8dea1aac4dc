#pragma once
// The looping effects smart-object statements start and later stop, kept under a key
// the statement names and the instance that started them, so that another statement
// of the same instance can find them: animated lights. Start-up reserves room, a level
// restart or shutdown empties the registry (the effects themselves belong to the scene
// and go with it). Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CAnimLight;

namespace SmartObject {

class Instance;

// A registry key: the key's CRC-32 and the owning instance, ordered by the CRC first.
struct SobKey {
  uint32_t crc = 0;
  const Instance* instance = nullptr;
  bool operator<(const SobKey& other) const {
    return crc != other.crc ? crc < other.crc : std::less<const Instance*>()(instance, other.instance);
  }
  bool operator==(const SobKey& other) const { return crc == other.crc && instance == other.instance; }
};

// A map over keys as a vector kept sorted.
template <typename Value>
using SobKeyMap = std::vector<std::pair<SobKey, Value>>;

class Registry {
 public:
  static constexpr size_t kAnimLightRoom = 50;

  static void InitClass();
  static void Reset();

  // The light stored for (key, instance); an empty entry is inserted when none is.
  static CAnimLight*& AnimLight(uint32_t key, const Instance& instance);
  static bool AnimLightExists(uint32_t key, const Instance& instance);
  // The light stored for (key, instance), its entry erased; null when there is none.
  static CAnimLight* GetAnimLightAndRemove(uint32_t key, const Instance& instance);
  static size_t GetAnimLightCount() { return s_animLights.size(); }

 private:
  static SobKeyMap<CAnimLight*> s_animLights;
};

}  // namespace SmartObject
