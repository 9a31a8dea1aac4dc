#pragma once
// The looping effects smart-object statements start and later stop, kept under a key
// the statement names and the instance that started them, so that another statement
// of the same instance can find them: particle systems, animated lights, billboards
// and sound handles. Start-up reserves room, a level restart or shutdown empties the registry
// (the effects themselves belong to the scene and go with it). Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class CAnimLight;
class CBillboard;
class IParticleSystem;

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
  static constexpr size_t kParticleRoom = 100;
  static constexpr size_t kAnimLightRoom = 50;
  static constexpr size_t kBillboardRoom = 100;
  static constexpr size_t kSoundRoom = 50;

  static void InitClass();
  static void Reset();
  // Drops every entry of an instance that goes, so that no later instance finds its
  // effects (they go with the scene).
  static void RemoveInstance(const Instance& instance);

  // For each kind: the value stored for (key, instance), an empty entry inserted when
  // there is none; whether one is stored; the stored value with its entry erased
  // (empty when there is none).
  static IParticleSystem*& Particle(uint32_t key, const Instance& instance);
  static bool ParticleExists(uint32_t key, const Instance& instance);
  static IParticleSystem* GetParticleAndRemove(uint32_t key, const Instance& instance);
  static size_t GetParticleCount() { return s_particles.size(); }

  static CAnimLight*& AnimLight(uint32_t key, const Instance& instance);
  static bool AnimLightExists(uint32_t key, const Instance& instance);
  static CAnimLight* GetAnimLightAndRemove(uint32_t key, const Instance& instance);
  static size_t GetAnimLightCount() { return s_animLights.size(); }

  static CBillboard*& Billboard(uint32_t key, const Instance& instance);
  static bool BillboardExists(uint32_t key, const Instance& instance);
  static CBillboard* GetBillboardAndRemove(uint32_t key, const Instance& instance);
  static size_t GetBillboardCount() { return s_billboards.size(); }

  static uint32_t& Sound(uint32_t key, const Instance& instance);
  static bool SoundExists(uint32_t key, const Instance& instance);
  static uint32_t GetSoundAndRemove(uint32_t key, const Instance& instance);
  static size_t GetSoundCount() { return s_sounds.size(); }

 private:
  static SobKeyMap<IParticleSystem*> s_particles;
  static SobKeyMap<CAnimLight*> s_animLights;
  static SobKeyMap<CBillboard*> s_billboards;
  static SobKeyMap<uint32_t> s_sounds;
};

}  // namespace SmartObject
