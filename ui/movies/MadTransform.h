#pragma once
// What the MAD video codec's decoder and its encoder (tools/) share: the block
// coefficient codes, the coefficient order, the quantiser tables, the fixed-point inverse
// transform and the clamp of work values to pixels. Header only, so the encoder reads the
// same facts without linking the game.
//
// A block's 64 coefficients are stored column by column: entry 8c + r is row r of
// column c. Work values are signed 16.16 fixed point, centred on 0 (pixel - 128).

#include <cmath>
#include <cstdint>

namespace MadTransform {

// One block coefficient code: `bits` code bits (most significant first, sign bit not
// included), giving `run` zero coefficients and then a coefficient of `level`.
struct Code {
  uint16_t code;
  uint8_t bits;
  uint8_t run;
  uint8_t level;
};

// The end-of-block code "10" and the escape "000001" (then a 10-bit two's-complement
// level and a 6-bit run).
inline constexpr uint32_t kEndOfBlock = 0b10;
inline constexpr int kEndOfBlockBits = 2;
inline constexpr uint32_t kEscape = 0b000001;
inline constexpr int kEscapeBits = 6;
inline constexpr int kEscapeLevelBits = 10;
inline constexpr int kEscapeRunBits = 6;

inline constexpr Code kCodes[] = {
    {0b11, 2, 0, 1}, {0b011, 3, 1, 1}, {0b0100, 4, 0, 2}, {0b0101, 4, 2, 1},
    {0b00101, 5, 0, 3}, {0b00111, 5, 3, 1}, {0b00110, 5, 4, 1}, {0b000110, 6, 1, 2},
    {0b000111, 6, 5, 1}, {0b000101, 6, 6, 1}, {0b000100, 6, 7, 1}, {0b0000110, 7, 0, 4},
    {0b0000100, 7, 2, 2}, {0b0000111, 7, 8, 1}, {0b0000101, 7, 9, 1}, {0b00100110, 8, 0, 5},
    {0b00100001, 8, 0, 6}, {0b00100101, 8, 1, 3}, {0b00100100, 8, 3, 2}, {0b00100111, 8, 10, 1},
    {0b00100011, 8, 11, 1}, {0b00100010, 8, 12, 1}, {0b00100000, 8, 13, 1},
    {0b0000001010, 10, 0, 7}, {0b0000001100, 10, 1, 4}, {0b0000001011, 10, 2, 3},
    {0b0000001111, 10, 4, 2}, {0b0000001001, 10, 5, 2}, {0b0000001110, 10, 14, 1},
    {0b0000001101, 10, 15, 1}, {0b0000001000, 10, 16, 1}, {0b000000011101, 12, 0, 8},
    {0b000000011000, 12, 0, 9}, {0b000000010011, 12, 0, 10}, {0b000000010000, 12, 0, 11},
    {0b000000011011, 12, 1, 5}, {0b000000010100, 12, 2, 4}, {0b000000011100, 12, 3, 3},
    {0b000000010010, 12, 4, 3}, {0b000000011110, 12, 6, 2}, {0b000000010101, 12, 7, 2},
    {0b000000010001, 12, 8, 2}, {0b000000011111, 12, 17, 1}, {0b000000011010, 12, 18, 1},
    {0b000000011001, 12, 19, 1}, {0b000000010111, 12, 20, 1}, {0b000000010110, 12, 21, 1},
    {0b0000000011010, 13, 0, 12}, {0b0000000011001, 13, 0, 13}, {0b0000000011000, 13, 0, 14},
    {0b0000000010111, 13, 0, 15}, {0b0000000010110, 13, 1, 6}, {0b0000000010101, 13, 1, 7},
    {0b0000000010100, 13, 2, 5}, {0b0000000010011, 13, 3, 4}, {0b0000000010010, 13, 5, 3},
    {0b0000000010001, 13, 9, 2}, {0b0000000010000, 13, 10, 2}, {0b0000000011111, 13, 22, 1},
    {0b0000000011110, 13, 23, 1}, {0b0000000011101, 13, 24, 1}, {0b0000000011100, 13, 25, 1},
    {0b0000000011011, 13, 26, 1}, {0b00000000011111, 14, 0, 16}, {0b00000000011110, 14, 0, 17},
    {0b00000000011101, 14, 0, 18}, {0b00000000011100, 14, 0, 19}, {0b00000000011011, 14, 0, 20},
    {0b00000000011010, 14, 0, 21}, {0b00000000011001, 14, 0, 22}, {0b00000000011000, 14, 0, 23},
    {0b00000000010111, 14, 0, 24}, {0b00000000010110, 14, 0, 25}, {0b00000000010101, 14, 0, 26},
    {0b00000000010100, 14, 0, 27}, {0b00000000010011, 14, 0, 28}, {0b00000000010010, 14, 0, 29},
    {0b00000000010001, 14, 0, 30}, {0b00000000010000, 14, 0, 31}, {0b000000000011000, 15, 0, 32},
    {0b000000000010111, 15, 0, 33}, {0b000000000010110, 15, 0, 34}, {0b000000000010101, 15, 0, 35},
    {0b000000000010100, 15, 0, 36}, {0b000000000010011, 15, 0, 37}, {0b000000000010010, 15, 0, 38},
    {0b000000000010001, 15, 0, 39}, {0b000000000010000, 15, 0, 40}, {0b000000000011111, 15, 1, 8},
    {0b000000000011110, 15, 1, 9}, {0b000000000011101, 15, 1, 10}, {0b000000000011100, 15, 1, 11},
    {0b000000000011011, 15, 1, 12}, {0b000000000011010, 15, 1, 13}, {0b000000000011001, 15, 1, 14},
    {0b0000000000010011, 16, 1, 15}, {0b0000000000010010, 16, 1, 16},
    {0b0000000000010001, 16, 1, 17}, {0b0000000000010000, 16, 1, 18},
    {0b0000000000010100, 16, 6, 3}, {0b0000000000011010, 16, 11, 2},
    {0b0000000000011001, 16, 12, 2}, {0b0000000000011000, 16, 13, 2},
    {0b0000000000010111, 16, 14, 2}, {0b0000000000010110, 16, 15, 2},
    {0b0000000000010101, 16, 16, 2}, {0b0000000000011111, 16, 27, 1},
    {0b0000000000011110, 16, 28, 1}, {0b0000000000011101, 16, 29, 1},
    {0b0000000000011100, 16, 30, 1}, {0b0000000000011011, 16, 31, 1},
};

// Coefficient order: the k-th coefficient of a block goes to entry kZigzag[k] (the
// standard zigzag scan with row and column exchanged).
inline constexpr uint8_t kZigzag[64] = {
    0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40,
    33, 26, 19, 12, 5,  6,  13, 20, 27, 34, 41, 48, 56, 49, 42, 35,
    28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58, 51, 44, 37, 30,
    23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};

// The default intra quantiser matrix, row by row, applied to coefficient entry i
// unchanged although the block is stored column by column.
inline constexpr uint8_t kIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
    19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
    22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// Q[8r + c] = round(8192 / (a(r) a(c))), a(0) = 1, a(k) = sqrt(2) cos(k pi / 16).
inline const int32_t* ScaleFactors() {
  static const auto table = [] {
    struct Table { int32_t q[64]; } t{};
    const double pi = std::acos(-1.0);
    auto a = [pi](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * pi / 16.0); };
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) t.q[8 * r + c] = static_cast<int32_t>(std::lround(8192.0 / (a(r) * a(c))));
    }
    return t;
  }();
  return table.q;
}

// The dequantisation table for quantiser scale q: entry i scales coefficient entry i.
inline void BuildDequant(int32_t scale, int32_t out[64]) {
  const int32_t* q = ScaleFactors();
  out[0] = static_cast<int32_t>((static_cast<int64_t>(q[0]) * (1 << 19) + (1 << 15)) >> 16);
  for (int i = 1; i < 64; ++i) {
    const int64_t product = static_cast<int64_t>(kIntraMatrix[i]) * scale * (1 << 13) * q[i];
    out[i] = static_cast<int32_t>((product + (1 << 15)) >> 16);
  }
}

// The fixed-point product of the transform: (x c + 0.5) in 16.16.
inline int32_t FixedProduct(int32_t x, int32_t c) {
  return static_cast<int32_t>((static_cast<int64_t>(x) * c + 32768) >> 16);
}

inline constexpr int32_t kC382683 = 25080;
inline constexpr int32_t kC541196 = 35468;
inline constexpr int32_t kC1306563 = 85627;
inline constexpr int32_t kC707107 = 46341;

// One pass of the inverse transform over eight values; `mul` (x, constant) is the
// fixed-point product (the encoder runs it in doubles to find its forward transform).
template <typename T, typename Mul>
inline void IdctPass(const T x[8], T y[8], Mul mul) {
  const T s04 = x[0] + x[4], d04 = x[0] - x[4];
  const T t5 = mul(x[2] - x[6], kC707107);
  const T e26 = x[2] + x[6] + t5;
  const T e0 = s04 + e26, e3 = s04 - e26, e1 = d04 + t5, e2 = d04 - t5;
  const T a = x[5] - x[3], b = x[1] - x[7], c = x[1] + x[7], d = x[5] + x[3];
  const T t1 = mul(a + b, kC382683), t2 = mul(a, kC541196), t4 = mul(b, kC1306563);
  const T t3 = mul(c - d, kC707107);
  const T o3 = t1 + t2, w = t4 - t1, o0 = c + d + w, o1 = w + t3, o2 = t3 + o3;
  y[0] = e0 + o0; y[1] = e1 + o1; y[2] = e2 + o2; y[3] = e3 + o3;
  y[4] = e3 - o3; y[5] = e2 - o2; y[6] = e1 - o1; y[7] = e0 - o0;
}

// The inverse transform of one block (column passes, then row passes) into work values
// with `stride` values between output rows.
template <typename T, typename Mul>
inline void Idct(const T coeff[64], T* out, int stride, Mul mul) {
  T mid[64];
  for (int c = 0; c < 8; ++c) {
    const T* x = coeff + 8 * c;
    T y[8];
    if (x[1] == 0 && x[2] == 0 && x[3] == 0 && x[4] == 0 && x[5] == 0 && x[6] == 0 && x[7] == 0) {
      for (T& v : y) v = x[0];
    } else {
      IdctPass(x, y, mul);
    }
    for (int i = 0; i < 8; ++i) mid[c + 8 * i] = y[i];
  }
  for (int r = 0; r < 8; ++r) IdctPass(mid + 8 * r, out + r * stride, mul);
}

inline void IdctFixed(const int32_t coeff[64], int32_t* out, int stride) {
  Idct(coeff, out, stride, FixedProduct);
}

// A work value to a pixel: its integer part read as a signed 9-bit number, clamped to
// -128..127, plus 128.
inline uint8_t ClampPixel(int32_t work) {
  int32_t s = (work >> 16) & 0x1FF;
  if (s >= 256) s -= 512;
  if (s < -128) s = -128;
  if (s > 127) s = 127;
  return static_cast<uint8_t>(s + 128);
}

// Small signed deltas (motion and brightness): "0" is 0; "10xxxx" is xxxx + 1 (1..16);
// "11xxxx" is xxxx - 16 (-16..-1).
inline constexpr int kDeltaMin = -16;
inline constexpr int kDeltaMax = 16;

}  // namespace MadTransform
