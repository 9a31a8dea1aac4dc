#pragma once
// Four float lanes for the Layer III decoder's filter loops: one operation works on
// four values at once, and each lane rounds exactly as the same scalar operation
// would, so the decoded samples do not depend on how wide the machine's vectors are.

#include <cstring>

namespace Snd {

using Layer3Lanes = float __attribute__((vector_size(16)));

inline Layer3Lanes LoadLanes(const float* source) {
  Layer3Lanes lanes;
  std::memcpy(&lanes, source, sizeof(lanes));
  return lanes;
}

inline void StoreLanes(float* destination, Layer3Lanes lanes) { std::memcpy(destination, &lanes, sizeof(lanes)); }

inline Layer3Lanes SplatLanes(float value) { return Layer3Lanes{value, value, value, value}; }

}  // namespace Snd
