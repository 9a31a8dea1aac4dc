#include "platform/gx/EmbeddedFrameBuffer.h"

#include <algorithm>

namespace kestrel::gx {
namespace {

// Narrowing drops the low bits (dithering is never applied); widening repeats the top
// bits, so 0 and full scale survive and a stored value reads back as itself.
uint8_t Keep6(uint8_t v) {
  const uint32_t q = v >> 2;
  return static_cast<uint8_t>(q << 2 | q >> 4);
}
uint8_t Keep5(uint8_t v) {
  const uint32_t q = v >> 3;
  return static_cast<uint8_t>(q << 3 | q >> 2);
}

}  // namespace

bool IsPixelFormat(uint32_t value) { return value <= static_cast<uint32_t>(PixelFormat::RGB565_Z16); }

Color8 QuantizeColor(PixelFormat format, Color8 color) {
  switch (format) {
    case PixelFormat::RGB8_Z24: return {color.r, color.g, color.b, 255};
    case PixelFormat::RGBA6_Z24: return {Keep6(color.r), Keep6(color.g), Keep6(color.b), Keep6(color.a)};
    case PixelFormat::RGB565_Z16: return {Keep5(color.r), Keep6(color.g), Keep5(color.b), 255};
  }
  return color;
}

uint32_t QuantizeDepth(PixelFormat format, uint32_t depth) {
  depth = std::min(depth, kMaxDepth);
  if (format != PixelFormat::RGB565_Z16) return depth;
  const uint32_t stored = depth >> 8;  // the top 16 bits
  return stored << 8 | stored >> 8;
}

EmbeddedFrameBuffer::EmbeddedFrameBuffer()
    : m_color(size_t{kWidth} * kHeight, Color8{0, 0, 0, 255}), m_depth(size_t{kWidth} * kHeight, kMaxDepth) {}

bool EmbeddedFrameBuffer::SetPixelFormat(PixelFormat format) {
  if (!IsPixelFormat(static_cast<uint32_t>(format))) return false;
  if (format == m_format) return true;
  m_format = format;
  for (Color8& color : m_color) color = QuantizeColor(format, color);
  for (uint32_t& depth : m_depth) depth = QuantizeDepth(format, depth);
  return true;
}

Color8 EmbeddedFrameBuffer::ReadColor(uint32_t x, uint32_t y) const {
  if (!Contains(x, y)) return Color8{};
  return m_color[size_t{y} * kWidth + x];
}

uint32_t EmbeddedFrameBuffer::ReadDepth(uint32_t x, uint32_t y) const {
  if (!Contains(x, y)) return kMaxDepth;
  return m_depth[size_t{y} * kWidth + x];
}

void EmbeddedFrameBuffer::WriteColor(uint32_t x, uint32_t y, Color8 color, bool writeColor, bool writeAlpha) {
  if (!Contains(x, y) || (!writeColor && !writeAlpha)) return;
  Color8& stored = m_color[size_t{y} * kWidth + x];
  const Color8 quantized = QuantizeColor(m_format, color);
  if (writeColor) {
    stored.r = quantized.r;
    stored.g = quantized.g;
    stored.b = quantized.b;
  }
  if (writeAlpha) stored.a = quantized.a;
}

void EmbeddedFrameBuffer::WriteDepth(uint32_t x, uint32_t y, uint32_t depth) {
  if (!Contains(x, y)) return;
  m_depth[size_t{y} * kWidth + x] = QuantizeDepth(m_format, depth);
}

void EmbeddedFrameBuffer::ClearRect(uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                                    Color8 color, uint32_t depth, bool clearColor, bool clearDepth) {
  if (left >= kWidth || top >= kHeight) return;
  const uint32_t right = left + std::min(width, kWidth - left);
  const uint32_t bottom = top + std::min(height, kHeight - top);
  const Color8 storedColor = QuantizeColor(m_format, color);
  const uint32_t storedDepth = QuantizeDepth(m_format, depth);
  for (uint32_t y = top; y < bottom; ++y) {
    const size_t row = size_t{y} * kWidth;
    if (clearColor) std::fill(m_color.begin() + row + left, m_color.begin() + row + right, storedColor);
    if (clearDepth) std::fill(m_depth.begin() + row + left, m_depth.begin() + row + right, storedDepth);
  }
}

}  // namespace kestrel::gx
