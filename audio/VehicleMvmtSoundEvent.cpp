/*
 * Plays the movement sounds of vehicles and keeps them in step with the vehicle while they sound.
 * A caller fills an event and sends it; SendEvent starts the sound and stores a copy in a fixed
 * pool, and that copy then owns the state and the sound handle. Later the caller's object serves
 * as a request: UpdateEvent carries its masked changes into the copy found by id. Meanwhile the
 * playing entries call NotifyCallback, which finds the copy by handle, switches between idle and
 * moving loops and adjusts the pitch. Lookups leave their entries in one shared scratch pool,
 * which is used straight after each hit.
 */
#include "audio/VehicleMvmtSoundEvent.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/GameSoundNames.h"
#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "core/MathFun.h"
#include "core/Print.h"

namespace {

// Entries 0 and 4 share a name, so a header built from either is the same, while their pitch rows
// below differ.
constexpr const char* kVehicleNames[VehicleMvmtSoundEvent::kNumVehicleTypes] = {
    "Tank", "Jeep", "Truck", "Motorcycle", "Tank", "StaffCar", "Plane", "Boat", "Tankette", "Helicopter"};
// Indexed by state and appended to the header: "Veh_Jeep" with "Idle_LP" makes the alias
// "Veh_Jeep_Idle_LP".
constexpr const char* kVehicleStateNames[VehicleMvmtSoundEvent::kNumStates] = {
    "Start", "Stop", "Move_LP", "Move_Accel_LP", "Move_Deccel_LP", "Idle_LP", "Skid", "Squeak", "Destroy"};

// Per vehicle type: the pitch's range in percent and the reference speed.
struct VehiclePitchAdjust {
  // Applied twice by SpeedPitch: to the base pitch and to the reference speed.
  int rangePercent;
  // The speed at which the pitch equals the base pitch.
  int referenceSpeed;
};
constexpr VehiclePitchAdjust kVehiclePitchAdjust[VehicleMvmtSoundEvent::kNumVehicleTypes] = {
    {40, 30}, {40, 30}, {40, 8}, {40, 40}, {40, 3}, {40, 30}, {40, 40}, {40, 15}, {40, 20}, {40, 20}};

// Pass-by one-shots by relative speed.
constexpr float kNoPassBySpeed = 10.0f;
constexpr float kSlowBySpeed = 20.0f;
constexpr float kMedBySpeed = 48.0f;
constexpr float kFastBySpeed = 81.0f;
// World speeds become the table's units.
constexpr float kVehicleSpeedScale = 67.0f;

// The registered copies, in registration order: a fixed pool, no allocation.
VehicleMvmtSoundEvent s_registered[VehicleMvmtSoundEvent::kMostRegistered];
// Live copies fill the slots from 0 up to this count without gaps, the oldest first.
int s_registeredCount = 0;
// Starts at 1 because SendEvent returns 0 for a refused event.
uint32_t s_nextVehicleSoundId = 1;

// One buffer shared by the stop and pitch passes; each user clears it before filling, so its
// contents don't survive a call to UpdateVehicleSound with the stop flag.
std::vector<Vantor::SoundEntry*>& VehicleSoundEntries() {
  static std::vector<Vantor::SoundEntry*> s_entries;
  return s_entries;
}

int FindRegisteredById(uint32_t id) {
  for (int i = 0; i < s_registeredCount; ++i) {
    if (s_registered[i].id == id) return i;
  }
  return -1;
}

// A handle of 0 means no sound and several copies may hold it, so only a nonzero handle identifies
// a copy.
int FindRegisteredByHandle(uint32_t handle) {
  for (int i = 0; i < s_registeredCount; ++i) {
    if (s_registered[i].soundHandle == handle) return i;
  }
  return -1;
}

// Shifting keeps the registration order, which SendEvent needs to drop the oldest. Indexes and
// pointers to later copies are stale afterwards. The index must be valid, and the sound itself is
// not stopped here. The vacated last slot lets go of its node.
void Unregister(int index) {
  for (int i = index; i + 1 < s_registeredCount; ++i) s_registered[i] = s_registered[i + 1];
  --s_registeredCount;
  s_registered[s_registeredCount].SetSceneNode(nullptr);
}

const IVehicleSoundSource* VehicleSource(const SceneNode* node) { return SceneNodeCast<IVehicleSoundSource>(node); }

}  // namespace

// The node goes through SetSceneNode so that m_emitter points at this object's own node instead of
// the other's. Id and sound handle are copied too, which is how a registered copy takes charge of
// a sound already started.
VehicleMvmtSoundEvent& VehicleMvmtSoundEvent::operator=(const VehicleMvmtSoundEvent& other) {
  if (this == &other) return *this;
  azimuth = other.azimuth;
  distance = other.distance;
  surface = other.surface;
  opcode = other.opcode;
  volumeScale = other.volumeScale;
  player = other.player;
  pitchScale = other.pitchScale;
  state = other.state;
  vehicleType = other.vehicleType;
  detail = other.detail;
  oneShot = other.oneShot;
  noDoppler = other.noDoppler;
  updateMask = other.updateMask;
  basePitch = other.basePitch;
  speed = other.speed;
  rpm = other.rpm;
  idleRpm = other.idleRpm;
  id = other.id;
  soundHandle = other.soundHandle;
  idleTimer = other.idleTimer;
  oneShotPlaying = other.oneShotPlaying;
  SetSceneNode(other.Node());
  std::memcpy(m_header, other.m_header, sizeof(m_header));
  return *this;
}

// The type is stored even when out of range; SendEvent refuses it later. A revolution-driven
// vehicle keeps its present header, which SetSoundAliasHeader can supply.
void VehicleMvmtSoundEvent::SetVehicleTypeId(int type) {
  vehicleType = type;
  if (type >= 0 && type < kNumVehicleTypes && type != kRevolutionDriven) {
    std::snprintf(m_header, sizeof(m_header), "Veh_%s", kVehicleNames[type]);
  }
}

// Keeps at most 32 characters and the terminator; null gives an empty header.
void VehicleMvmtSoundEvent::SetSoundAliasHeader(const char* text) {
  std::snprintf(m_header, 33, "%s", text != nullptr ? text : "");
}

void VehicleMvmtSoundEvent::SetEmitter(Vantor::SoundEmitter* emitter) {
  SetSceneNode(emitter != nullptr ? emitter->GetObjRef() : nullptr);
}

void VehicleMvmtSoundEvent::SetSceneNode(SceneNode* node) {
  m_node.SetSceneNode(node);
  m_emitter = &m_node;
}

// The pointer leads into the pool, so use it before anything is registered or unregistered.
const VehicleMvmtSoundEvent* VehicleMvmtSoundEvent::Find(uint32_t id) {
  const int index = FindRegisteredById(id);
  return index >= 0 ? &s_registered[index] : nullptr;
}

int VehicleMvmtSoundEvent::GetNumRegistered() { return s_registeredCount; }

// Maps a speed window around the reference speed linearly onto a pitch window around the base.
// With base 100 and the row {40, 30}, speeds 18 to 42 map to pitches 60 to 140: 30 gives 100, and
// anything below 18 stays at 60. The unit speed from ReadInputs lies under the window of every
// row, so it gives the low end.
int VehicleMvmtSoundEvent::SpeedPitch(int type, int base, float at) {
  const VehiclePitchAdjust row = kVehiclePitchAdjust[MathFunClamp(type, 0, kNumVehicleTypes - 1)];
  const float p = static_cast<float>(row.rangePercent);
  const float s = static_cast<float>(row.referenceSpeed);
  const float low = static_cast<float>(base) * (100.0f - p) / 100.0f;
  const float high = static_cast<float>(base) * (100.0f + p) / 100.0f;
  const float slow = s * (100.0f - p) / 100.0f;
  const float fast = s * (100.0f + p) / 100.0f;
  const float pitch = low + (high - low) * (at - slow) / (fast - slow);
  return static_cast<int>(MathFunClamp(pitch, low, high));
}

void VehicleMvmtSoundEvent::ReadInputs() {
  const IVehicleSoundSource* vehicle = VehicleSource(Node());
  // A vehicle reads as moving at the unit speed; anything else holds still.
  speed = vehicle != nullptr ? 1.0f : 0.0f;
  rpm = vehicleType == kRevolutionDriven && vehicle != nullptr ? vehicle->GetRpm() : 0.0f;
  idleRpm = vehicleType == kRevolutionDriven && vehicle != nullptr ? vehicle->GetIdleRpm() : 0.0f;
}

// The state indexes the name table unchecked, so it must be in range.
bool VehicleMvmtSoundEvent::LookUpState(int zone) const {
  char alias[64];
  std::snprintf(alias, sizeof(alias), "%s_%s", m_header, kVehicleStateNames[state]);
  return Vantor::LookUpZonedAlias(alias, zone);
}

// Must run before the pool is handed to AddSounds. Loops ask for end and update callbacks;
// one-shots ask for the end only, so their pitch is left alone.
void VehicleMvmtSoundEvent::FollowNode(Vantor::SoundEntryPool& pool, uint32_t mask) const {
  for (int i = 0; i < pool.GetCount(); ++i) {
    Vantor::SoundEntry* entry = pool.GetEntry(i);
    entry->SetNotifyCallback(NotifyCallback, mask);
    entry->SetEmitter(&m_node);
  }
}

// Returns 0 for a bad type, state or zone or a missing node. Otherwise the event is registered and
// gets an id even if no sound started, so a later update can still start one.
uint32_t VehicleMvmtSoundEvent::SendEvent() {
  const int zone = Vantor::SoundMan::Instance()->GetCurrentSoundZone();
  if (vehicleType < 0 || vehicleType >= kNumVehicleTypes || state < 0 || state >= kNumStates ||
      zone > Vantor::kHighestSoundZone || Node() == nullptr) {
    return 0;
  }
  ReadInputs();
  if (vehicleType != kRevolutionDriven) {
    // A moving vehicle goes to the move loop whatever state was asked for.
    if (speed > 0.0f) state = kMoveLoop;
  } else {
    // For revolution-driven vehicles the state alone decides between one-shot and loop.
    oneShot = state == kStart || state == kStop;
  }
  if (oneShot) {
    // Detail limits the other types: one-shots need detail 0, loops detail 0 or 1.
    if (detail == 0 || vehicleType == kRevolutionDriven) PlayOneshotSound();
  } else if (detail < 2 || vehicleType == kRevolutionDriven) {
    UpdateVehicleSound(2);
  }
  id = s_nextVehicleSoundId++;
  if (s_registeredCount == kMostRegistered) {
    // The oldest registration gives way; its sound stops with it.
    Vantor::SoundMan::Instance()->RemoveSound(s_registered[0].soundHandle);
    Unregister(0);
  }
  // Copied last, so the pool entry carries the final state, handle and id.
  s_registered[s_registeredCount++] = *this;
  return id;
}

// Bit 1 stops the current sound, bit 2 starts the one for the current state, 3 restarts and 0 does
// nothing. Stopping comes first because starting overwrites the handle.
void VehicleMvmtSoundEvent::UpdateVehicleSound(int flags) {
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  if ((flags & 1) != 0) {
    std::vector<Vantor::SoundEntry*>& entries = VehicleSoundEntries();
    entries.clear();
    manager->GetSoundEntries(soundHandle, entries);
    for (Vantor::SoundEntry* entry : entries) entry->SetMarkedForRemoval(true);
    soundHandle = 0;
  }
  if ((flags & 2) == 0) return;
  if (!LookUpState(manager->GetCurrentSoundZone())) {
    soundHandle = 0;
    return;
  }
  Vantor::SoundEntryPool& pool = Vantor::GameSoundScratchPool();
  FollowNode(pool, Vantor::kSoundCBEnd | Vantor::kSoundCBUpdate);
  int sum = 0;
  const int count = pool.GetCount();
  // The average of the entries' pitches, such as 90 and 111 giving 100, becomes the fixed base for
  // SpeedPitch. Computing from it each time keeps repeated callbacks from compounding the pitch.
  for (int i = 0; i < count; ++i) sum += pool.GetEntry(i)->GetPitch();
  soundHandle = manager->AddSounds(pool);
  if (soundHandle != 0 && count > 0) basePitch = sum / count;
}

void VehicleMvmtSoundEvent::PlayOneshotSound() {
  // Set once a one-shot has started and cleared by its end callback, so repeated updates don't
  // stack the same sound.
  if (oneShotPlaying) return;
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  bool found = false;
  if (vehicleType != kRevolutionDriven && !noDoppler) {
    // Only a static object knows its speed past the player; anything else passes at 0.
    SysPrintMsg("Non static object calling GetSpeedRelativeToPlayer()! \n");
    const float relative = 0.0f * kVehicleSpeedScale;
    if (relative < kNoPassBySpeed) {
      // A pass-by too slow for a one-shot becomes the move loop; the 3 drops any earlier sound
      // first.
      oneShot = false;
      state = kMoveLoop;
      UpdateVehicleSound(3);
      return;
    }
    const char* passBy = relative < kSlowBySpeed ? "Slow_By"
                         : relative < kMedBySpeed ? "Med_By"
                         : relative < kFastBySpeed ? "Fast_By"
                                                   : "Swift_By";
    char alias[64];
    std::snprintf(alias, sizeof(alias), "%s_%s", m_header, passBy);
    found = Vantor::LookUpAlias(alias);
  } else {
    found = LookUpState(manager->GetCurrentSoundZone());
  }
  if (!found) return;
  Vantor::SoundEntryPool& pool = Vantor::GameSoundScratchPool();
  FollowNode(pool, Vantor::kSoundCBEnd);
  soundHandle = manager->AddSounds(pool);
  if (soundHandle != 0) oneShotPlaying = true;
}

// Called on the caller's object, with the registered copy as target. Returns 1 when the id is
// unknown or the copy's node has gone, otherwise 0.
int VehicleMvmtSoundEvent::UpdateEvent(uint32_t registeredId) {
  const int index = FindRegisteredById(registeredId);
  if (index < 0) return 1;
  if (updateMask == 0) return 0;
  VehicleMvmtSoundEvent& copy = s_registered[index];
  if (copy.Node() == nullptr) {
    copy.UpdateVehicleSound(1);
    Unregister(index);
    return 1;
  }
  int flags = 0;
  if ((updateMask & kUpdateState) != 0 && state != copy.state) {
    copy.state = state;
    flags = 3;
  }
  if ((updateMask & kUpdateType) != 0 && vehicleType != copy.vehicleType) {
    copy.vehicleType = vehicleType;
    flags = 3;
  }
  if ((updateMask & kUpdateDetail) != 0 && detail != copy.detail && !noDoppler) {
    if (!copy.oneShot) {
      // Detail 2 is the silent level for loops. These assignments replace a 3 set above: going
      // from 0 to 2 leaves 1, just a stop, and from 2 to 1 leaves 2, just a start.
      if (copy.detail == 2 && detail < 2) flags = 2;
      if (copy.detail < 2 && detail == 2) flags = 1;
    }
    copy.detail = detail;
  }
  // Cleared so the next call doesn't apply the same request again.
  updateMask = 0;
  if (copy.oneShot) {
    if (copy.detail == 0) copy.PlayOneshotSound();
    return 0;
  }
  copy.UpdateVehicleSound(flags);
  // Only the registration goes; the destroy sound just started plays on without being tracked.
  if (copy.state == kDestroy) Unregister(index);
  return 0;
}

int VehicleMvmtSoundEvent::EndEvent(uint32_t registeredId) {
  const int index = FindRegisteredById(registeredId);
  if (index < 0) return 1;
  Vantor::SoundMan::Instance()->RemoveSound(s_registered[index].soundHandle);
  Unregister(index);
  return 0;
}

// Ids restart at 1 after ClearRegistered, so an old id may belong to another vehicle; the node
// comparison keeps that one playing.
void VehicleMvmtSoundEvent::EndEventOf(uint32_t registeredId, const SceneNode* node) {
  const VehicleMvmtSoundEvent* copy = Find(registeredId);
  if (copy != nullptr && copy->Node() == node) EndEvent(registeredId);
}

// Entries whose handle no longer belongs to a copy are ignored, as after a restart or an
// unregistration.
void VehicleMvmtSoundEvent::NotifyCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code) {
  if (IsPaused()) return;
  const int index = FindRegisteredByHandle(entry->GetSoundHandle());
  if (index < 0) return;
  VehicleMvmtSoundEvent& copy = s_registered[index];
  if (copy.Node() == nullptr) {
    copy.UpdateVehicleSound(1);
    Unregister(index);
    return;
  }
  if (code == Vantor::kSoundCBEnd) {
    if (copy.oneShot) copy.oneShotPlaying = false;
    return;
  }
  if (code != Vantor::kSoundCBUpdate) return;
  const bool revolutions = copy.vehicleType == kRevolutionDriven;
  copy.ReadInputs();
  const IVehicleSoundSource* vehicle = VehicleSource(copy.Node());
  const float factor = revolutions && vehicle != nullptr ? vehicle->GetRevPitchFactor() : 0.0f;
  // Revolution-driven vehicles count as moving above their idle revolutions, the others at any
  // positive speed.
  const bool moving = (!revolutions && copy.speed > 0.0f) || (revolutions && copy.rpm > copy.idleRpm);
  if (moving && (copy.state == kStart || copy.state == kIdleLoop)) {
    copy.state = kMoveLoop;
    copy.UpdateVehicleSound(3);
  } else if (!moving && copy.state == kMoveLoop) {
    const bool atRest = (!revolutions && copy.speed == 0.0f) || (revolutions && copy.rpm <= copy.idleRpm);
    if (atRest) {
      // Ticks at rest add up over the callbacks, and the idle loop starts only once they exceed
      // the limit, so a brief halt keeps the move loop.
      if (copy.idleTimer > kIdleAfterTicks) {
        copy.idleTimer = 0.0f;
        copy.state = kIdleLoop;
        copy.UpdateVehicleSound(3);
      } else {
        copy.idleTimer += entry->GetCallbackTickCount();
      }
    }
  }
  // The entries are fetched by the copy's present handle, since a state switch above may have
  // replaced the sound.
  if (copy.speed > 0.0f || (revolutions && copy.rpm > 0.0f)) {
    std::vector<Vantor::SoundEntry*>& entries = VehicleSoundEntries();
    entries.clear();
    Vantor::SoundMan::Instance()->GetSoundEntries(copy.soundHandle, entries);
    for (Vantor::SoundEntry* scheduled : entries) {
      if (!copy.noDoppler && !revolutions) {
        scheduled->SetPitch(SpeedPitch(copy.vehicleType, copy.basePitch, copy.speed));
      } else if (copy.state >= kMoveLoop && copy.state <= kMoveDeccelLoop) {
        // With a minimum of 50, a factor of 0.01 and revolutions 2000 above idle, the pitch is 50
        // + 20 = 70, then clamped to the entry's range. Other types with noDoppler set have factor
        // 0 and stay at the minimum.
        const int pitch = scheduled->GetPitchMin() + static_cast<int>(factor * (copy.rpm - copy.idleRpm));
        scheduled->SetPitch(MathFunClamp(pitch, scheduled->GetPitchMin(), scheduled->GetPitchMax()));
      }
    }
  }
}

// Reserving ahead spares the callbacks an allocation for up to 16 entries.
void VehicleMvmtSoundEvent::InitStaticData() {
  VehicleSoundEntries().clear();
  VehicleSoundEntries().reserve(16);
}

// Removes from the end so nothing is shifted. Sounds are not stopped here.
void VehicleMvmtSoundEvent::ClearRegistered() {
  while (s_registeredCount > 0) Unregister(s_registeredCount - 1);
  s_nextVehicleSoundId = 1;
}
