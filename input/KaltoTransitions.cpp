/*
 * Decides, sample by sample, whether a channel's recent motion meets one step of a gesture. The
 * motion tests take records from KaltoHistory, constrain their vectors by an axis and compare size
 * and angle. The rest-state test and the rest modifiers work through TransitionRuntimeData
 * instead, so what one step sets there is seen by later ones. A dual-device parent runs two
 * children on that same data and notes in it which device has passed. Definitions are filled by
 * Set or Serialize before they run, and running changes the runtime data, not the definition.
 */
#include "input/KaltoTransitions.h"

#include <cmath>

#include "core/MathFun.h"
#include "input/KaltoDefinitions.h"
#include "input/KaltoHistory.h"
#include "input/KaltoSerializer.h"

namespace ZQ::Kalto {
namespace {

// Magnitude peaks: the smallest peak, the least fall to either end of the window, and
// the samples between two peaks of one device.
constexpr float kMinimumPeak = 15.0f;
constexpr float kPeakMargin = 0.48f;
constexpr int32_t kPeakWindow = 4;

float Degrees(float radians) { return kestrel::core::RadiansToDegrees(radians); }

// Any device other than the remote reads the Nunchuk's vectors, so this lookup does not reject a
// bad device number.
const Math::Coordinate3& GestureVector(const KaltoOutput& record, int32_t device, bool useGestureVector) {
  if (device == kDeviceRemote) return useGestureVector ? record.remoteGestureAccel : record.remoteGestureLinearAccel;
  return useGestureVector ? record.nunchukGestureAccel : record.nunchukGestureLinearAccel;
}

Math::Coordinate3 Constrained(const KaltoOutput& record, int32_t device, const MotionVectorChoice& choice) {
  return ConstrainVector(GestureVector(record, device, choice.useGestureVector), choice.project, choice.remove,
                         choice.axis);
}

void SetChoice(MotionVectorChoice& choice, bool useGestureVector, bool project, bool remove,
               const Math::Coordinate3& axis) {
  choice.useGestureVector = useGestureVector;
  choice.project = project;
  choice.remove = remove;
  choice.axis = axis;
  choice.axisMagnitude = axis.Magnitude();
}

bool SerializeChoice(Serializer& s, MotionVectorChoice& choice) {
  const bool ok = s.Bool(choice.useGestureVector) && s.Bool(choice.project) && s.Bool(choice.remove) &&
                  s.Vector(choice.axis);
  // The length is not part of the record, so it is worked out again from the axis after each
  // transfer.
  choice.axisMagnitude = choice.axis.Magnitude();
  return ok;
}

// The answer of a test with a pass-on-match and a fail-on-opposite rule.
int32_t MatchResult(bool seen, bool expected, bool passOnMatch, bool failOnOpposite) {
  // With both rules off the answer stays kWait whatever is seen. With only passOnMatch set, a
  // mismatch waits for a later sample; with only failOnOpposite set, a match waits and a mismatch
  // ends the attempt.
  if (passOnMatch && seen == expected) return kPassed;
  if (failOnOpposite && seen != expected) return kFailed;
  return kWait;
}

// A child of a dual-device transition read from a record: its type, then its own record.
bool SerializeChild(Serializer& s, TransitionDefinition*& child) {
  // A missing child is written as type -1 with no record after it. Reading has to learn the type
  // first, because the factory needs it to make the object that then reads its own record.
  int32_t type = child != nullptr ? child->GetRunTimeType() : -1;
  if (!s.Int32(type)) return false;
  if (!s.IsWriting()) {
    if (type == -1) {
      child = nullptr;
      return true;
    }
    child = Factory::MakeTransition(type);
    if (child == nullptr) return false;
  }
  return child == nullptr || child->Serialize(s);
}

}  // namespace

bool TransitionRuntimeData::IsAccelerometerAtRest(int32_t device) const {
  if (device != kDeviceRemote && device != kDeviceNunchuk) return true;
  // The comparison is strict: with 5 samples required, a count of 5 is not yet at rest and 6 is.
  // Fresh data holds 0 for both, so a known device starts out as not at rest.
  return restCount[device] > restRequired[device];
}

Math::Coordinate3 ConstrainVector(const Math::Coordinate3& v, bool project, bool remove, const Math::Coordinate3& axis) {
  if (!project && !remove) return v;
  const float axisSquared = axis.Dot(axis);
  if (!(axisSquared > 0.0f)) return v;  // a zero axis has no direction to constrain to
  // Dividing by the squared length means the axis need not be a unit vector. For v (3, 4, 0) and
  // axis (2, 0, 0) the factor is 6 / 4 = 1.5, so p is (3, 0, 0); project returns that and remove
  // returns (0, 4, 0). With both flags set, project wins.
  const Math::Coordinate3 p = axis * (axis.Dot(v) / axisSquared);
  return project ? p : v - p;
}

// Entering and leaving succeed unless a kind overrides them, while the default Run fails, so a
// kind without its own Run can never be passed.
int32_t TransitionDefinition::Enter(int32_t, TransitionRuntimeData&) { return kPassed; }
int32_t TransitionDefinition::Exit(int32_t, TransitionRuntimeData&) { return kPassed; }
int32_t TransitionDefinition::Run(int32_t, TransitionRuntimeData&) { return kFailed; }

int32_t TransitionDefinition::GetNumberOfTotalDescendants() const {
  int32_t total = 0;
  for (int32_t i = 0; i < GetNumberOfChildren(); ++i) {
    // Counts the child itself plus whatever lies below it; a parent with two leaf children gives
    // 2.
    if (const TransitionDefinition* child = GetChild(i)) total += 1 + child->GetNumberOfTotalDescendants();
  }
  return total;
}

void DeleteTransition(TransitionDefinition* transition) {
  if (transition == nullptr) return;
  // The memory goes back to the platform's allocator, so the destructor is called by hand instead
  // of using delete. Children are left alone, and a parent's pointers to them must not be followed
  // once they are destroyed.
  transition->~TransitionDefinition();
  sPlatform->Free(transition);
}

// --- MagnitudeThreshold

void MagnitudeThreshold::Set(int32_t device_, const Math::Coordinate3& direction_, bool passOnRelease_,
                             bool passWhileMatched_, float threshold_, float matchAngle_, float failAngle_,
                             bool useGestureVector, bool project, bool remove, const Math::Coordinate3& axis) {
  device = device_;
  direction = direction_;
  directionMagnitude = direction.Magnitude();
  passOnRelease = passOnRelease_;
  passWhileMatched = passWhileMatched_;
  threshold = threshold_;
  matchAngle = matchAngle_;
  failAngle = failAngle_;
  SetChoice(vector, useGestureVector, project, remove, axis);
}

int32_t MagnitudeThreshold::Run(int32_t channel, TransitionRuntimeData&) {
  KaltoHistory* history = KaltoHistory::GetInstance();
  // The test compares the newest sample with the one before it, so both must exist.
  if (history->Count(channel) < 2 || history->DidAccelerometerFiltersResetAtSomePoint(channel, 2)) return kWait;
  // The wanted direction is constrained exactly like the samples; otherwise the angle would
  // include a component that had been taken out of only one of the two vectors.
  const Math::Coordinate3 wanted = ConstrainVector(direction, vector.project, vector.remove, vector.axis);
  // 0 matched, 1 neither, 2 the wrong way.
  int32_t states[2];
  for (int age = 0; age < 2; ++age) {
    const Math::Coordinate3 c = Constrained(*history->GetHistoryOutput(channel, age), device, vector);
    const float magnitude = c.Magnitude();
    const float angle = Degrees(c.AngleBetween(wanted));
    // With threshold 40, matchAngle 30 and failAngle 60, a magnitude of 50 is matched at 20
    // degrees, neither at 45 and the wrong way at 70. A magnitude of exactly 40 is neither at any
    // angle. The wrong way is tested first, so it wins if the two angle ranges overlap.
    if (magnitude > threshold && angle > failAngle) {
      states[age] = 2;
    } else if (magnitude > threshold && angle < matchAngle) {
      states[age] = 0;
    } else {
      states[age] = 1;
    }
  }
  // A newest sample going the wrong way fails in every mode, even when the sample before it
  // matched and passOnRelease is waiting for a release.
  if (states[0] == 2) return kFailed;
  if (states[0] == 0) {
    // passOnRelease is looked at before passWhileMatched and so overrides it.
    if (passOnRelease) return kWait;
    if (passWhileMatched) return kPassed;
    // Passes only on the sample where the match begins. A match already present on the previous
    // sample keeps waiting.
    return states[1] != 0 ? kPassed : kWait;
  }
  // The newest sample is neither here. If the previous one matched, the match has just ended: that
  // is the release passOnRelease waits for, and a failure in the other modes.
  if (passOnRelease) return states[1] == 0 ? kPassed : kWait;
  return states[1] == 0 ? kFailed : kWait;
}

bool MagnitudeThreshold::Serialize(Serializer& s) {
  const bool ok = s.Int16(device) && s.Vector(direction) && s.Bool(passOnRelease) && s.Bool(passWhileMatched) &&
                  s.Float(threshold) && s.Float(matchAngle) && s.Float(failAngle) && SerializeChoice(s, vector);
  directionMagnitude = direction.Magnitude();
  return ok;
}

// --- MagnitudePeak

void MagnitudePeak::Set(int32_t device_, const Math::Coordinate3& direction_, float minimumPeak_, float maximumPeak_,
                        float maximumAngle_, bool useGestureVector, bool project, bool remove,
                        const Math::Coordinate3& axis) {
  device = device_;
  direction = direction_;
  directionMagnitude = direction.Magnitude();
  minimumPeak = minimumPeak_;
  maximumPeak = maximumPeak_;
  maximumAngle = maximumAngle_;
  SetChoice(vector, useGestureVector, project, remove, axis);
}

int32_t MagnitudePeak::Run(int32_t channel, TransitionRuntimeData& data) {
  // The device indexes lastPeakTime below, so it must be checked before that access.
  if (!IsKnownDevice(device)) return kFailed;
  KaltoHistory* history = KaltoHistory::GetInstance();
  if (history->Count(channel) < kPeakWindow || history->DidAccelerometerFiltersResetAtSomePoint(channel, kPeakWindow)) {
    return kWait;
  }
  const int32_t newestTime = history->Newest(channel)->timestamp;
  // One peak stays inside the window for several samples, at age 1 and then at age 2. The gap
  // since the last accepted peak of this device keeps it from being counted twice.
  if (newestTime - data.lastPeakTime[device] < kPeakWindow) return kWait;
  Math::Coordinate3 c[kPeakWindow];
  float m[kPeakWindow];
  int peakAge = 0;
  for (int age = 0; age < kPeakWindow; ++age) {
    c[age] = Constrained(*history->GetHistoryOutput(channel, age), device, vector);
    m[age] = c[age].Magnitude();
    // The strict comparison keeps the newest of several equal maxima.
    if (m[age] > m[peakAge]) peakAge = age;
  }
  // The peak must have a neighbour on both sides. A maximum at age 0 may still be growing, and one
  // at age 3 shows nothing of its rise.
  if (peakAge != 1 && peakAge != 2) return kWait;
  const float peak = m[peakAge];
  // Magnitudes 20, 24, 22, 18 from newest to oldest put the peak at age 1. It clears the floor of
  // 15, and the ends lie 4 and 6 below it, so the shape checks that follow decide.
  if (peak < kMinimumPeak || std::fabs(m[0] - peak) < kPeakMargin || std::fabs(m[kPeakWindow - 1] - peak) < kPeakMargin) {
    return kWait;
  }
  for (int age = 0; age < peakAge; ++age) {
    if (m[age] > m[age + 1]) return kWait;  // falls from the peak to the newest
  }
  for (int age = peakAge; age < kPeakWindow - 1; ++age) {
    if (m[age + 1] > m[age]) return kWait;  // rises from the oldest to the peak
  }
  const Math::Coordinate3 wanted = ConstrainVector(direction, vector.project, vector.remove, vector.axis);
  // From here on a true peak has been found, so one of the wrong size or direction fails instead
  // of waiting. With minimumPeak 30, a peak of 24 fails, while one of 12 was already passed over
  // above as too small to count.
  if (peak < minimumPeak || peak > maximumPeak || Degrees(c[peakAge].AngleBetween(wanted)) > maximumAngle) {
    return kFailed;
  }
  // Steps back one time unit per record: a peak at age 1 with the newest sample at time 100 is
  // dated 99. The spacing rule stores the detection time, 100, not the peak's own.
  data.peakTime = newestTime - peakAge;
  data.lastPeakTime[device] = newestTime;
  return kPassed;
}

bool MagnitudePeak::Serialize(Serializer& s) {
  const bool ok = s.Int16(device) && s.Vector(direction) && s.Float(minimumPeak) && s.Float(maximumPeak) &&
                  s.Float(maximumAngle) && SerializeChoice(s, vector);
  directionMagnitude = direction.Magnitude();
  return ok;
}

// --- AccelerometerAtRest

void AccelerometerAtRest::Set(int32_t device_, bool expectAtRest_, bool passOnMatch_, bool failOnOpposite_) {
  device = device_;
  expectAtRest = expectAtRest_;
  passOnMatch = passOnMatch_;
  failOnOpposite = failOnOpposite_;
}

int32_t AccelerometerAtRest::Run(int32_t channel, TransitionRuntimeData& data) {
  // The rest counters live in the runtime data, not in the history; an empty history only means
  // there is no sample to judge yet.
  if (KaltoHistory::GetInstance()->Count(channel) == 0) return kWait;
  return MatchResult(data.IsAccelerometerAtRest(device), expectAtRest, passOnMatch, failOnOpposite);
}

bool AccelerometerAtRest::Serialize(Serializer& s) {
  return s.Int16(device) && s.Bool(expectAtRest) && s.Bool(passOnMatch) && s.Bool(failOnOpposite);
}

// --- AccelerometerOrientation

void AccelerometerOrientation::Set(int32_t device_, const Math::Coordinate3& direction_, bool expectWithin_,
                                   bool passOnMatch_, bool failOnOpposite_, float minimumMagnitude_,
                                   float maximumAngle_) {
  device = device_;
  direction = direction_;
  directionMagnitude = direction.Magnitude();
  expectWithin = expectWithin_;
  passOnMatch = passOnMatch_;
  failOnOpposite = failOnOpposite_;
  minimumMagnitude = minimumMagnitude_;
  maximumAngle = maximumAngle_;
}

int32_t AccelerometerOrientation::Run(int32_t channel, TransitionRuntimeData&) {
  const KaltoOutput* newest = KaltoHistory::GetInstance()->Newest(channel);
  if (newest == nullptr) return kWait;
  const Math::Coordinate3& v = device == kDeviceRemote ? newest->remoteOrientationAccel : newest->nunchukOrientationAccel;
  // A vector shorter than the minimum is not trusted for its direction, so it neither passes nor
  // fails the test, whichever rules are set.
  if (v.Magnitude() < minimumMagnitude) return kWait;
  // The limit itself counts as within: with maximumAngle 30, exactly 30 degrees is inside.
  const bool within = Degrees(v.AngleBetween(direction)) <= maximumAngle;
  return MatchResult(within, expectWithin, passOnMatch, failOnOpposite);
}

bool AccelerometerOrientation::Serialize(Serializer& s) {
  const bool ok = s.Int16(device) && s.Vector(direction) && s.Bool(expectWithin) && s.Bool(passOnMatch) &&
                  s.Bool(failOnOpposite) && s.Float(minimumMagnitude) && s.Float(maximumAngle);
  directionMagnitude = direction.Magnitude();
  return ok;
}

// --- AtRestResetDelay

void AtRestResetDelay::Set(bool useDefault_, int32_t delay_) {
  useDefault = useDefault_;
  delay = delay_;
}

int32_t AtRestResetDelay::Run(int32_t, TransitionRuntimeData& data) {
  // The default is expressed as 0, which makes it the same as an explicit delay of 0. The test
  // passes at once, and the value stays in the candidate's data for the steps that follow.
  data.maxRestFrames = useDefault ? 0 : delay;
  return kPassed;
}

bool AtRestResetDelay::Serialize(Serializer& s) { return s.Bool(useDefault) && s.Int32(delay); }

// --- AtRestSetCriteria

void AtRestSetCriteria::Set(int32_t device_, bool useDefault_, float threshold_, int32_t requiredSamples_) {
  device = device_;
  useDefault = useDefault_;
  threshold = threshold_;
  requiredSamples = requiredSamples_;
}

int32_t AtRestSetCriteria::Run(int32_t, TransitionRuntimeData& data) {
  if (!IsKnownDevice(device)) return kFailed;
  // The threshold and sample count are copied even when the default is chosen; this flag is what
  // tells the two cases apart. IsAccelerometerAtRest compares against restRequired without looking
  // at the flag.
  data.customRestCriteria[device] = !useDefault;
  data.restThreshold[device] = threshold;
  data.restRequired[device] = requiredSamples;
  // Stillness counted under the earlier criteria must not satisfy the new ones, so counting starts
  // over.
  data.restCount[device] = 0;
  return kPassed;
}

bool AtRestSetCriteria::Serialize(Serializer& s) {
  return s.Int16(device) && s.Bool(useDefault) && s.Float(threshold) && s.Int32(requiredSamples);
}

// --- AccelerometerAtRestInPast

void AccelerometerAtRestInPast::Set(int32_t device_, float threshold_, bool expectAtRest_, bool passOnMatch_,
                                    bool failOnOpposite_, int32_t minimumRun_, int32_t maximumRun_,
                                    int32_t windowStart_, int32_t windowEnd_, bool useGestureVector, bool project,
                                    bool remove, const Math::Coordinate3& axis) {
  device = device_;
  threshold = threshold_;
  expectAtRest = expectAtRest_;
  passOnMatch = passOnMatch_;
  failOnOpposite = failOnOpposite_;
  minimumRun = minimumRun_;
  maximumRun = maximumRun_;
  windowStart = windowStart_;
  windowEnd = windowEnd_;
  SetChoice(vector, useGestureVector, project, remove, axis);
}

int32_t AccelerometerAtRestInPast::Run(int32_t channel, TransitionRuntimeData&) {
  KaltoHistory* history = KaltoHistory::GetInstance();
  const int count = history->Count(channel);
  // The shortest run has to fit behind the start of the window: windowStart 2 and minimumRun 3
  // need ages 2, 3 and 4, hence 5 records.
  if (count < windowStart + minimumRun) return kWait;
  int32_t run = 0;
  bool found = false;
  // Walks back in time from windowStart; windowEnd is exclusive, and a history shorter than the
  // window ends the search early.
  for (int32_t age = windowStart; !found && age < windowEnd && age < count; ++age) {
    const KaltoOutput* record = history->GetHistoryOutput(channel, age);
    if (record == nullptr) break;
    if (Constrained(*record, device, vector).Magnitude() < threshold) {
      run += 1;
      // With minimumRun 3 and maximumRun 5, the third still sample in a row settles the search. A
      // moving sample after only two sets the run back to 0.
      if (run >= minimumRun) found = maximumRun >= run;
    } else if (minimumRun <= run && run <= maximumRun) {
      found = true;
    } else {
      run = 0;
    }
  }
  if (!found && run >= minimumRun) found = maximumRun >= run;
  // Not finding a run is an answer too: with expectAtRest false and passOnMatch set, a window
  // without one passes.
  return MatchResult(found, expectAtRest, passOnMatch, failOnOpposite);
}

bool AccelerometerAtRestInPast::Serialize(Serializer& s) {
  // The order of these calls is the record's layout, for writing and reading alike, so reordering
  // them changes the format.
  return s.Int16(device) && s.Float(threshold) && s.Bool(expectAtRest) && s.Bool(passOnMatch) &&
         s.Bool(failOnOpposite) && s.Int32(minimumRun) && s.Int32(maximumRun) && s.Int32(windowStart) &&
         s.Int32(windowEnd) && SerializeChoice(s, vector);
}

// --- DualDeviceTransition

void DualDeviceTransition::Set(TransitionDefinition* first, TransitionDefinition* second, bool repeatFirst,
                               bool repeatSecond) {
  firstChild = first;
  secondChild = second;
  allowRepeatFirst = repeatFirst;
  allowRepeatSecond = repeatSecond;
}

int32_t DualDeviceTransition::GetNumberOfChildren() const {
  return (firstChild != nullptr ? 1 : 0) + (secondChild != nullptr ? 1 : 0);
}

TransitionDefinition* DualDeviceTransition::GetChild(int32_t index) const {
  TransitionDefinition* children[2] = {firstChild, secondChild};
  int32_t seen = 0;
  for (TransitionDefinition* child : children) {
    if (child == nullptr) continue;
    // The index counts only children that are present, in step with GetNumberOfChildren: with just
    // a second child set, index 0 returns it.
    if (seen++ == index) return child;
  }
  return nullptr;
}

int32_t DualDeviceTransition::Enter(int32_t, TransitionRuntimeData& data) {
  // Marks left by an earlier dual-device step of the same candidate would otherwise count as
  // passes here. The children's own Enter is not called.
  for (bool& flag : data.dualDeviceSuccess) flag = false;
  return kPassed;
}

int32_t DualDeviceTransition::Run(int32_t channel, TransitionRuntimeData& data) {
  if (firstChild == nullptr || secondChild == nullptr) return kFailed;
  // Both children run before any result is judged, so their changes to the shared data happen even
  // when the parent then fails.
  const int32_t firstResult = firstChild->Run(channel, data);
  const int32_t secondResult = secondChild->Run(channel, data);
  const int32_t firstDevice = firstChild->GetDevice();
  const int32_t secondDevice = secondChild->GetDevice();
  // Only the pair 1 and 2, in either order, gets through. Children that report device 0, such as a
  // rest delay or another dual-device parent, make this one fail.
  if (firstDevice == 0 || secondDevice == 0 || firstDevice == secondDevice || !IsKnownDevice(firstDevice) ||
      !IsKnownDevice(secondDevice)) {
    return kFailed;
  }
  const struct {
    int32_t result;
    int32_t device;
    bool allowRepeat;
  } children[2] = {{firstResult, firstDevice, allowRepeatFirst}, {secondResult, secondDevice, allowRepeatSecond}};
  for (const auto& child : children) {
    if (child.result == kFailed || child.result < kWait || child.result > kComplete) return kFailed;
    if (child.result == kPassed || child.result == kComplete) {
      // A device that has already passed may pass again while the other is still awaited. If the
      // first child passes on sample 10 and again on sample 16 before the second has passed, the
      // parent fails unless allowRepeatFirst is set.
      if (data.dualDeviceSuccess[child.device] && !child.allowRepeat) return kFailed;
      data.dualDeviceSuccess[child.device] = true;
    }
  }
  // The marks last from one run to the next, so the two devices need not pass on the same sample.
  return data.dualDeviceSuccess[firstDevice] && data.dualDeviceSuccess[secondDevice] ? kPassed : kWait;
}

bool DualDeviceTransition::Serialize(Serializer& s) {
  // Each child's type and record are written in place, ahead of the parent's own flags. Unlike the
  // other bools here, these two read any non-zero byte as true.
  return SerializeChild(s, firstChild) && SerializeChild(s, secondChild) && s.Bool(allowRepeatFirst, true) &&
         s.Bool(allowRepeatSecond, true);
}

}  // namespace ZQ::Kalto
