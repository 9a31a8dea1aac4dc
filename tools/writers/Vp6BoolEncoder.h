#pragma once
// The bool coder of VP6 frames: each decision is coded against an 8-bit probability (in
// 1/256) that it is 0; the range is split at 1 + ((range - 1) * probability >> 8).

#include <cstdint>
#include <vector>

namespace kestrel::tools {

class Vp6BoolEncoder {
 public:
  void Put(bool bit, uint8_t probabilityOfZero);
  // `count` bits of `value`, the highest first, each at probability one half.
  void PutBits(uint32_t value, int count);
  // Ends the coded data (the decoder reads ahead, so enough bytes follow the last
  // decision) and returns it.
  std::vector<uint8_t> Finish();

 private:
  void CarryIntoOutput();

  std::vector<uint8_t> m_out;
  uint32_t m_range = 255;
  uint32_t m_bottom = 0;
  int m_bitsToByte = 24;
};

}  // namespace kestrel::tools
