// The four channels: each probe takes a sample from the channel's source; the reads
// turn the last sample into the library's statuses.

#include "platform/wpad/WPAD.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/wpad/DotPair.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/KPAD.h"

namespace kestrel::wpad {
namespace {

// With these defaults the smoothed value equals the raw one: no dead zone, and the whole
// difference is taken at once.
struct AccelerationParams {
  float playRadius = 0.0f;
  float sensitivity = 1.0f;
};

struct Channel {
  InputSource* source = nullptr;
  // The reads work from this copy and do not ask the source again, so they agree with each other
  // until the next probe.
  RemoteSample sample;     // taken by the last probe
  bool dpdEnabled = false;
  bool motorRunning = false;
  AccelerationParams accelerationParams;
  KPADStatus* kpad = nullptr;  // the smoothed sample; in library memory when it has one
  KPADStatus ownKpad;
};

class IdleSource final : public InputSource {
 public:
  RemoteSample Sample(int32_t, int64_t) override { return IdleRemote(); }
};
IdleSource g_idleSource;

struct Library {
  // Only channel 0 starts with a source; a probe of another channel reports no controller until
  // SetChannelSource gives it one.
  Library() { channels[0].source = &g_idleSource; }
  Channel channels[WPAD_MAX_CONTROLLERS];
  int64_t (*frameClock)() = nullptr;
  SampleObserver* observer = nullptr;
  WPADAlloc alloc = nullptr;
  WPADFree release = nullptr;
};

Library& State() {
  static Library library;
  return library;
}

// The range check for the channel numbers callers pass in. Null means there is no such channel,
// and callers must test for it.
Channel* ChannelOf(int32_t channel) {
  if (channel < 0 || channel >= WPAD_MAX_CONTROLLERS) return nullptr;
  return &State().channels[channel];
}

// Use this rather than either field: it picks the allocated block when there is one and the
// channel's own copy otherwise.
KPADStatus& KpadOf(Channel& c) { return c.kpad != nullptr ? *c.kpad : c.ownKpad; }

uint32_t ExtensionType(const RemoteSample& sample) {
  // Tested first because a default sample is disconnected yet names a Nunchuk as its extension.
  if (!sample.connected) return WPAD_DEV_NONE;
  switch (sample.extension) {
    case Extension::Nunchuk: return WPAD_DEV_NUNCHUK;
    case Extension::Classic: return WPAD_DEV_CLASSIC;
    case Extension::None: break;
  }
  return WPAD_DEV_NONE;
}

float InG(int16_t counts) { return static_cast<float>(counts) / static_cast<float>(kWpadCountsPerG); }

// One axis of the smoothed acceleration: it follows the raw value by the sensitivity
// once the difference passes the play radius.
float Follow(float last, float raw, const AccelerationParams& params) {
  const float difference = raw - last;
  // With radius 0.1 and sensitivity 0.5, a value going from 0 to a raw 1 passes 0.5, 0.75 and
  // 0.875, then stays at 0.9375, where the difference is within the radius.
  if (std::fabs(difference) <= params.playRadius && params.playRadius > 0.0f) return last;
  return last + params.sensitivity * difference;
}

KPADVec3 Follow(const KPADVec3& last, const Acceleration& raw, const AccelerationParams& params) {
  return KPADVec3{Follow(last.x, InG(raw.x), params), Follow(last.y, InG(raw.y), params),
                  Follow(last.z, InG(raw.z), params)};
}

float Length(const KPADVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The processed sample of a probe that found a remote.
void UpdateKpad(Channel& c) {
  KPADStatus& kpad = KpadOf(c);
  const RemoteSample& s = c.sample;
  // The smoothing starts from the previous result, so each successful probe moves it one step;
  // probing twice in a frame moves it twice.
  kpad.acc = Follow(kpad.acc, s.remote, c.accelerationParams);
  kpad.accValue = Length(kpad.acc);
  DPDObject objects[WPAD_DPD_MAX_OBJECTS];
  AimToDots(s.pointer, objects);
  int8_t dots = 0;
  // Dots count only while the pointer is enabled; an object of size 0 is no dot.
  if (c.dpdEnabled) {
    for (const DPDObject& object : objects) dots = static_cast<int8_t>(dots + (object.size != 0 ? 1 : 0));
  }
  kpad.dpdValid = std::min<int8_t>(dots, 2);
  if (s.extension == Extension::Nunchuk) {
    kpad.nunchukAcc = Follow(kpad.nunchukAcc, s.nunchuk, c.accelerationParams);
    kpad.nunchukAccValue = Length(kpad.nunchukAcc);
    kpad.stickX = std::clamp(static_cast<float>(s.stickX) / kWpadStickRange, -1.0f, 1.0f);
    kpad.stickY = std::clamp(static_cast<float>(s.stickY) / kWpadStickRange, -1.0f, 1.0f);
  } else {
    // Cleared so that no old values remain and smoothing starts from zero when a Nunchuk comes
    // back.
    kpad.nunchukAcc = KPADVec3{};
    kpad.nunchukAccValue = 0.0f;
    kpad.stickX = kpad.stickY = 0.0f;
  }
}

// The remote's part of both statuses.
template <typename Status>
void FillRemote(const Channel& c, Status* status) {
  const RemoteSample& s = c.sample;
  *status = Status{};
  status->dev = static_cast<uint8_t>(ExtensionType(s));
  if (!s.connected) {
    status->err = static_cast<int8_t>(WPAD_ERR_NO_CONTROLLER);
    return;
  }
  status->err = static_cast<int8_t>(WPAD_ERR_NONE);
  // C and Z belong to the Nunchuk, so they are left out here; WPADRead adds them back when one is
  // attached.
  uint16_t remoteButtons = static_cast<uint16_t>(s.buttons & ~(WPAD_BUTTON_C | WPAD_BUTTON_Z));
  status->button = remoteButtons;
  status->accX = s.remote.x;
  status->accY = s.remote.y;
  status->accZ = s.remote.z;
  if (c.dpdEnabled) AimToDots(s.pointer, status->obj);
}

}  // namespace

InputSource* IdleRemoteSource() { return &g_idleSource; }

void SetFrameClock(int64_t (*frame)()) { State().frameClock = frame; }

int64_t CurrentFrame() {
  const auto clock = State().frameClock;
  return clock != nullptr ? clock() : 0;
}

void SetChannelSource(int32_t channel, InputSource* source) {
  if (Channel* c = ChannelOf(channel)) {
    // The old source is told to stop before it is replaced, as later motor commands go to the new
    // one. Clearing the flag lets the next rumble command through, and the blank sample reads as
    // disconnected until a probe.
    if (c->motorRunning && c->source != nullptr) c->source->SetMotor(channel, false);
    c->source = source;
    c->motorRunning = false;
    c->sample = RemoteSample{};
  }
}

InputSource* GetChannelSource(int32_t channel) {
  const Channel* c = ChannelOf(channel);
  return c != nullptr ? c->source : nullptr;
}

void SetSampleObserver(SampleObserver* observer) { State().observer = observer; }

bool IsMotorRunning(int32_t channel) {
  const Channel* c = ChannelOf(channel);
  return c != nullptr && c->motorRunning;
}

// Returns the channels' state to its defaults but keeps their sources, the frame clock, the
// observer and any allocated KPAD blocks, whose contents are cleared in place.
void ResetChannels() {
  for (int32_t channel = 0; channel < WPAD_MAX_CONTROLLERS; ++channel) {
    Channel& c = State().channels[channel];
    if (c.motorRunning && c.source != nullptr) c.source->SetMotor(channel, false);
    c.sample = RemoteSample{};
    c.dpdEnabled = false;
    c.motorRunning = false;
    c.accelerationParams = AccelerationParams{};
    KpadOf(c) = KPADStatus{};
  }
}

}  // namespace kestrel::wpad

using kestrel::wpad::Channel;
using kestrel::wpad::ChannelOf;
using kestrel::wpad::Extension;

int32_t WPADProbe(int32_t channel, uint32_t* type) {
  Channel* c = ChannelOf(channel);
  if (c == nullptr) {
    if (type != nullptr) *type = WPAD_DEV_NONE;
    return WPAD_ERR_NO_CONTROLLER;
  }
  const int64_t frame = kestrel::wpad::CurrentFrame();
  // A channel without a source gets a default sample, which is disconnected.
  c->sample = c->source != nullptr ? c->source->Sample(channel, frame) : kestrel::wpad::RemoteSample{};
  // The observer is called for disconnected samples too, before the early return below.
  if (auto* observer = kestrel::wpad::State().observer) observer->Observe(channel, frame, c->sample);
  if (type != nullptr) *type = kestrel::wpad::ExtensionType(c->sample);
  // The smoothed status keeps its old values here, but KPADRead returns nothing while the sample
  // is disconnected.
  if (!c->sample.connected) return WPAD_ERR_NO_CONTROLLER;
  kestrel::wpad::UpdateKpad(*c);
  return WPAD_ERR_NONE;
}

void WPADRead(int32_t channel, WPADFSStatus* status) {
  if (status == nullptr) return;
  const Channel* c = ChannelOf(channel);
  if (c == nullptr) {
    *status = WPADFSStatus{};
    status->err = static_cast<int8_t>(WPAD_ERR_NO_CONTROLLER);
    return;
  }
  kestrel::wpad::FillRemote(*c, status);
  const kestrel::wpad::RemoteSample& s = c->sample;
  // The Nunchuk fields then keep the defaults FillRemote gave them.
  if (!s.connected || s.extension != Extension::Nunchuk) return;
  status->button = static_cast<uint16_t>(status->button | (s.buttons & (WPAD_BUTTON_C | WPAD_BUTTON_Z)));
  status->fsAccX = s.nunchuk.x;
  status->fsAccY = s.nunchuk.y;
  status->fsAccZ = s.nunchuk.z;
  status->fsStickX = s.stickX;
  status->fsStickY = s.stickY;
}

void WPADReadClassic(int32_t channel, WPADCLStatus* status) {
  if (status == nullptr) return;
  const Channel* c = ChannelOf(channel);
  // A connected remote with another extension also reads as no controller here, though WPADRead
  // still serves it.
  if (c == nullptr || !c->sample.connected || c->sample.extension != Extension::Classic) {
    *status = WPADCLStatus{};
    status->err = static_cast<int8_t>(WPAD_ERR_NO_CONTROLLER);
    return;
  }
  kestrel::wpad::FillRemote(*c, status);
  status->clButton = c->sample.classicHome ? WPAD_CL_BUTTON_HOME : 0;
}

void WPADClampStick(int32_t, WPADFSStatus* status, uint32_t mode) {
  if (status == nullptr || mode != WPAD_STICK_CLAMP_RANGE) return;
  const auto clamp = [](int8_t value) {
    return static_cast<int8_t>(std::clamp<int32_t>(value, -kWpadStickRange, kWpadStickRange));
  };
  status->fsStickX = clamp(status->fsStickX);
  status->fsStickY = clamp(status->fsStickY);
}

void WPADControlMotor(int32_t channel, uint32_t command) {
  Channel* c = ChannelOf(channel);
  if (c == nullptr) return;
  // A command other than WPAD_MOTOR_RUMBLE stops the motor. The source hears only changes, so
  // repeating a command has no effect.
  const bool on = command == WPAD_MOTOR_RUMBLE;
  if (on == c->motorRunning) return;
  c->motorRunning = on;
  if (c->source != nullptr) c->source->SetMotor(channel, on);
}

bool WPADIsDpdEnabled(int32_t channel) {
  const Channel* c = ChannelOf(channel);
  return c != nullptr && c->dpdEnabled;
}

bool WPADIsOtherKeyHeld(int32_t channel) {
  const Channel* c = ChannelOf(channel);
  return c != nullptr && c->sample.connected && c->sample.otherKey;
}

// Only stores the pair; KPADInit does the allocating, so register before calling it for the blocks
// to come from this allocator.
void WPADRegisterAllocator(WPADAlloc alloc, WPADFree release) {
  kestrel::wpad::State().alloc = alloc;
  kestrel::wpad::State().release = release;
}

void KPADInit() {
  auto& library = kestrel::wpad::State();
  for (Channel& c : library.channels) {
    // A channel that already has a block keeps it, so calling this again allocates nothing more
    // for it. Without an allocator, or when it returns null, KpadOf falls back to the channel's
    // own copy.
    if (c.kpad == nullptr && library.alloc != nullptr) {
      void* block = library.alloc(sizeof(KPADStatus));
      if (block != nullptr) c.kpad = new (block) KPADStatus;
    }
    kestrel::wpad::KpadOf(c) = KPADStatus{};
  }
}

int32_t KPADRead(int32_t channel, KPADStatus* samples, uint32_t count) {
  Channel* c = ChannelOf(channel);
  // Gives at most one sample, the latest, however large the count.
  if (c == nullptr || samples == nullptr || count == 0 || !c->sample.connected) return 0;
  samples[0] = kestrel::wpad::KpadOf(*c);
  return 1;
}

void KPADEnableDPD(int32_t channel) {
  // WPADRead shows the dots at once, from the last sample, while the KPAD dot count changes only
  // at the next successful probe.
  if (Channel* c = ChannelOf(channel)) c->dpdEnabled = true;
}

void KPADDisableDPD(int32_t channel) {
  if (Channel* c = ChannelOf(channel)) c->dpdEnabled = false;
}

void KPADSetAccParam(int32_t channel, float playRadius, float sensitivity) {
  if (Channel* c = ChannelOf(channel)) {
    // Values from the caller are kept within their meaning: a radius of 0 or more, a
    // sensitivity of 0 to 1.
    const bool finite = std::isfinite(playRadius) && std::isfinite(sensitivity);
    // One value that is not finite resets both: a NaN radius with sensitivity 0.5 gives 0 and 1.
    // Clamping alone would let a NaN sensitivity through into the smoothed values, where it would
    // stay.
    c->accelerationParams.playRadius = finite ? std::max(playRadius, 0.0f) : 0.0f;
    c->accelerationParams.sensitivity = finite ? std::clamp(sensitivity, 0.0f, 1.0f) : 1.0f;
  }
}
