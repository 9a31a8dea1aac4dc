// Arbitrary bytes as a section of a Layer III patch: the decoder is fed an exact-size
// copy (any read past it is reported) and delivers every sample it can, in odd-sized
// pulls, once with the section's bytes as its bound and once more after a reset.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/CDEDuruz3DecF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::vector<uint8_t> copy(data, data + size);
  static auto decoder = std::make_unique<Snd::CDEDuruz3DecF>();
  static float left[1000];
  static float right[1000];
  float* outputs[2] = {left, right};
  for (int pass = 0; pass < 2; ++pass) {
    decoder->Reset();
    if (decoder->Feed(copy.data(), static_cast<int32_t>(copy.size()), -1) != 0) return 0;
    int pull = 96;
    while (decoder->Decode(outputs, pull) == pull) pull = pull % 887 + 97;  // 97 to 983
  }
  return 0;
}
