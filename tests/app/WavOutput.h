#pragma once
// Reading the WAV file a run's audio output writes (--wav): 16-bit stereo after a
// 44-byte header, and the level of a stretch of samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"

namespace kestrel::test {

struct WavChannels {
  std::vector<int16_t> left;
  std::vector<int16_t> right;
};

inline WavChannels ReadWavOutput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WavChannels c;
  EXPECT_GE(bytes.size(), 44u);
  if (bytes.size() < 44) return c;
  EXPECT_EQ(kestrel::LoadLE32(bytes.data() + 40), bytes.size() - 44);
  for (size_t i = 44; i + 3 < bytes.size(); i += 4) {
    c.left.push_back(static_cast<int16_t>(kestrel::LoadLE16(bytes.data() + i)));
    c.right.push_back(static_cast<int16_t>(kestrel::LoadLE16(bytes.data() + i + 2)));
  }
  return c;
}

// The root mean square of `count` samples from `from` (samples past the end count 0).
inline double WavRms(const std::vector<int16_t>& s, size_t from, size_t count) {
  double sum = 0.0;
  for (size_t i = from; i < from + count && i < s.size(); ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(count));
}

inline constexpr size_t kNoDifference = static_cast<size_t>(-1);

// The first of the first `samples` samples at which two outputs differ on either side,
// or where one of them ends; kNoDifference when they are the same that far (the whole
// of both, lengths included, by default).
inline size_t FirstDifference(const WavChannels& a, const WavChannels& b, size_t samples = kNoDifference) {
  const size_t common = std::min({a.left.size(), b.left.size(), samples});
  for (size_t i = 0; i < common; ++i) {
    if (a.left[i] != b.left[i] || a.right[i] != b.right[i]) return i;
  }
  if (samples != kNoDifference) return common == samples ? kNoDifference : common;
  return a.left.size() == b.left.size() ? kNoDifference : common;
}

}  // namespace kestrel::test
