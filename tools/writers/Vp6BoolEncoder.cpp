/*
 * Narrows an interval (m_bottom, m_range) with each decision and moves its settled high bits out
 * to m_out a byte at a time.
 */
#include "tools/writers/Vp6BoolEncoder.h"

#include <cstddef>

namespace kestrel::tools {

namespace {

constexpr uint8_t kVp6HalfProbability = 128;
constexpr int kVp6FlushDecisions = 32;

}  // namespace

void Vp6BoolEncoder::CarryIntoOutput() {
  // A carry ripples back through full bytes: 12 FF FF becomes 13 00 00.
  size_t i = m_out.size();
  while (i > 0 && m_out[i - 1] == 0xFF) m_out[--i] = 0;
  if (i > 0) ++m_out[i - 1];
}

void Vp6BoolEncoder::Put(bool bit, uint8_t probabilityOfZero) {
  // With range 255 and probability 128 the split is 1 + (254 * 128 >> 8) = 128.
  const uint32_t split = 1 + (((m_range - 1) * probabilityOfZero) >> 8);
  if (bit) {
    m_bottom += split;
    m_range -= split;
  } else {
    m_range = split;
  }
  while (m_range < 128) {
    m_range <<= 1;
    // The top bit is about to be shifted out and belongs to bytes already written.
    if ((m_bottom & (1u << 31)) != 0) CarryIntoOutput();
    m_bottom <<= 1;
    if (--m_bitsToByte == 0) {
      m_out.push_back(static_cast<uint8_t>(m_bottom >> 24));
      m_bottom &= (1u << 24) - 1;
      m_bitsToByte = 8;
    }
  }
}

void Vp6BoolEncoder::PutBits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) Put(((value >> i) & 1) != 0, kVp6HalfProbability);
}

std::vector<uint8_t> Vp6BoolEncoder::Finish() {
  for (int i = 0; i < kVp6FlushDecisions; ++i) Put(false, kVp6HalfProbability);
  // Only m_out is emptied; the range state stays, so new data needs a new encoder.
  std::vector<uint8_t> out;
  out.swap(m_out);
  return out;
}

}  // namespace kestrel::tools
