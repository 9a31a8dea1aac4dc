#pragma once
// The lowest layer of the MAD video codec: the bit reader over a chunk's bit stream, the
// block coefficient codes, small signed deltas, dequantisation and the inverse
// transform of one 8x8 block into 16.16 work values.
//
// The reader is bounded: past the end of the stream it reads zero bits and remembers
// that it ran out, so a stream that ends mid-block is seen by its caller. One decoder
// belongs to one codec.

#include <cstddef>
#include <cstdint>

class MadBlockDecoder {
 public:
  MadBlockDecoder();

  // Starts the bit reader on `bytes` (16-bit little-endian words) and rebuilds the
  // dequantisation table for the quantiser scale.
  void Begin(const uint8_t* bytes, size_t size, bool inter, int32_t scale);

  // The next `n` (at most 16) bits, most significant first, consumed.
  uint32_t TakeBits(int n);
  // The top `n` bits of the window without consuming them.
  uint32_t PeekBits(int n) const { return m_window >> (32 - n); }
  void Discard(int n);

  // A small signed delta (-16..16).
  int32_t GetDelta();
  // Decodes one block's coefficients into Coefficients(); returns the index after the
  // last coefficient (1 when only the DC coefficient was present).
  int DecodeCoefficients();
  // Fills a block of work values with the DC coefficient (`stride` values a row).
  void FillDc(int32_t* out, int stride) const;
  // The inverse transform of the decoded coefficients into work values.
  void Transform(int32_t* out, int stride) const;

  bool Inter() const { return m_inter; }
  // True once bits past the end of the stream were consumed or a block was damaged (a
  // bit pattern that is no code, runs past the last coefficient).
  bool Damaged() const { return m_damaged || m_bitsLeft < 0; }
  const int32_t* Coefficients() const { return m_coeff; }
  const int32_t* Dequant() const { return m_dequant; }

 private:
  uint16_t NextWord();

  const uint8_t* m_next = nullptr;
  const uint8_t* m_end = nullptr;
  uint32_t m_window = 0;
  int m_count = 0;
  bool m_inter = false;
  bool m_damaged = false;
  int64_t m_bitsLeft = 0;  // bits of the stream left to consume; below 0 past its end
  int32_t m_dequant[64] = {};
  int32_t m_coeff[64] = {};
};
