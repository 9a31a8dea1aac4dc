#pragma once
// The gesture library's history: per channel a ring of the newest 60 output records.
// A sample's record carries what the sample holds (its number and channel, the raw
// accelerations, the stick and the buttons, and which buttons held their state); the
// motion and pointer fields stay 0. One instance, in platform memory.

#include <cstdint>

#include "input/KaltoTypes.h"

namespace ZQ::Kalto {

class KaltoHistory {
 public:
  static constexpr int kRecords = 60;

  // The history; created (with every channel reset) on first use, null when the
  // platform has no memory for it.
  static KaltoHistory* GetInstance();

  // Empties every channel.
  void Reset();
  // Records in the channel (0 to 16).
  int Count(int32_t channel) const;
  // The channel's record `age` samples old (0 the newest); null past the oldest.
  KaltoOutput* Record(int32_t channel, int age);
  KaltoOutput* Newest(int32_t channel) { return Record(channel, 0); }
  // Appends the record of a stamped sample and returns it.
  KaltoOutput* Append(int32_t channel, const Input& input);

 private:
  CircularBuffer<KaltoOutput, kRecords> m_channels[kNumChannels];
};

}  // namespace ZQ::Kalto
