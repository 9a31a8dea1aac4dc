/*
 * Turns a motion source into the bytes of a motion block in two steps. ParseMotionSource gathers
 * the directives into a MotionSource without encoding anything, and WriteMotionBlock then emits a
 * 16-byte header followed by the frames in the order given. Format and base are applied only at
 * writing, so their lines may come after the frames they govern. Frames of 16 bits go through
 * EncodeMotionValue16 unless they were given raw.
 */
#include "tools/writers/MotionWriter.h"

#include <cmath>
#include <cstring>

#include "tools/writers/ByteAppend.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  AppendLE32(out, bits);
}

constexpr uint32_t kRotationBase = 111;

}  // namespace

uint16_t EncodeMotionValue16(float value, uint32_t exponentBase) {
  const uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  const float magnitude = std::fabs(value);
  // The negated test also catches NaN, which leaves here with zero as a bare sign bit.
  if (!(magnitude > 0.0f)) return sign;
  uint32_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int exponent = static_cast<int>(bits >> 23);
  const int offset = exponent - static_cast<int>(exponentBase);
  if (offset < 0) return sign;
  // Larger magnitudes saturate: a rotation component of 1.0 has float exponent 127, 16 above base
  // 111, and becomes 0x7FFF.
  if (offset > 15) return static_cast<uint16_t>(sign | 0x7FFF);
  // Sign bit, 4-bit exponent offset, top 11 mantissa bits. With base 123, 1.5 has exponent 127, so
  // offset 4 (0x2000) and mantissa bits 0x400 give 0x2400.
  return static_cast<uint16_t>(sign | (offset << 11) | ((bits >> 12) & 0x7FF));
}

bool ParseMotionSource(const std::string& text, MotionSource& source, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    long long n = 0;
    std::string value;
    if (word == "ticks" || word == "format" || word == "base" || word == "stored") {
      // The comma expression stores the message, then makes the function return false.
      if (!(in >> value) || !ParseNumber(value, n)) return error = lines.Error(word + " needs a number"), false;
      if (word == "ticks") source.ticksPerFrame = static_cast<int32_t>(n);
      if (word == "base") source.exponentBase = static_cast<uint8_t>(n);
      if (word == "stored") source.storedSet = true, source.stored = static_cast<int32_t>(n);
      if (word == "format") {
        if (n != 16 && n != 32) return error = lines.Error("format is 16 or 32"), false;
        source.format = n == 16 ? 2 : 0;
      }
    } else if (word == "relative") {
      source.flags |= 0x01;
    } else if (word == "pivot") {
      source.flags |= 0x02;
    } else if (word == "frame") {
      MotionFrame frame;
      float v[7];
      for (float& f : v) {
        if (!(in >> f)) return error = lines.Error("frame needs seven numbers"), false;
      }
      for (int i = 0; i < 3; ++i) frame.position[i] = v[i];
      for (int i = 0; i < 4; ++i) frame.rotation[i] = v[3 + i];
      source.frames.push_back(frame);
    } else if (word == "raw16") {
      MotionFrame frame;
      frame.raw = true;
      for (uint16_t& r : frame.rawValues) {
        if (!(in >> value) || !ParseNumber(value, n)) return error = lines.Error("raw16 needs seven numbers"), false;
        r = static_cast<uint16_t>(n);
      }
      source.frames.push_back(frame);
    } else {
      return error = lines.Error("unknown directive " + word), false;
    }
  }
  return true;
}

std::vector<uint8_t> WriteMotionBlock(const MotionSource& source) {
  std::vector<uint8_t> out;
  AppendLE32(out, 0);
  AppendLE32(out, static_cast<uint32_t>(source.ticksPerFrame));
  // An explicit count wins even when it is 0 or differs from the frames written, so storedSet is
  // needed beside the value.
  AppendLE32(out, static_cast<uint32_t>(source.storedSet ? source.stored : static_cast<int32_t>(source.frames.size())));
  out.push_back(source.flags);
  out.push_back(source.format);
  out.push_back(source.exponentBase);
  out.push_back(0);
  for (const MotionFrame& frame : source.frames) {
    if (source.format == 2) {
      if (frame.raw) {
        for (uint16_t r : frame.rawValues) AppendLE16(out, r);
        continue;
      }
      for (float p : frame.position) AppendLE16(out, EncodeMotionValue16(p, source.exponentBase));
      for (float r : frame.rotation) AppendLE16(out, EncodeMotionValue16(r, kRotationBase));
    } else {
      for (float p : frame.position) PutFloat(out, p);
      // A zero fourth word pads the position to 16 bytes; the rotation starts at byte 16 of a
      // 32-byte frame.
      PutFloat(out, 0.0f);
      for (float r : frame.rotation) PutFloat(out, r);
    }
  }
  return out;
}

}  // namespace kestrel::tools
