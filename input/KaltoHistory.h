#pragma once
// The gesture library's history: for each of the 17 channels the newest 60 output
// records and the filter state that makes them. Every sample appends one record and
// fills it: the raw values, smoothed accelerations, gravity and the acceleration
// without it, velocity and position by integration, pitch and roll, two at-rest
// detectors, the buttons, and the infrared pointer with its distance and roll
// (KaltoPointer.cpp). Tests and the machines read the records back by age. One
// instance, in platform memory, allocated whole at start: a sample allocates nothing.

#include <cstdint>

#include "input/KaltoTypes.h"

namespace ZQ::Kalto {

class KaltoHistory {
 public:
  static constexpr int kRecords = 60;

  // One dot-pair tracker: the newest pairs (left dot, right dot) and whether the pair
  // was extrapolated after every dot vanished.
  struct DotPairTracker {
    CircularBuffer<Math::Line2, 3> pairs;
    bool dotsLost = false;
  };
  // What the tracker made of one sample: the pair's status (0 none, 1 extrapolated,
  // 2 one dot seen, 3 two dots seen), the pair, its centre and the dots it kept.
  struct TrackedPair {
    int32_t status = 0;
    Math::Line2 pair;
    Math::Coordinate2 centre;
    int32_t dots = 0;
  };

  // The filter state of one channel (sensor index k: 0 stick x, 1 stick y, 2 to 4 the
  // remote's x, y, z, 5 to 7 the Nunchuk's).
  struct ChannelFilters {
    ChannelFilters();
    int32_t remoteStill = 0, nunchukStill = 0, remoteGestureStill = 0, nunchukGestureStill = 0;
    CircularBuffer<float, 3> raw[kNumSensors];
    IIRFilter sensor[kNumSensors];
    IIRFilter jitter[kNumSensors];
    CircularBuffer<float, 3> linear[kNumSensors];
    IIRFilter gravity[kNumSensors];
    IIRFilter velocity[kNumSensors];
    IIRFilter position[kNumSensors];
    IIRFilter gesture[kNumSensors];
    IIRFilter gestureJitter[kNumSensors];
    CircularBuffer<float, 3> gestureLinear[kNumSensors];
    IIRFilter orientation[kNumSensors];
    CircularBuffer<bool, 3> buttons[kNumButtons];
    DotPairTracker plainTracker, rotatedTracker;
    IIRFilter pointerX, pointerY, rotatedX, rotatedY;
    IIRAdaptiveFilter stickyX, stickyY;
    float rollBlend = 1.0f;
    float rollBase = 0.0f;
    bool gravityReset = false;
    bool accelFiltersReset = false;
  };

  // The history; created (with every channel reset) on first use, null when the
  // platform has no memory for it.
  static KaltoHistory* GetInstance();

  // ResetController for every channel.
  void Init() { Reset(); }
  void Reset();
  // Clears the still counters and the button states, then ResetFilters and ResetHistory.
  void ResetController(int32_t channel);
  // Clears the jitter, gesture-jitter and orientation filters and the pointer state,
  // then ResetAccelerometerFilters.
  void ResetFilters(int32_t channel);
  // ResetGravity; clears the raw, sensor, velocity, position and gesture groups and
  // notes the reset for the next record.
  void ResetAccelerometerFilters(int32_t channel);
  // Clears the gravity filters and the linear buffers and notes the reset.
  void ResetGravity(int32_t channel);
  // Empties the channel's records.
  void ResetHistory(int32_t channel);

  // Appends a record for the stamped sample, fills it and returns it.
  KaltoOutput* NewEntry(int32_t channel, const Input& input);
  // Records in the channel (0 to 16).
  int Count(int32_t channel) const;
  // The channel's record `age` samples old (0 the newest); null outside the ring.
  KaltoOutput* GetHistoryOutput(int32_t channel, int age);
  KaltoOutput* Newest(int32_t channel) { return GetHistoryOutput(channel, 0); }
  // The newest record's timestamp + 1, or 0 when the channel holds none.
  int32_t GetNewTimestamp(int32_t channel);
  // Whether any of the newest n records saw the acceleration filters reset, or the
  // channel holds fewer than n records.
  bool DidAccelerometerFiltersResetAtSomePoint(int32_t channel, int n);

  // The pointer steps of filling a record (KaltoPointer.cpp).
  void ProcessSensorPoints(int32_t channel, const Input& input, KaltoOutput& record);
  void ProcessRotationallyCorrectedSensorPoints(int32_t channel, const Input& input, KaltoOutput& record);
  // The remote's roll about its pointing axis from the dot pair, eased over ten
  // samples when its source changes; `accuracy` gets the source.
  float ComputeMouseRoll(int32_t channel, int32_t dots, const Math::Line2& pair, int32_t status, int32_t& accuracy);
  // The distance to the sensor bar from the dots' separation in camera pixels.
  static float ComputeDistanceFromSeparatedPointPair(const Math::Coordinate2& a, const Math::Coordinate2& b);
  // Runs one dot-pair tracker over a sample's points.
  static TrackedPair TrackDotPair(DotPairTracker& tracker, const Input& input);

 private:
  void CaptureSample(ChannelFilters& f, const Input& input, KaltoOutput& record);
  void DetectRest(int32_t channel, ChannelFilters& f, KaltoOutput& record);
  void FilterGravityAndOrientation(ChannelFilters& f, KaltoOutput& record);
  void FilterSensors(ChannelFilters& f, KaltoOutput& record);
  void Integrate(ChannelFilters& f, KaltoOutput& record);

  CircularBuffer<KaltoOutput, kRecords> m_records[kNumChannels];
  ChannelFilters m_filters[kNumChannels];
};

}  // namespace ZQ::Kalto
