/*
 * Turns a projectile's path past the listener into a short moving sound. PlayBulletWhiz works out
 * the azimuths of arrival and departure, and SendEvent starts the sound and keeps a copy of the
 * event in a fixed array. From then on NotifyCallback finds that copy by its sound handle, moves
 * it with Advance and writes the result to the entry, until the end notification frees the slot.
 */
#include "audio/WhizBySoundEvent.h"

#include <cmath>
#include <cstdlib>

#include "audio/GameSoundNames.h"
#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "core/CRC32.h"
#include "scene/SceneNode.h"

namespace {

// The sweeps, oldest first, in a fixed array: no allocation per whiz-by.
WhizBySoundEvent s_whizBys[WhizBySoundEvent::kMostWhizBys];
int s_whizByCount = 0;

int FindWhizBy(uint32_t handle) {
  for (int i = 0; i < s_whizByCount; ++i) {
    if (s_whizBys[i].handle == handle) return i;
  }
  return -1;
}

// Shifting keeps the array oldest first; SendEvent and GetNewest take the last slot as the newest.
void DropWhizBy(int index) {
  for (int i = index; i + 1 < s_whizByCount; ++i) s_whizBys[i] = s_whizBys[i + 1];
  --s_whizByCount;
}

constexpr float kWhizByShortestTime = 5.0f;
constexpr float kWhizByTimeRange = 10.0f;

}  // namespace

uint32_t WhizBySoundEvent::RocketType() {
  static const uint32_t s_rocket = ZQ::CRC32::CalcString("WhizBy_Rocket");
  return s_rocket;
}

uint32_t WhizBySoundEvent::SendEvent() {
  Vantor::GameSoundScratchPool().Clear();
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  const int zone = manager->GetCurrentSoundZone();
  if (s_whizByCount == kMostWhizBys) {
    manager->RemoveSound(s_whizBys[s_whizByCount - 1].handle);
    --s_whizByCount;
  }
  if (!Vantor::LookUpZonedAlias(type == RocketType() ? "WhizBy_Rocket" : "WhizBy", zone)) return 0;
  Vantor::SoundEntryPool& pool = Vantor::GameSoundScratchPool();
  for (int i = 0; i < pool.GetCount(); ++i) {
    Vantor::SoundEntry* entry = pool.GetEntry(i);
    entry->SetAzimuth(startAzimuth);
    entry->SetDistance(distance);
    entry->SetEmitter(nullptr);
    entry->SetNotifyCallback(NotifyCallback, Vantor::kSoundCBEnd | Vantor::kSoundCBUpdate);
  }
  handle = manager->AddSounds(pool);
  remainingTime = kWhizByShortestTime + kWhizByTimeRange * manager->RandomReal(0.0f, 1.0f);
  azimuth = startAzimuth;
  signedDistance = distance;
  // The sweep takes the shorter way round. From 60000 to 5000, d is -55000, so forward is 10535
  // and backward 55000; with t = 10 the step is (10535 + 5) / 10 = 1054, where t / 2 rounds to
  // nearest. Equal azimuths give a step of 0.
  const int d = endAzimuth - startAzimuth;
  const int forward = d > 0 ? d : d + kAzimuthCircle;
  const int backward = d > 0 ? kAzimuthCircle - d : -d;
  const float t = remainingTime;
  azimuthStep = forward < backward ? static_cast<int>((static_cast<float>(forward) + t / 2.0f) / t)
                                   : static_cast<int>(-(static_cast<float>(backward) + t / 2.0f) / t);
  distanceStep = 2.0f * distance / t;
  // A handle of 0 takes no slot. Updates move the stored copy, so the caller's event may go out of
  // scope.
  if (handle != 0) s_whizBys[s_whizByCount++] = *this;
  return handle;
}

void WhizBySoundEvent::Advance(float ticks) {
  if (remainingTime <= 0.0f) return;
  const int old = azimuth;
  int next = endAzimuth;
  if (old != endAzimuth) {
    next = old + azimuthStep;
    if ((old < endAzimuth) != (next < endAzimuth)) next = endAzimuth;  // no overshoot
    bool wrapped = false;
    // From 65000 a step of 1054 gives 66054, which wraps to 519. A target of 5000 is still ahead,
    // but a target of 300 has been passed, so next becomes 300.
    if (next < 0) {
      next += kAzimuthCircle;
      wrapped = true;
    } else if (next > kAzimuthCircle) {
      next -= kAzimuthCircle;
      wrapped = true;
    }
    // Crossing zero has carried it past the target.
    if (wrapped && (old < endAzimuth) == (next < endAzimuth)) next = endAzimuth;
  }
  azimuth = next;
  signedDistance -= distanceStep;
  remainingTime -= ticks;
}

void WhizBySoundEvent::NotifyCallback(Vantor::SoundEntry* entry, Vantor::SoundCBEventCode code) {
  if (IsPaused()) return;
  const int index = FindWhizBy(entry->GetSoundHandle());
  if (index < 0) return;
  if (code == Vantor::kSoundCBEnd) {
    DropWhizBy(index);
    return;
  }
  if (code != Vantor::kSoundCBUpdate) return;
  WhizBySoundEvent& sweep = s_whizBys[index];
  // When its time is spent, the sound keeps its last position and its slot until it ends.
  if (sweep.remainingTime <= 0.0f) return;
  sweep.Advance(entry->GetCallbackTickCount());
  entry->SetAzimuth(sweep.azimuth);
  entry->SetDistance(std::fabs(sweep.signedDistance));
}

// Stops no sound; a later notification from one finds no record and is ignored.
void WhizBySoundEvent::InitStaticData() { s_whizByCount = 0; }

int WhizBySoundEvent::GetNumActive() { return s_whizByCount; }

const WhizBySoundEvent* WhizBySoundEvent::GetNewest() {
  return s_whizByCount > 0 ? &s_whizBys[s_whizByCount - 1] : nullptr;
}

int64_t PlayBulletWhiz(const CVector3& origin, const CVector3& direction, const SceneNode* listener, uint32_t type) {
  if (Vantor::SoundMan::Instance()->IsSoundDisabled() || listener == nullptr) return -12;
  const CVector3 listenerPosition = listener->GetTMLocalToWorld().GetPos();
  const int a1 = Vantor::CalculateAzimuth(origin, listener) & 0xFFFF;
  CVector3 d = listenerPosition - origin;
  const float dist = d.Length();
  CVector3 along = direction;
  if (dist > 0.0f) d = d * (1.0f / dist);
  const float length = along.Length();
  if (length > 0.0f) along = along * (1.0f / length);
  // The distance along the path to its closest point to the listener; twice that gives the
  // mirrored exit. With the listener at (3, 4, 0) and a path along x from the origin, s is 3 and
  // the exit (6, 0, 0), again 5 units away.
  const float s = std::fabs(dist * d.Dot(along));
  const CVector3 exit = origin + along * (2.0f * s);
  WhizBySoundEvent event;
  event.startAzimuth = a1;
  event.endAzimuth = Vantor::CalculateAzimuth(exit, listener) & 0xFFFF;
  event.distance = dist;
  event.type = type;
  return event.SendEvent();
}
