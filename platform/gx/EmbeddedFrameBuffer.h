#pragma once
// The embedded frame buffer: the colour and depth of every pixel the pixel engine
// draws, at most 640 x 528, in one of three pixel formats. A write keeps only what the
// format can hold (colour and depth are quantised on the way in); reads give the
// stored value widened back to 8 bits a component and 24 bits of depth. Copies to the
// external frame buffer and to textures read it through ReadColor / ReadDepth.
//
// GX.md in this folder gives the quantisation of each format.
//
// Threads: the buffer belongs to the GPU's thread; nothing in it is locked.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gx/Color8.h"

namespace kestrel::gx {

// Pixel formats, numbered as the GPU numbers them.
enum class PixelFormat : uint8_t {
  RGB8_Z24 = 0,    // 8 bits each of red, green, blue; no alpha (reads 255); 24-bit depth
  RGBA6_Z24 = 1,   // 6 bits each of red, green, blue, alpha; 24-bit depth
  RGB565_Z16 = 2,  // 5, 6, 5 bits; no alpha (reads 255); 16-bit depth
};

bool IsPixelFormat(uint32_t value);

// Depth is a 24-bit unsigned value: 0 is the near plane, kMaxDepth the far one.
inline constexpr uint32_t kMaxDepth = 0xFFFFFF;

// Narrowing drops the low bits (dithering is never applied); widening repeats the top
// bits, so 0 and full scale survive and a stored value reads back as itself.
inline uint8_t KeepTop6(uint8_t v) {
  const uint32_t q = v >> 2;
  return static_cast<uint8_t>(q << 2 | q >> 4);
}
inline uint8_t KeepTop5(uint8_t v) {
  const uint32_t q = v >> 3;
  return static_cast<uint8_t>(q << 3 | q >> 2);
}

// The colour a format stores for `color`, widened back to 8 bits a component (what a
// write followed by a read gives).
inline Color8 QuantizeColor(PixelFormat format, Color8 color) {
  switch (format) {
    case PixelFormat::RGB8_Z24: return {color.r, color.g, color.b, 255};
    case PixelFormat::RGBA6_Z24:
      return {KeepTop6(color.r), KeepTop6(color.g), KeepTop6(color.b), KeepTop6(color.a)};
    case PixelFormat::RGB565_Z16: return {KeepTop5(color.r), KeepTop6(color.g), KeepTop5(color.b), 255};
  }
  return color;
}
// The depth a format stores for a 24-bit depth (values above kMaxDepth count as
// kMaxDepth), widened back to 24 bits.
inline uint32_t QuantizeDepth(PixelFormat format, uint32_t depth) {
  depth = depth < kMaxDepth ? depth : kMaxDepth;
  if (format != PixelFormat::RGB565_Z16) return depth;
  const uint32_t stored = depth >> 8;  // the top 16 bits
  return stored << 8 | stored >> 8;
}

class EmbeddedFrameBuffer {
 public:
  static constexpr uint32_t kWidth = 640;
  static constexpr uint32_t kHeight = 528;

  // RGB8_Z24, every pixel black (alpha 255) at the far depth.
  EmbeddedFrameBuffer();

  PixelFormat Format() const { return m_format; }
  // Changes the format; every stored pixel is quantised to the new format (a colour
  // or depth the old format held is kept as nearly as the new one can). False, with
  // nothing changed, for a value that is not a format.
  bool SetPixelFormat(PixelFormat format);

  static bool Contains(uint32_t x, uint32_t y) { return x < kWidth && y < kHeight; }
  // The stored colours of row y (y < kHeight), kWidth of them: what ReadColor gives
  // for each pixel of the row, for readers that take whole rows.
  const Color8* ColorRow(uint32_t y) const { return m_color.data() + std::size_t{y} * kWidth; }

  // The stored colour and depth. Outside the buffer: transparent black and kMaxDepth.
  Color8 ReadColor(uint32_t x, uint32_t y) const {
    if (!Contains(x, y)) return Color8{};
    return m_color[std::size_t{y} * kWidth + x];
  }
  uint32_t ReadDepth(uint32_t x, uint32_t y) const {
    if (!Contains(x, y)) return kMaxDepth;
    return m_depth[std::size_t{y} * kWidth + x];
  }

  // Stores the colour's red, green and blue when `writeColor` and its alpha when
  // `writeAlpha` (formats without alpha keep 255). Outside the buffer: nothing.
  void WriteColor(uint32_t x, uint32_t y, Color8 color, bool writeColor = true, bool writeAlpha = true) {
    if (!Contains(x, y) || (!writeColor && !writeAlpha)) return;
    Color8& stored = m_color[std::size_t{y} * kWidth + x];
    const Color8 quantized = QuantizeColor(m_format, color);
    if (writeColor) {
      stored.r = quantized.r;
      stored.g = quantized.g;
      stored.b = quantized.b;
    }
    if (writeAlpha) stored.a = quantized.a;
  }
  void WriteDepth(uint32_t x, uint32_t y, uint32_t depth) {
    if (!Contains(x, y)) return;
    m_depth[std::size_t{y} * kWidth + x] = QuantizeDepth(m_format, depth);
  }

  // The stored (quantised) depth and colour of a pixel inside the buffer, for the
  // pixel engine's test-and-update and its writes of whole pixels.
  uint32_t& DepthAt(uint32_t x, uint32_t y) { return m_depth[std::size_t{y} * kWidth + x]; }
  Color8& ColorAt(uint32_t x, uint32_t y) { return m_color[std::size_t{y} * kWidth + x]; }

  // Sets every pixel of the rectangle (clipped to the buffer) to the colour and depth,
  // each quantised to the format, when told to.
  void ClearRect(uint32_t left, uint32_t top, uint32_t width, uint32_t height, Color8 color, uint32_t depth,
                 bool clearColor = true, bool clearDepth = true);
  void Clear(Color8 color, uint32_t depth) { ClearRect(0, 0, kWidth, kHeight, color, depth); }

 private:
  PixelFormat m_format = PixelFormat::RGB8_Z24;
  // Stored already quantised and widened, row by row; kWidth x kHeight each.
  std::vector<Color8> m_color;
  std::vector<uint32_t> m_depth;
};

}  // namespace kestrel::gx
