/*
 * Turns gameplay happenings into scheduled sounds. A send empties one shared scratch pool, finds
 * an alias (given directly or built as a name from numbers), lets the lookup fill the pool, sets
 * emitter and other values on the entries and hands them to the sound manager, whose handle it
 * returns. Because the pool is shared, no other send may run between the clearing and the
 * scheduling. Gunshots and impacts also keep their handles in small fixed lists that limit how
 * many are held at once.
 */
#include "audio/GameSoundEvents.h"

#include <cmath>
#include <cstdio>
#include <iterator>

#include "audio/GameSoundNames.h"
#include "audio/ImpactSound.h"
#include "audio/NPCVocalMan.h"
#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "audio/VehicleMvmtSoundEvent.h"
#include "audio/WhizBySoundEvent.h"
#include "core/CMatrix.h"
#include "core/CRC32.h"
#include "core/MathFun.h"
#include "scene/CScene.h"

namespace {

// Apart from the pause flag, these values only feed the getters below and steer no sound. The node
// pointer is recorded without owning the node.
int s_aliasEventsSent = 0;
uint32_t s_lastAlias = 0;
const SceneNode* s_lastAliasNode = nullptr;
float s_lastAliasPitch = 1.0f;
int s_foleyEventsSent = 0;
OpCodesSoundEvent s_lastFoley;
int s_gunshotEventsSent = 0;
int s_impactSoundsPlayed = 0;
int s_lastImpactSoundIndex = -1;
bool s_gameSoundsPaused = false;

// Applies an alias event's settings to the pooled entries. The callback data is copied only along
// with a callback. The scaled pitch is cut toward zero: 1.5 times 101 gives 151.
void DecorateGameSoundEntries(Vantor::SoundEntryPool& pool, const Vantor::SoundEmitter* emitter,
                              Vantor::SoundNotifyCallback callback, uint32_t mask, const intptr_t (&data)[3],
                              float pitchScale, bool vocal) {
  for (int i = 0; i < pool.GetCount(); ++i) {
    Vantor::SoundEntry* entry = pool.GetEntry(i);
    entry->SetEmitter(emitter);
    if (callback != nullptr) {
      entry->SetNotifyCallback(callback, mask);
      for (int d = 0; d < 3; ++d) entry->SetCallbackData(d, data[d]);
    }
    entry->SetPitch(static_cast<int>(pitchScale * static_cast<float>(entry->GetPitch())));
    entry->SetIsVocal(vocal);
  }
}

// A list of sound handles with a fixed capacity, in the order they were added.
template <int kCapacity>
struct GunshotHandleList {
  uint32_t handles[kCapacity] = {};
  int count = 0;
  bool Full() const { return count >= kCapacity; }
  // Shifts the later handles down so that index 0 stays the oldest. The index must be below count,
  // since count drops unconditionally.
  void RemoveAt(int index) {
    for (int i = index; i + 1 < count; ++i) handles[i] = handles[i + 1];
    --count;
  }
  bool Remove(uint32_t handle) {
    for (int i = 0; i < count; ++i) {
      if (handles[i] == handle) {
        RemoveAt(i);
        return true;
      }
    }
    return false;
  }
  // A full list drops the handle silently, so senders make room before they schedule.
  void Append(uint32_t handle) {
    if (count < kCapacity) handles[count++] = handle;
  }
};

GunshotHandleList<20> s_soldierShots;
GunshotHandleList<10> s_soldierLoops;
GunshotHandleList<2> s_playerShots;
GunshotHandleList<2> s_playerLoops;
GunshotHandleList<3> s_impacts;

// Room for a soldier's shot: the held handle whose first scheduled entry is farthest
// gives way (the first when none is farther than 0).
template <int kCapacity>
void GunshotDropFarthest(GunshotHandleList<kCapacity>& list) {
  std::vector<Vantor::SoundEntry*> entries;
  int farthest = 0;
  float best = 0.0f;
  for (int i = 0; i < list.count; ++i) {
    entries.clear();
    Vantor::SoundMan::Instance()->GetSoundEntries(list.handles[i], entries);
    // Only a handle's first entry is measured, and a handle without scheduled entries is passed
    // over. With distances 12, 40 and 25 the second handle goes.
    if (!entries.empty() && entries.front()->GetDistance() > best) {
      best = entries.front()->GetDistance();
      farthest = i;
    }
  }
  Vantor::SoundMan::Instance()->RemoveSound(list.handles[farthest]);
  list.RemoveAt(farthest);
}

// Handles are appended at the end, so index 0 is the oldest. The list must not be empty; the
// callers ask only when it is full.
template <int kCapacity>
void GunshotDropOldest(GunshotHandleList<kCapacity>& list) {
  Vantor::SoundMan::Instance()->RemoveSound(list.handles[0]);
  list.RemoveAt(0);
}

}  // namespace

SoundAliasEvent::SoundAliasEvent(uint32_t alias, const PositionSoundEmitter& emitter)
    : m_alias(alias), m_position(emitter) {
  // The emitter pointer aims at this object's own member. A copied event would keep pointing into
  // its source, so the deleted copy operations must stay deleted.
  m_emitter = &m_position;
}

SoundAliasEvent::SoundAliasEvent(uint32_t alias, const SceneNodeSoundEmitter& emitter, float pitchScale)
    : m_alias(alias), m_pitchScale(pitchScale), m_node(emitter) {
  // A node-less emitter is the player's own sound: it has no place to follow.
  m_emitter = emitter.GetSceneNode() != nullptr ? static_cast<Vantor::SoundEmitter*>(&m_node) : nullptr;
  m_onPlayer = emitter.GetSceneNode() == nullptr;
}

uint32_t SoundAliasEvent::SendEvent() {
  // Counted and recorded before any check, so a send that returns 0 shows up in the getters too.
  ++s_aliasEventsSent;
  s_lastAlias = m_alias;
  s_lastAliasNode = m_onPlayer || m_emitter == &m_position ? nullptr : m_node.GetSceneNode();
  s_lastAliasPitch = m_pitchScale;
  Vantor::SoundEntryPool& pool = Vantor::GameSoundScratchPool();
  pool.Clear();
  if (m_alias == 0) return 0;
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  if (!manager->HasAliasTable() || manager->GetSoundEntries(pool, m_alias) != 1) return 0;
  DecorateGameSoundEntries(pool, m_emitter, m_callback, m_callbackMask, m_callbackData, m_pitchScale, m_vocal);
  return manager->AddSounds(pool);
}

void SoundAliasEvent::EndEvent(uint32_t handle) {
  if (handle != 0) Vantor::SoundMan::Instance()->RemoveSound(handle);
}

void SoundAliasEventClearStaticEntries() { Vantor::GameSoundScratchPool().Clear(); }

int SoundAliasEvent::GetNumSent() { return s_aliasEventsSent; }
uint32_t SoundAliasEvent::GetLastAlias() { return s_lastAlias; }
const SceneNode* SoundAliasEvent::GetLastSceneNode() { return s_lastAliasNode; }
float SoundAliasEvent::GetLastPitchScale() { return s_lastAliasPitch; }


void Qor3SoundEvent::EndEvent(uint32_t handle) {
  if (handle != 0) Vantor::SoundMan::Instance()->RemoveSound(handle);
}

// Runs the reset of each event family and lifts the pause for both the events here and the
// soldiers' voices. The counters of sent events are left alone, so they keep running across
// levels.
void Qor3SoundEvent::InitStaticData() {
  InitStaticSoundEntries();
  ScriptSoundAliasEvent::InitStaticData();
  ScriptDialogSoundAliasEvent::InitStaticData();
  GunshotSoundEvent::InitStaticData();
  ProjImpactSoundEvent::InitStaticData();
  WhizBySoundEvent::InitStaticData();
  VehicleMvmtSoundEvent::InitStaticData();
  ClearBackgroundImpactSounds();
  s_gameSoundsPaused = false;
  NPCVocalMan::SetPaused(false);
}

void Qor3SoundEvent::InitStaticSoundEntries() {
  Vantor::GameSoundScratchPool().Clear();
  NPCVocalMan::Clear();
  VehicleMvmtSoundEvent::ClearRegistered();
  SoundAliasEventClearStaticEntries();
}

// Stops no playing sound here. The flag is tested when an impact or a collision is sent; alias
// events, gunshots, foley and reloads do not look at it.
void Qor3SoundEvent::Pause(bool paused) {
  s_gameSoundsPaused = paused;
  NPCVocalMan::SetPaused(paused);
}

bool Qor3SoundEvent::IsPaused() { return s_gameSoundsPaused; }

// Works on whatever the shared pool holds, so it belongs after a successful lookup and before
// AddSounds.
void Qor3SoundEvent::PlaceEntries() const {
  Vantor::SoundEntryPool& pool = Vantor::GameSoundScratchPool();
  for (int i = 0; i < pool.GetCount(); ++i) {
    Vantor::SoundEntry* entry = pool.GetEntry(i);
    entry->SetAzimuth(azimuth);
    entry->SetDistance(distance);
    entry->SetEmitter(m_emitter);
  }
}

uint32_t OpCodesSoundEvent::SendEvent() {
  ++s_foleyEventsSent;
  s_lastFoley = *this;
  Vantor::GameSoundScratchPool().Clear();
  const int zone = Vantor::SoundMan::Instance()->GetCurrentSoundZone();
  // The movement code is 0-based and the surface 1-based, hence >= for one and > for the other. A
  // surface below 1 is not refused: it goes straight to the alias without a surface.
  if (opcode < 0 || opcode >= Vantor::kNumMovementCodes || surface > Vantor::kNumSurfaceSounds ||
      zone > Vantor::kHighestSoundZone) {
    return 0;
  }
  const char* prefix = player == 0 ? "NPC" : "Mvmt";
  const char* movement = Vantor::MovementSoundName(opcode);
  char alias[256];
  bool found = false;
  if (surface >= 1) {
    std::snprintf(alias, sizeof(alias), "%s_%s_%s", prefix, movement, Vantor::SurfaceSoundName(surface));
    found = Vantor::LookUpZonedAlias(alias, zone);
  }
  // Reached with nothing found, either because the surface form has no alias or because no surface
  // was given. This last form is looked up without the zone.
  if (!found) {
    std::snprintf(alias, sizeof(alias), "%s_%s", prefix, movement);
    if (!Vantor::LookUpAlias(alias)) return 0;
  }
  PlaceEntries();
  Vantor::SoundEntryPool& pool = Vantor::GameSoundScratchPool();
  for (int i = 0; i < pool.GetCount(); ++i) {
    Vantor::SoundEntry* entry = pool.GetEntry(i);
    entry->SetVolume(volumeScale * entry->GetVolume());
    entry->SetPitch(static_cast<int>(pitchScale * static_cast<float>(entry->GetPitch())));
  }
  return Vantor::SoundMan::Instance()->AddSounds(pool);
}

int OpCodesSoundEvent::GetNumSent() { return s_foleyEventsSent; }
const OpCodesSoundEvent& OpCodesSoundEvent::GetLastSent() { return s_lastFoley; }

// Resolves a shot to an alias, schedules it and holds its handle in one of four lists, chosen by
// player or soldier and by loop or one-shot. A handle leaves its list through the end callback,
// through EndEvent, or by giving way to a newer shot.
uint32_t GunshotSoundEvent::SendEvent() {
  ++s_gunshotEventsSent;
  Vantor::GameSoundScratchPool().Clear();
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  const int zone = manager->GetCurrentSoundZone();
  if (gunType < 0 || gunType >= Vantor::kNumGunTypes || zone > Vantor::kHighestSoundZone) return 0;
  // Makes room before scheduling; otherwise Append would drop the new handle and the sound would
  // escape both the limit and EndEvent. This happens before the alias is looked up, so a held
  // sound gives way even when the new shot then finds no alias.
  if (player == 0) {
    if (looping && s_soldierLoops.Full()) GunshotDropFarthest(s_soldierLoops);
    if (!looping && s_soldierShots.Full()) GunshotDropFarthest(s_soldierShots);
  } else {
    if (looping && s_playerLoops.Full()) GunshotDropOldest(s_playerLoops);
    if (!looping && s_playerShots.Full()) GunshotDropOldest(s_playerShots);
  }
  const char* gun = Vantor::GunSoundName(gunType);
  if (gun[0] == '\0') return 0;  // row 51 before a level names it
  const char* kind = dryFire ? "WpnDryFire" : "WpnFire";
  char alias[256];
  // The suffixes always come in this order: a player's looping shot with iron sights becomes
  // "WpnFire_PC_<gun>_IRON_LP".
  std::snprintf(alias, sizeof(alias), "%s_%s_%s%s%s%s", kind, player != 0 ? "PC" : "NPC", gun,
                ironSights ? "_IRON" : "", looping ? "_LP" : "", loopEnd ? "_END" : "");
  // In a zone the zone's variant is tried, then the gun's name alone.
  bool found = false;
  // In zone 3 a soldier's shot tries "WpnFire_NPC_<gun>_Zone3", then "WpnFire_<gun>", which drops
  // the NPC part and the flags as well. The unzoned full name is tried only when the zone is 0 or
  // less, and there it has no fallback.
  if (zone > 0) {
    char zoned[sizeof(alias) + 16];  // the alias, "_Zone" and any zone number
    std::snprintf(zoned, sizeof(zoned), "%s_Zone%d", alias, zone);
    found = Vantor::LookUpAlias(zoned);
    if (!found) {
      std::snprintf(alias, sizeof(alias), "%s_%s", kind, gun);
      found = Vantor::LookUpAlias(alias);
    }
  } else {
    found = Vantor::LookUpAlias(alias);
  }
  if (!found) return 0;
  // The player's own shot is heard on him; a soldier's where he fires.
  const Vantor::SoundEmitter* source = player != 0 ? m_emitter : (m_emitter != nullptr ? m_emitter : &emitter);
  Vantor::SoundEntryPool& pool = Vantor::GameSoundScratchPool();
  for (int i = 0; i < pool.GetCount(); ++i) {
    Vantor::SoundEntry* entry = pool.GetEntry(i);
    entry->SetAzimuth(azimuth);
    entry->SetDistance(distance);
    entry->SetEmitter(source);
    entry->SetPitch(static_cast<int>(pitchScale * static_cast<float>(entry->GetPitch())));
    // Without this callback a shot that ends by itself would keep its place in the list until a
    // newer one pushed it out.
    entry->SetNotifyCallback(NotifyCallback, Vantor::kSoundCBEnd);
  }
  const uint32_t handle = manager->AddSounds(pool);
  if (handle != 0) {
    if (player == 0) {
      (looping ? static_cast<void>(s_soldierLoops.Append(handle)) : s_soldierShots.Append(handle));
    } else {
      (looping ? static_cast<void>(s_playerLoops.Append(handle)) : s_playerShots.Append(handle));
    }
  }
  return handle;
}

// Only forgets the handle and leaves the sound playing. The search stops at the first list that
// holds it, which is enough because a send appends a handle to one list only.
bool GunshotSoundEvent::RemoveEvent(uint32_t handle) {
  return s_soldierShots.Remove(handle) || s_playerShots.Remove(handle) || s_playerLoops.Remove(handle) ||
         s_soldierLoops.Remove(handle);
}

// Every entry of a shot carries this callback. The first end to arrive releases the handle, and a
// later one for the same handle finds nothing to remove.
void GunshotSoundEvent::NotifyCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code) {
  if (code == Vantor::kSoundCBEnd) RemoveEvent(entry->GetSoundHandle());
}

// Stops only handles that are still held, unlike the base class version, which passes on any
// nonzero handle. A shot that has already ended or given way yields 1 and the manager is not
// called.
int GunshotSoundEvent::EndEvent(uint32_t handle) {
  if (handle == 0 || !RemoveEvent(handle)) return 1;
  Vantor::SoundMan::Instance()->RemoveSound(handle);
  return 0;
}

// Forgets the handles without stopping their sounds. If such a sound ends later, its callback
// finds no handle and changes nothing.
void GunshotSoundEvent::InitStaticData() {
  s_soldierShots.count = 0;
  s_soldierLoops.count = 0;
  s_playerShots.count = 0;
  s_playerLoops.count = 0;
}

int GunshotSoundEvent::GetNumHeld() {
  return s_soldierShots.count + s_soldierLoops.count + s_playerShots.count + s_playerLoops.count;
}

int GunshotSoundEvent::GetNumSent() { return s_gunshotEventsSent; }

uint32_t ProjImpactSoundEvent::SendEvent() {
  if (IsPaused()) return 0;
  Vantor::GameSoundScratchPool().Clear();
  if (projectileType < 1 || projectileType > Vantor::kNumProjectileTypes || surface > Vantor::kNumSurfaceSounds) {
    return 0;
  }
  // The oldest impact is stopped before the lookup, so it goes even when no alias is found for the
  // new one.
  if (s_impacts.Full()) {
    Vantor::SoundMan::Instance()->RemoveSound(s_impacts.handles[0]);
    s_impacts.RemoveAt(0);
  }
  const int zone = Vantor::SoundMan::Instance()->GetCurrentSoundZone();
  const char* projectile = Vantor::ProjectileSoundName(projectileType);
  // The player's impact tries the "PC_" forms first, then the plain ones.
  bool prefixed = playerPrefix;
  // Runs at most twice. With the prefix and a surface the order is
  // "PC_ProjType_<projectile>_<surface>", "PC_ProjType_<projectile>", then the same two without
  // "PC_"; a player form without a surface therefore wins over a plain one with it. A surface
  // below 1 skips the surface forms.
  for (;;) {
    const char* prefix = prefixed ? "PC_" : "";
    char alias[256];
    bool found = false;
    if (surface >= 1) {
      std::snprintf(alias, sizeof(alias), "%sProjType_%s_%s", prefix, projectile, Vantor::SurfaceSoundName(surface));
      found = Vantor::LookUpZonedAlias(alias, zone);
    }
    if (!found) {
      std::snprintf(alias, sizeof(alias), "%sProjType_%s", prefix, projectile);
      found = Vantor::LookUpAlias(alias);
    }
    if (found) break;
    if (!prefixed) return 0;
    prefixed = false;
  }
  PlaceEntries();
  const uint32_t handle = Vantor::SoundMan::Instance()->AddSounds(Vantor::GameSoundScratchPool());
  // No end callback is set for impacts, so a handle stays listed after its sound has ended, until
  // newer impacts push it out or the list is reset.
  if (handle != 0) s_impacts.Append(handle);
  return handle;
}

void ProjImpactSoundEvent::InitStaticData() { s_impacts.count = 0; }

uint32_t NPCReloadSoundEvent::SendEvent() {
  Vantor::GameSoundScratchPool().Clear();
  // Steps outside 1 to 5 are refused, as is a gun number out of range. There is no fallback to a
  // more general name as there is for shots and impacts.
  if (step < 1 || step > 5 || gunType < 0 || gunType >= Vantor::kNumGunTypes) return 0;
  const char* gun = Vantor::GunSoundName(gunType);
  if (gun[0] == '\0') return 0;
  char alias[256];
  std::snprintf(alias, sizeof(alias), "WpnReload_NPC_%s_Sound%d", gun, step);
  if (!Vantor::LookUpZonedAlias(alias, Vantor::SoundMan::Instance()->GetCurrentSoundZone())) return 0;
  PlaceEntries();
  return Vantor::SoundMan::Instance()->AddSounds(Vantor::GameSoundScratchPool());
}

uint32_t SOBCollisionSoundEvent::SendEvent() {
  if (IsPaused()) return 0;
  Vantor::SoundEntryPool& pool = Vantor::GameSoundScratchPool();
  pool.Clear();
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  if (!manager->HasAliasTable()) return 0;
  // The alias is already a number, so no name is built and no zone variant is tried. Success is
  // judged by whether the pool received entries.
  manager->GetSoundEntries(pool, alias);
  if (pool.IsEmpty()) return 0;
  PlaceEntries();
  for (int i = 0; i < pool.GetCount(); ++i) {
    Vantor::SoundEntry* entry = pool.GetEntry(i);
    // Replaces the entry's own volume, whereas the pitch below is scaled from the entry's value.
    entry->SetVolume(volumeScale);
    entry->SetPitch(static_cast<int>(pitchScale * static_cast<float>(entry->GetPitch())));
  }
  return manager->AddSounds(pool);
}

uint32_t PlayImpactSound(int surface, int projectileType, const CVector3& position, bool player, bool onListener) {
  ++s_impactSoundsPlayed;
  s_lastImpactSoundIndex = surface;
  ProjImpactSoundEvent event;
  event.projectileType = projectileType;
  event.surface = surface;
  event.playerPrefix = player;
  // Without an avatar, direction and distance stay 0, but the sound still gets its emitter at the
  // position unless it plays on the listener.
  const SceneNode* listener = CScene::g_scene.FindClosestAvatar(position);
  if (!onListener && listener != nullptr) {
    event.azimuth = Vantor::CalculateAzimuth(position, listener) & 0xFFFF;
    event.distance = position.Distance(listener->GetTMLocalToWorld().GetPos()) + 0.5f;
  }
  // The event holds only a pointer to this local, so the send has to finish before the function
  // returns.
  const PositionSoundEmitter at(position);
  if (!onListener) event.SetEmitter(const_cast<PositionSoundEmitter*>(&at));
  return event.SendEvent();
}

int GetNumImpactSoundsPlayed() { return s_impactSoundsPlayed; }

int GetLastImpactSoundIndex() { return s_lastImpactSoundIndex; }

// Projects the offset on the listener's front and right axes, which drops the height. A point
// directly to the right gives a quarter turn, 0.25 * 65536 = 16384; one directly to the left gives
// -0.25, raised to 0.75, which is 49152.
int32_t GetAzimuth(const CVector3& position, const CMatrix& listener) {
  const CVector3 offset = position - listener.GetPos();
  const float ahead = offset.Dot(listener.GetFront());
  const float right = offset.Dot(listener.GetRight());
  // With no offset along either axis there is no direction to measure, so it counts as straight
  // ahead.
  if (ahead == 0.0f && right == 0.0f) return 0;
  float turns = std::atan2(right, ahead) / kestrel::core::kTwoPi;
  if (turns < 0.0f) turns += 1.0f;
  // The mask keeps the result in 16 bits: a tiny negative angle plus 1.0 can round to a full turn,
  // and 65536 then wraps to 0.
  return static_cast<int32_t>(turns * 65536.0f) & 0xFFFF;
}
