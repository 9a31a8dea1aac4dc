#pragma once
// Builds Mivox speech streams (sound/CMVBLKDecf.h): from frames whose coefficient
// indices, pitch fields and pulses are chosen in a readable source, or by encoding 16-bit
// samples. One directive a line, '#' starts a comment:
//
//   header twophase=0|1 h=H g=G r=R version=0|1
//       the stream header (T = 32 - H, A[0] = 8 (G + 1), A[i] = A[i-1] (1.04 + 0.001 R))
//       and the framing: version 1 has markers and byte-aligned frames
//   frame q=Q0,...,Q11 [patch=O:S,S,...]
//       a frame: coefficient indices (Q0..Q3 0..63, Q4..Q11 0..31); in version 1 a raw
//       patch of samples replacing output samples O.. of the frame
//   sub lag=L gain=G amp=A [phase=P fill=F] pulses=V,V,...
//       a subframe of the frame before it (four per frame): 108 pulses, or 54 with the
//       two-phase flag; N*V repeats V N times. Frames whose Q0 is not below T take only
//       the pulses -2, 0 and 2.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct MivoxSubframeSource {
  int lag = 0;
  int gain = 0;
  int amplitude = 0;
  int phase = 0;
  int fill = 1;
  std::vector<int> pulses;
};

struct MivoxFrameSource {
  std::array<int, 12> q{};
  std::array<MivoxSubframeSource, 4> subframes;
  bool patched = false;
  int patchOffset = 0;
  std::vector<int16_t> patch;
};

struct MivoxStreamSource {
  bool twoPhase = false;
  int h = 0;
  int g = 0;
  int r = 0;
  int version = 1;
  std::vector<MivoxFrameSource> frames;
};

// The stream's bytes; false with `error` naming the frame for a field out of range.
bool WriteMivox(const MivoxStreamSource& stream, std::vector<uint8_t>& bytes, std::string& error);
// Parses a readable source; false with `error` naming the line.
bool ParseMivoxSource(const std::string& text, MivoxStreamSource& stream, std::string& error);
// Codes samples (any count; the last frame is padded with silence).
MivoxStreamSource EncodeMivox(const std::vector<int16_t>& samples, int version);

}  // namespace kestrel::tools
