#pragma once
// Builds effects definition files (.fx, sound/SndFxFile.h) from a readable source.
// One directive a line, '#' starts a comment:
//
//   graph N                     the graph for N output channels (1 to 6) follows;
//                               graphs left out have no modules
//   module NAME KIND KEY=VALUE ...   a module of the graph, numbered in order
//     KIND: source lowpass1 lowpass highpass bandpass resonator amplifier allpass
//           mixer splitter
//     out=C        the graph channel (1 to 6) whose output it is; a splitter takes
//                  out=C,D (both of its outputs)
//     cutoff=HZ gain=G (256 = 1.0) low=HZ high=HZ centre=HZ bandwidth=HZ
//     feedback=V delay=MS    the parameters of the kind (sound/SndFxFile.h)
//   connect FROM[:PORT] TO[:PORT]   module FROM's output (port 1 or 2) feeds module
//                                   TO's input (port 1 or 2); ports default to 1
//
// The writer checks names and numbers only: tests write inconsistent graphs on purpose.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct FxModuleSpec {
  uint8_t kind = 0;
  uint8_t mapping = 0;
  int16_t parameter[3] = {};  // the words at bytes 2, 4 and 6
};

struct FxConnectionSpec {
  int32_t from = 0;
  int32_t to = 0;
  uint8_t fromPort = 1;
  uint8_t toPort = 1;
};

struct FxGraphSpec {
  std::vector<FxModuleSpec> modules;
  std::vector<FxConnectionSpec> connections;
};

// The image of a definition with these graphs (index 0: one channel).
std::vector<uint8_t> WriteFxFile(const std::array<FxGraphSpec, 6>& graphs);
// Parses a source and writes the image; false with `error` naming the line.
bool BuildFxFile(const std::string& text, std::vector<uint8_t>& image, std::string& error);

}  // namespace kestrel::tools
