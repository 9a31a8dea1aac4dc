/*
 * Builds the colour and depth arrays, requantises both when the format changes, and clears
 * rectangles with values already narrowed to the current format.
 */
#include "platform/gx/EmbeddedFrameBuffer.h"

#include <algorithm>

namespace kestrel::gx {

bool IsPixelFormat(uint32_t value) { return value <= static_cast<uint32_t>(PixelFormat::RGB565_Z16); }

EmbeddedFrameBuffer::EmbeddedFrameBuffer()
    : m_color(size_t{kWidth} * kHeight, Color8{0, 0, 0, 255}), m_depth(size_t{kWidth} * kHeight, kMaxDepth) {}

bool EmbeddedFrameBuffer::SetPixelFormat(PixelFormat format) {
  if (!IsPixelFormat(static_cast<uint32_t>(format))) return false;
  if (format == m_format) return true;
  m_format = format;
  // Dropped bits do not come back: red 0x47 becomes 0x42 in RGB565_Z16 and stays 0x42 after a
  // return to RGB8_Z24.
  for (Color8& color : m_color) color = QuantizeColor(format, color);
  for (uint32_t& depth : m_depth) depth = QuantizeDepth(format, depth);
  return true;
}

void EmbeddedFrameBuffer::ClearRect(uint32_t left, uint32_t top, uint32_t width, uint32_t height,
                                    Color8 color, uint32_t depth, bool clearColor, bool clearDepth) {
  // Must come before the clipping, where kWidth - left would wrap for a start outside the buffer.
  if (left >= kWidth || top >= kHeight) return;
  // Limiting the width before adding keeps a huge width from overflowing; left 600 with width 100
  // ends at 640.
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
