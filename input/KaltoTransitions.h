#pragma once
// A transition is one test of a gesture sequence. On every sample a candidate match
// runs the test it stands on against the channel's newest history records and the
// candidate's shared runtime data; the test answers wait, passed or failed. The kinds:
// a magnitude peak, a magnitude threshold crossed in a direction, at rest, an
// orientation, two modifiers of the candidate's rest rules, a parent that needs both
// devices, and a run of still samples in a window of the past. Angles of parameters
// are degrees; accelerations are in the input's counts.

#include <cstdint>

#include "input/KaltoTypes.h"

namespace ZQ::Kalto {

class Serializer;

// A transition's answer; a candidate's step also gives kComplete.
enum TransitionResult : int32_t { kWait = 0, kPassed = 1, kFailed = 2, kComplete = 3 };

// The factory types (and run-time types) of the library's objects.
enum FactoryType : int32_t {
  kTypeMachineDefinition = 0,
  kTypeSequenceDefinition = 1,
  kTypeMagnitudePeak = 2,
  kTypeMagnitudeThreshold = 3,
  kTypeAccelerometerAtRest = 4,
  kTypeAccelerometerOrientation = 5,
  kTypeAtRestResetDelay = 6,
  kTypeDualDeviceTransition = 7,
  kTypeAtRestSetCriteria = 8,
  kTypeAccelerometerAtRestInPast = 9,
  kNumFactoryTypes = 10,
};

// The state that the tests of one candidate share; all zero when it starts. Arrays of
// three are indexed by device (0, 1 the remote, 2 the Nunchuk).
struct TransitionRuntimeData {
  int32_t sequenceStartTime = 0;
  int32_t transitionEnterTime = 0;
  int32_t currentTime = 0;
  int32_t restFrames = 0;     // samples with both devices at rest beyond their criteria
  int32_t maxRestFrames = 0;  // set by AtRestResetDelay
  int32_t enteredType = 0;    // the transition entered after the last pass
  int32_t enteredDevice = 0;
  int32_t enteredTime = 0;
  int32_t peakTime = 0;  // set by MagnitudePeak
  int32_t lastPeakTime[3] = {};
  bool dualDeviceSuccess[3] = {};
  bool customRestCriteria[3] = {};
  float restThreshold[3] = {};
  int32_t restRequired[3] = {};
  int32_t restCount[3] = {};

  // True for any device other than 1 and 2; else more still samples than required.
  bool IsAccelerometerAtRest(int32_t device) const;
};

// Whether a device indexes the runtime data's arrays.
inline bool IsKnownDevice(int32_t device) { return device >= 0 && device <= 2; }

// v with its component along the axis kept (project) or removed (remove); v itself
// when neither is set or the axis is zero.
Math::Coordinate3 ConstrainVector(const Math::Coordinate3& v, bool project, bool remove, const Math::Coordinate3& axis);

class TransitionDefinition {
 public:
  virtual ~TransitionDefinition() = default;
  virtual int32_t GetRunTimeType() const = 0;
  virtual int32_t GetDevice() const = 0;
  // Writes or reads the transition's record; false when it does not fit or is wrong.
  virtual bool Serialize(Serializer& serializer) = 0;
  virtual int32_t Enter(int32_t channel, TransitionRuntimeData& data);
  virtual int32_t Exit(int32_t channel, TransitionRuntimeData& data);
  virtual int32_t Run(int32_t channel, TransitionRuntimeData& data);
  virtual int32_t GetNumberOfChildren() const { return 0; }
  // The children and all their descendants.
  virtual int32_t GetNumberOfTotalDescendants() const;
  virtual TransitionDefinition* GetChild(int32_t) const { return nullptr; }
};

// Destroys a transition made by the factory and gives its memory back.
void DeleteTransition(TransitionDefinition* transition);

// The vectors a motion test reads, and whether each names the gesture vector (the
// acceleration as received) or the gesture linear vector (gravity taken away).
struct MotionVectorChoice {
  bool useGestureVector = false;
  bool project = false;
  bool remove = false;
  Math::Coordinate3 axis;
  float axisMagnitude = 0.0f;
};

class MagnitudePeak final : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return kTypeMagnitudePeak; }
  int32_t GetDevice() const override { return device; }
  bool Serialize(Serializer& serializer) override;
  int32_t Run(int32_t channel, TransitionRuntimeData& data) override;
  void Set(int32_t device, const Math::Coordinate3& direction, float minimumPeak, float maximumPeak,
           float maximumAngle, bool useGestureVector, bool project, bool remove, const Math::Coordinate3& axis);

  int32_t device = 0;
  Math::Coordinate3 direction;
  float directionMagnitude = 0.0f;
  float minimumPeak = -1.0f;
  float maximumPeak = -1.0f;
  float maximumAngle = -1.0f;
  MotionVectorChoice vector;
};

class MagnitudeThreshold final : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return kTypeMagnitudeThreshold; }
  int32_t GetDevice() const override { return device; }
  bool Serialize(Serializer& serializer) override;
  int32_t Run(int32_t channel, TransitionRuntimeData& data) override;
  void Set(int32_t device, const Math::Coordinate3& direction, bool passOnRelease, bool passWhileMatched,
           float threshold, float matchAngle, float failAngle, bool useGestureVector, bool project, bool remove,
           const Math::Coordinate3& axis);

  int32_t device = 0;
  Math::Coordinate3 direction;
  float directionMagnitude = 0.0f;
  bool passWhileMatched = false;
  bool passOnRelease = false;
  float threshold = -1.0f;
  float matchAngle = -1.0f;
  float failAngle = -1.0f;
  MotionVectorChoice vector;
};

class AccelerometerAtRest final : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return kTypeAccelerometerAtRest; }
  int32_t GetDevice() const override { return device; }
  bool Serialize(Serializer& serializer) override;
  int32_t Run(int32_t channel, TransitionRuntimeData& data) override;
  void Set(int32_t device, bool expectAtRest, bool passOnMatch, bool failOnOpposite);

  int32_t device = 0;
  bool expectAtRest = true;
  bool passOnMatch = true;
  bool failOnOpposite = false;
};

class AccelerometerOrientation final : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return kTypeAccelerometerOrientation; }
  int32_t GetDevice() const override { return device; }
  bool Serialize(Serializer& serializer) override;
  int32_t Run(int32_t channel, TransitionRuntimeData& data) override;
  void Set(int32_t device, const Math::Coordinate3& direction, bool expectWithin, bool passOnMatch,
           bool failOnOpposite, float minimumMagnitude, float maximumAngle);

  int32_t device = 0;
  Math::Coordinate3 direction;
  float directionMagnitude = 0.0f;
  bool expectWithin = true;
  bool passOnMatch = true;
  bool failOnOpposite = false;
  float minimumMagnitude = -1.0f;
  float maximumAngle = -1.0f;
};

class AtRestResetDelay final : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return kTypeAtRestResetDelay; }
  int32_t GetDevice() const override { return 0; }
  bool Serialize(Serializer& serializer) override;
  int32_t Run(int32_t channel, TransitionRuntimeData& data) override;
  void Set(bool useDefault, int32_t delay);

  bool useDefault = false;
  int32_t delay = 0;
};

class DualDeviceTransition final : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return kTypeDualDeviceTransition; }
  int32_t GetDevice() const override { return 0; }
  bool Serialize(Serializer& serializer) override;
  int32_t Enter(int32_t channel, TransitionRuntimeData& data) override;
  int32_t Run(int32_t channel, TransitionRuntimeData& data) override;
  int32_t GetNumberOfChildren() const override;
  TransitionDefinition* GetChild(int32_t index) const override;
  void Set(TransitionDefinition* firstChild, TransitionDefinition* secondChild, bool allowRepeatFirst,
           bool allowRepeatSecond);

  // Not owned: the sequence that holds the parent holds and destroys its children.
  TransitionDefinition* firstChild = nullptr;
  TransitionDefinition* secondChild = nullptr;
  bool allowRepeatFirst = false;
  bool allowRepeatSecond = false;
};

class AtRestSetCriteria final : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return kTypeAtRestSetCriteria; }
  int32_t GetDevice() const override { return device; }
  bool Serialize(Serializer& serializer) override;
  int32_t Run(int32_t channel, TransitionRuntimeData& data) override;
  void Set(int32_t device, bool useDefault, float threshold, int32_t requiredSamples);

  int32_t device = 0;
  bool useDefault = false;
  float threshold = 0.0f;
  int32_t requiredSamples = 0;
};

class AccelerometerAtRestInPast final : public TransitionDefinition {
 public:
  int32_t GetRunTimeType() const override { return kTypeAccelerometerAtRestInPast; }
  int32_t GetDevice() const override { return device; }
  bool Serialize(Serializer& serializer) override;
  int32_t Run(int32_t channel, TransitionRuntimeData& data) override;
  void Set(int32_t device, float threshold, bool expectAtRest, bool passOnMatch, bool failOnOpposite,
           int32_t minimumRun, int32_t maximumRun, int32_t windowStart, int32_t windowEnd, bool useGestureVector,
           bool project, bool remove, const Math::Coordinate3& axis);

  int32_t device = 0;
  float threshold = 0.0f;
  bool expectAtRest = true;
  bool passOnMatch = true;
  bool failOnOpposite = false;
  int32_t minimumRun = 0;
  int32_t maximumRun = 0;
  int32_t windowStart = 0;
  int32_t windowEnd = 0;
  MotionVectorChoice vector;
};

}  // namespace ZQ::Kalto
