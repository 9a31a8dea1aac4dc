/*
 * Turns each controller sample into one filled record in its channel's ring, running the raw
 * values through per-channel filters that carry their state from sample to sample. NewEntry drives
 * the steps in a fixed order: capture, rest detection, gravity and orientation, smoothing,
 * integration, then the pointer. Each step reads what earlier ones left in the filters, so the
 * order matters. The resets nest, from a whole controller down to gravity alone, and the inner
 * ones leave flags that the next filled record reports.
 */
#include "input/KaltoHistory.h"

#include <cmath>

namespace ZQ::Kalto {
namespace {

// Stays null after a failed allocation, so the next GetInstance call tries again.
KaltoHistory* s_history = nullptr;

constexpr float kSensorGain = 0.25f;
constexpr float kGravityGain = 0.02f;
constexpr float kIntegrationGain = 0.25f;
constexpr float kGestureGain = 1.0f;
constexpr float kOrientationGain = 1.0f / 3.0f;
constexpr float kPointerGain = 1.0f / 3.0f;
// A device is still while its smoothed jitter stays below this on every axis, and at
// rest from its fifth still sample on.
constexpr float kStillJitter = 7.0f;
constexpr int32_t kStillSamples = 5;
// Where each device's three axes start in the per-sensor arrays. Indices below kRemoteFirst are
// the stick, which linearOf relies on.
constexpr int kRemoteFirst = 2;
constexpr int kNunchukFirst = 5;

Math::Coordinate3 Newest3(const IIRFilter* filters, int first) {
  return Math::Coordinate3{filters[first].Newest(), filters[first + 1].Newest(), filters[first + 2].Newest()};
}
Math::Coordinate3 Newest3(const CircularBuffer<float, 3>* buffers, int first) {
  return Math::Coordinate3{buffers[first][0], buffers[first + 1][0], buffers[first + 2][0]};
}

// Pitch and roll of a device from its smoothed acceleration, radians.
void PitchAndRoll(const Math::Coordinate3& a, float& pitch, float& roll) {
  // Pitch is the angle to the y axis less a quarter turn: (0, 0, 1) gives 0 and (0, 1, 0) gives
  // -pi/2.
  pitch = a.AngleBetween(Math::Coordinate3{0.0f, 1.0f, 0.0f}) - Math::HalfPi;
  // Roll is measured in the x-z plane, with y dropped. That angle alone covers only -pi/2 to pi/2,
  // so a negative z folds it into the outer half: (-1, 0, -1) gives pi/4 first and then 3pi/4,
  // while (1, 0, -1) ends at -3pi/4.
  float r = Math::Coordinate3{a.x, 0.0f, a.z}.AngleBetween(Math::Coordinate3{1.0f, 0.0f, 0.0f}) - Math::HalfPi;
  if (a.z < 0.0f) r = r > 0.0f ? Math::Pi - r : -Math::Pi - r;
  roll = r;
}

// One still-sample counter: grows while the jitter of the device's three axes stays
// below the limit, else restarts; returns whether the device is at rest.
bool CountStill(const IIRFilter* jitter, int first, int32_t& counter) {
  const bool still = std::fabs(jitter[first].Newest()) < kStillJitter &&
                     std::fabs(jitter[first + 1].Newest()) < kStillJitter &&
                     std::fabs(jitter[first + 2].Newest()) < kStillJitter;
  // A single sample over the limit on one axis throws away the whole count, so four still samples,
  // a jolt and four more never report rest.
  counter = still ? counter + 1 : 0;
  return still && counter >= kStillSamples;
}

}  // namespace

KaltoHistory::ChannelFilters::ChannelFilters()
    : pointerX(kPointerGain), pointerY(kPointerGain), rotatedX(kPointerGain), rotatedY(kPointerGain),
      stickyX(1.0f, 0.0f, 0.007f, 0.1f), stickyY(1.0f, 0.0f, 0.007f, 0.1f) {
  // The array elements are default constructed, so each filter gets its gain by assignment here.
  // All sensors of a group share one gain, the stick's included.
  for (int k = 0; k < kNumSensors; ++k) {
    sensor[k] = IIRFilter(kSensorGain);
    jitter[k] = IIRFilter(kSensorGain);
    gravity[k] = IIRFilter(kGravityGain);
    velocity[k] = IIRFilter(kIntegrationGain);
    position[k] = IIRFilter(kIntegrationGain);
    gesture[k] = IIRFilter(kGestureGain);
    gestureJitter[k] = IIRFilter(kSensorGain);
    orientation[k] = IIRFilter(kOrientationGain);
  }
}

KaltoHistory* KaltoHistory::GetInstance() {
  if (s_history == nullptr) {
    s_history = New<KaltoHistory>();
    if (s_history != nullptr) s_history->Init();
  }
  return s_history;
}

void KaltoHistory::Reset() {
  for (int32_t channel = 0; channel < kNumChannels; ++channel) ResetController(channel);
}

// A channel out of range is ignored, as in the other resets. The still counters are cleared only
// here: ResetFilters and the narrower resets leave them running, which DetectRest depends on.
void KaltoHistory::ResetController(int32_t channel) {
  if (channel < 0 || channel >= kNumChannels) return;
  ChannelFilters& f = m_filters[channel];
  f.remoteStill = f.nunchukStill = f.remoteGestureStill = f.nunchukGestureStill = 0;
  // The buttons start over with the records: the first sample after a reset has no
  // earlier state to compare with.
  for (auto& button : f.buttons) button.Clear();
  ResetFilters(channel);
  ResetHistory(channel);
}

void KaltoHistory::ResetFilters(int32_t channel) {
  if (channel < 0 || channel >= kNumChannels) return;
  ChannelFilters& f = m_filters[channel];
  for (int k = 0; k < kNumSensors; ++k) {
    f.jitter[k].Clear();
    f.gestureJitter[k].Clear();
    f.orientation[k].Clear();
  }
  for (DotPairTracker* tracker : {&f.plainTracker, &f.rotatedTracker}) {
    tracker->pairs.Clear();
    tracker->dotsLost = false;
  }
  for (IIRFilter* filter : {&f.pointerX, &f.pointerY, &f.rotatedX, &f.rotatedY}) filter->Clear();
  f.stickyX.Clear();
  f.stickyY.Clear();
  f.rollBlend = 1.0f;
  f.rollBase = 0.0f;
  // Done through the shared reset, so a full filter reset also raises both flags for the next
  // record.
  ResetAccelerometerFilters(channel);
}

// Called from outside and also in the middle of a sample by DetectRest. The jitter and orientation
// filters are left alone, so rest detection carries on across the restart.
void KaltoHistory::ResetAccelerometerFilters(int32_t channel) {
  if (channel < 0 || channel >= kNumChannels) return;
  ResetGravity(channel);
  ChannelFilters& f = m_filters[channel];
  for (int k = 0; k < kNumSensors; ++k) {
    f.raw[k].Clear();
    f.sensor[k].Clear();
    f.velocity[k].Clear();
    f.position[k].Clear();
    f.gesture[k].Clear();
  }
  f.accelFiltersReset = true;
}

void KaltoHistory::ResetGravity(int32_t channel) {
  if (channel < 0 || channel >= kNumChannels) return;
  ChannelFilters& f = m_filters[channel];
  for (int k = 0; k < kNumSensors; ++k) {
    f.gravity[k].Clear();
    f.linear[k].Clear();
    f.gestureLinear[k].Clear();
  }
  // Stays set until NewEntry copies it into a record and clears it, so a reset between two samples
  // isn't lost.
  f.gravityReset = true;
}

// Drops the records only. The filters keep their state, but GetNewTimestamp starts again from 0.
void KaltoHistory::ResetHistory(int32_t channel) {
  if (channel >= 0 && channel < kNumChannels) m_records[channel].Clear();
}

int KaltoHistory::Count(int32_t channel) const {
  return channel >= 0 && channel < kNumChannels ? m_records[channel].Count() : 0;
}

// The pointer leads into the ring itself, so writing through it changes the stored record. An age
// names a different sample after the next NewEntry.
KaltoOutput* KaltoHistory::GetHistoryOutput(int32_t channel, int age) {
  if (channel < 0 || channel >= kNumChannels || age < 0 || age >= m_records[channel].Count()) return nullptr;
  return &m_records[channel][age];
}

int32_t KaltoHistory::GetNewTimestamp(int32_t channel) {
  const KaltoOutput* newest = Newest(channel);
  return newest != nullptr ? newest->timestamp + 1 : 0;
}

bool KaltoHistory::DidAccelerometerFiltersResetAtSomePoint(int32_t channel, int n) {
  // Too short a history counts as a reset: with 4 records and n = 5 the answer is true. It also
  // guarantees that the lookups in the loop find a record.
  if (Count(channel) < n) return true;
  for (int age = 0; age < n; ++age) {
    const KaltoOutput* record = GetHistoryOutput(channel, age);
    if (record->remoteAccelFiltersReset || record->nunchukAccelFiltersReset) return true;
  }
  return false;
}

// Returns null for a channel out of range. Otherwise the record is filled in place in the ring,
// and `processed` stays false until Machine::Update has run its sequences on it.
KaltoOutput* KaltoHistory::NewEntry(int32_t channel, const Input& input) {
  if (channel < 0 || channel >= kNumChannels) return nullptr;
  ChannelFilters& f = m_filters[channel];
  // Pushing a default record first means that no field carries over from the sample whose slot is
  // reused.
  m_records[channel].Push(KaltoOutput{});
  KaltoOutput& record = m_records[channel][0];
  record.timestamp = input.timestamp;
  record.channel = channel;
  record.processed = false;
  CaptureSample(f, input, record);
  DetectRest(channel, f, record);
  // Copied after DetectRest, so a restart triggered by this very sample is reported in its own
  // record. There is one flag per channel, hence the remote and Nunchuk fields get the same value.
  record.remoteGravityReset = record.nunchukGravityReset = f.gravityReset;
  record.remoteAccelFiltersReset = record.nunchukAccelFiltersReset = f.accelFiltersReset;
  f.gravityReset = f.accelFiltersReset = false;
  // Gravity must be updated before FilterSensors, which subtracts it, and both before Integrate,
  // which adds up the difference.
  FilterGravityAndOrientation(f, record);
  FilterSensors(f, record);
  Integrate(f, record);
  ProcessSensorPoints(channel, input, record);
  ProcessRotationallyCorrectedSensorPoints(channel, input, record);
  return &record;
}

void KaltoHistory::CaptureSample(ChannelFilters& f, const Input& input, KaltoOutput& record) {
  for (int k = kNumSensors - 1; k >= 0; --k) f.raw[k].Push(static_cast<float>(input.sensors[k]));
  record.stick = Math::Coordinate2{f.raw[0][0], f.raw[1][0]};
  record.remoteRawAccel = Newest3(f.raw, kRemoteFirst);
  record.nunchukRawAccel = Newest3(f.raw, kNunchukFirst);
  for (int i = 0; i < kNumButtons; ++i) {
    f.buttons[i].Push(input.buttons[i]);
    record.buttons[i] = f.buttons[i][0];
    // Needs two samples since the last ResetController, so the first one reports false for every
    // button whatever its state.
    record.buttonsUnchanged[i] = f.buttons[i].Count() >= 2 && f.buttons[i][0] == f.buttons[i][1];
  }
}

void KaltoHistory::DetectRest(int32_t channel, ChannelFilters& f, KaltoOutput& record) {
  for (int k = kNumSensors - 1; k >= 0; --k) {
    const float change = f.raw[k][0] - f.raw[k][1];
    // FilterSensors pushes this sample later, so the count covers earlier samples only. Until the
    // filter holds two values the change is taken as zero, which keeps the jump after a clear from
    // looking like movement.
    f.jitter[k].Push(f.sensor[k].Count() < 2 ? 0.0f : change);
    f.gestureJitter[k].Push(f.gesture[k].Count() < 2 ? 0.0f : change);
  }
  record.remoteAtRest = CountStill(f.jitter, kRemoteFirst, f.remoteStill);
  record.nunchukAtRest = CountStill(f.jitter, kNunchukFirst, f.nunchukStill);
  record.remoteGestureAtRest = CountStill(f.gestureJitter, kRemoteFirst, f.remoteGestureStill);
  record.nunchukGestureAtRest = CountStill(f.gestureJitter, kNunchukFirst, f.nunchukGestureStill);
  // Both devices at rest: the acceleration filters restart once, in the sample where
  // the second device's counter reaches the limit.
  const bool remoteJustRested = record.remoteGestureAtRest && f.remoteGestureStill == kStillSamples;
  const bool nunchukJustRested = record.nunchukGestureAtRest && f.nunchukGestureStill == kStillSamples;
  // The equality with the limit makes this fire once per rest. The reset leaves the counters
  // alone, so the next still sample counts 6 and no longer matches; clearing them would restart
  // the filters every five samples for as long as the devices lay still.
  if ((remoteJustRested && record.nunchukGestureAtRest) || (nunchukJustRested && record.remoteGestureAtRest)) {
    ResetAccelerometerFilters(channel);
  }
  record.remoteJitter = Newest3(f.gestureJitter, kRemoteFirst);
  record.nunchukJitter = Newest3(f.gestureJitter, kNunchukFirst);
}

void KaltoHistory::FilterGravityAndOrientation(ChannelFilters& f, KaltoOutput& record) {
  for (int k = kNumSensors - 1; k >= 0; --k) f.gravity[k].Push(f.raw[k][0]);
  record.remoteGravity = Newest3(f.gravity, kRemoteFirst);
  record.nunchukGravity = Newest3(f.gravity, kNunchukFirst);
  for (int k = kNumSensors - 1; k >= 0; --k) f.orientation[k].Push(f.raw[k][0]);
  record.remoteOrientationAccel = Newest3(f.orientation, kRemoteFirst);
  record.nunchukOrientationAccel = Newest3(f.orientation, kNunchukFirst);
  // Both angles come from the orientation filters, which have their own gain, and not from the
  // gravity estimate.
  PitchAndRoll(record.remoteOrientationAccel, record.remotePitch, record.remoteRoll);
  PitchAndRoll(record.nunchukOrientationAccel, record.nunchukPitch, record.nunchukRoll);
}

void KaltoHistory::FilterSensors(ChannelFilters& f, KaltoOutput& record) {
  // The stick has no gravity: its linear value is the smoothed value itself.
  const auto linearOf = [&f](const IIRFilter* filters, int k) {
    return k < kRemoteFirst ? filters[k].Newest() : filters[k].Newest() - f.gravity[k].Newest();
  };
  for (int k = 0; k < kNumSensors; ++k) f.sensor[k].Push(f.raw[k][0]);
  // Runs after the whole sensor group has been pushed, since linearOf reads the newest smoothed
  // value. A smoothed 12 over a gravity of 10 gives 2.
  for (int k = kNumSensors - 1; k >= 0; --k) f.linear[k].Push(linearOf(f.sensor, k));
  record.remoteSensorAccel = Newest3(f.sensor, kRemoteFirst);
  record.nunchukSensorAccel = Newest3(f.sensor, kNunchukFirst);
  record.remoteLinearAccel = Newest3(f.linear, kRemoteFirst);
  record.nunchukLinearAccel = Newest3(f.linear, kNunchukFirst);

  // The same two steps with the gesture gain. The linear values made here are the ones Machine
  // compares with a motile's own rest threshold.
  for (int k = 0; k < kNumSensors; ++k) f.gesture[k].Push(f.raw[k][0]);
  for (int k = kNumSensors - 1; k >= 0; --k) f.gestureLinear[k].Push(linearOf(f.gesture, k));
  record.remoteGestureAccel = Newest3(f.gesture, kRemoteFirst);
  record.nunchukGestureAccel = Newest3(f.gesture, kNunchukFirst);
  record.remoteGestureLinearAccel = Newest3(f.gestureLinear, kRemoteFirst);
  record.nunchukGestureLinearAccel = Newest3(f.gestureLinear, kNunchukFirst);
}

void KaltoHistory::Integrate(ChannelFilters& f, KaltoOutput& record) {
  // The rest flag sits in the loop condition, so either all three axes of a device are cleared or
  // none. The loop below then restarts them at zero, which stops small errors from building up
  // while the device lies still.
  for (int k = kRemoteFirst; k < kNunchukFirst && record.remoteAtRest; ++k) f.velocity[k].Clear();
  for (int k = kNunchukFirst; k < kNumSensors && record.nunchukAtRest; ++k) f.velocity[k].Clear();
  for (int k = kNumSensors - 1; k >= 0; --k) {
    if (f.raw[k].Count() > 0 && f.velocity[k].Count() > 0) {
      // Adds the gravity-free acceleration once per sample, so velocity is per sample and not per
      // second. From a velocity of 3, with 12 smoothed and 10 gravity, it pushes 5.
      f.velocity[k].Push(f.velocity[k].Newest() + (f.sensor[k].Newest() - f.gravity[k].Newest()));
    } else {
      f.velocity[k].Clear();
      f.velocity[k].Push(0.0f);
    }
  }
  record.remoteVelocity = Newest3(f.velocity, kRemoteFirst);
  record.nunchukVelocity = Newest3(f.velocity, kNunchukFirst);
  // Uses the velocity just updated above. At rest that velocity is zero, so the position holds its
  // place; it goes back to zero only when its filter has been cleared.
  for (int k = kNumSensors - 1; k >= 0; --k) {
    if (f.velocity[k].Count() > 0 && f.position[k].Count() > 0) {
      f.position[k].Push(f.position[k].Newest() + f.velocity[k].Newest());
    } else {
      f.position[k].Clear();
      f.position[k].Push(0.0f);
      f.position[k].Push(0.0f);
    }
  }
  record.remotePosition = Newest3(f.position, kRemoteFirst);
  record.nunchukPosition = Newest3(f.position, kNunchukFirst);
}

}  // namespace ZQ::Kalto
