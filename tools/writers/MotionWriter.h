#pragma once
// Builds a motion block (a recorded track of positions and rotations, little-endian)
// from a readable source, one directive a line:
//
//   ticks N                 ticks per frame (default 1)
//   format 16|32            16-bit or 32-bit frames (default 32)
//   base N                  position exponent base of 16-bit frames (default 123)
//   relative                motion is relative (flag bit 0)
//   pivot                   the block has a pivot (flag bit 1)
//   stored N                the stored-frame-count word (default: the frames given)
//   frame X Y Z W QX QY QZ  the next frame, in index order -2, -1, 0 .. N + 1
//   raw16 V1 .. V7          the next 16-bit frame as its seven raw values
//
// A 16-bit value holds a magnitude between 2^(base - 127) and just below
// 2^(base - 111); the writer takes the nearest one it can hold (rotation components
// use base 111).

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct MotionFrame {
  float position[3] = {};
  float rotation[4] = {1.0f, 0.0f, 0.0f, 0.0f};  // w, x, y, z
  bool raw = false;
  uint16_t rawValues[7] = {};
};

struct MotionSource {
  int32_t ticksPerFrame = 1;
  uint8_t format = 0;  // 0: 32-bit frames, 2: 16-bit frames
  uint8_t exponentBase = 123;
  uint8_t flags = 0;
  bool storedSet = false;
  int32_t stored = 0;
  std::vector<MotionFrame> frames;
};

// The 16-bit value nearest to the float for the exponent base.
uint16_t EncodeMotionValue16(float value, uint32_t exponentBase);

bool ParseMotionSource(const std::string& text, MotionSource& source, std::string& error);
std::vector<uint8_t> WriteMotionBlock(const MotionSource& source);

}  // namespace kestrel::tools
