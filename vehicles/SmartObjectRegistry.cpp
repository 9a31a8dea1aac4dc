/*
 * Four sorted vectors, one per kind of effect, sit behind the public calls, which all go through
 * the same few templates. Find does a binary search that Entry, Exists and TakeOut build on;
 * RemoveAll scans the whole vector instead, because keys sort by CRC first and one instance's
 * entries lie scattered. The vectors are static, so every caller shares them. Removing an entry
 * drops the stored pointer or handle and does nothing to the effect itself.
 */
#include "vehicles/SmartObjectRegistry.h"

#include <algorithm>

namespace SmartObject {
namespace {

// Gives the first entry not less than the key, which need not be a match, so callers test for the
// end and for equality. For one instance with CRCs 10, 20 and 30, looking up 25 lands on 30, which
// is also where 25 belongs.
template <typename Value>
typename SobKeyMap<Value>::iterator Find(SobKeyMap<Value>& map, const SobKey& key) {
  return std::lower_bound(map.begin(), map.end(), key,
                          [](const std::pair<SobKey, Value>& entry, const SobKey& k) { return entry.first < k; });
}

template <typename Value>
Value& Entry(SobKeyMap<Value>& map, uint32_t key, const Instance& instance) {
  const SobKey sobKey{key, &instance};
  auto found = Find(map, sobKey);
  // Inserting at the position found keeps the vector sorted, as later searches require. It may
  // also move the storage, so a reference returned earlier from the same map must not be used
  // afterwards.
  if (found == map.end() || !(found->first == sobKey)) found = map.insert(found, {sobKey, Value{}});
  return found->second;
}

template <typename Value>
bool Exists(SobKeyMap<Value>& map, uint32_t key, const Instance& instance) {
  const SobKey sobKey{key, &instance};
  const auto found = Find(map, sobKey);
  return found != map.end() && found->first == sobKey;
}

template <typename Value>
Value TakeOut(SobKeyMap<Value>& map, uint32_t key, const Instance& instance) {
  const SobKey sobKey{key, &instance};
  const auto found = Find(map, sobKey);
  if (found == map.end() || !(found->first == sobKey)) return Value{};
  // Copied first, because the erase shifts later entries down over this slot.
  const Value value = found->second;
  map.erase(found);
  return value;
}

template <typename Value>
void RemoveAll(SobKeyMap<Value>& map, const Instance& instance) {
  // Erasing keeps the order of the remaining entries, so no new sort is needed.
  std::erase_if(map, [&instance](const std::pair<SobKey, Value>& entry) { return entry.first.instance == &instance; });
}

}  // namespace

SobKeyMap<IParticleSystem*> Registry::s_particles;
SobKeyMap<CAnimLight*> Registry::s_animLights;
SobKeyMap<CBillboard*> Registry::s_billboards;
SobKeyMap<uint32_t> Registry::s_sounds;

void Registry::InitClass() {
  s_particles.reserve(kParticleRoom);
  s_animLights.reserve(kAnimLightRoom);
  s_billboards.reserve(kBillboardRoom);
  s_sounds.reserve(kSoundRoom);
}

void Registry::Reset() {
  // Clearing a vector keeps its capacity, so the room reserved by InitClass remains for later
  // entries.
  s_particles.clear();
  s_animLights.clear();
  s_billboards.clear();
  s_sounds.clear();
}

void Registry::RemoveInstance(const Instance& instance) {
  RemoveAll(s_particles, instance);
  RemoveAll(s_animLights, instance);
  RemoveAll(s_billboards, instance);
  RemoveAll(s_sounds, instance);
}

// Even a mere read through this inserts a null entry when there is none, and ParticleExists then
// returns true.
IParticleSystem*& Registry::Particle(uint32_t key, const Instance& instance) { return Entry(s_particles, key, instance); }
bool Registry::ParticleExists(uint32_t key, const Instance& instance) { return Exists(s_particles, key, instance); }
IParticleSystem* Registry::GetParticleAndRemove(uint32_t key, const Instance& instance) {
  return TakeOut(s_particles, key, instance);
}

CAnimLight*& Registry::AnimLight(uint32_t key, const Instance& instance) { return Entry(s_animLights, key, instance); }
bool Registry::AnimLightExists(uint32_t key, const Instance& instance) { return Exists(s_animLights, key, instance); }
CAnimLight* Registry::GetAnimLightAndRemove(uint32_t key, const Instance& instance) {
  return TakeOut(s_animLights, key, instance);
}

CBillboard*& Registry::Billboard(uint32_t key, const Instance& instance) { return Entry(s_billboards, key, instance); }
bool Registry::BillboardExists(uint32_t key, const Instance& instance) { return Exists(s_billboards, key, instance); }
CBillboard* Registry::GetBillboardAndRemove(uint32_t key, const Instance& instance) {
  return TakeOut(s_billboards, key, instance);
}

uint32_t& Registry::Sound(uint32_t key, const Instance& instance) { return Entry(s_sounds, key, instance); }
bool Registry::SoundExists(uint32_t key, const Instance& instance) { return Exists(s_sounds, key, instance); }
// A result of 0 can mean no entry or a stored 0; only SoundExists, asked beforehand, tells them
// apart.
uint32_t Registry::GetSoundAndRemove(uint32_t key, const Instance& instance) { return TakeOut(s_sounds, key, instance); }

}  // namespace SmartObject
