#pragma once
// libavcodec's MP3 encoder and decoder as the peer of the engine's Layer III decoder:
// the encoder makes the streams the re-wrapping writer turns into patches (no bit
// reservoir), the decoder gives the reference PCM the engine's decoder is checked
// against and timed beside.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct Layer3Signal {
  int sampleRate = 44100;
  int channels = 1;
  bool jointStereo = false;  // middle/side coding allowed (two channels)
  int kbitsPerSecond = 128;
  std::vector<int16_t> samples;  // interleaved
};

// Encodes the signal as a Layer III stream without a bit reservoir.
bool EncodeLayer3(const Layer3Signal& signal, std::vector<uint8_t>& stream, std::string& error);

// Decodes a Layer III stream with libavcodec: per channel, samples at 16-bit scale
// (floats, not rounded), from the first sample the decoder gives.
bool DecodeLayer3Reference(const std::vector<uint8_t>& stream, std::vector<std::vector<float>>& channels,
                           std::string& error);

// The test and demo signal of a readable source:
//   rate HZ | channels 1|2 | stereo joint|plain | kbits N | seconds S
//   tone HZ AMPLITUDE [CHANNEL]   a sine (amplitude 0..1 of full scale), on one
//                                 channel or all
//   noise AMPLITUDE SEED          white noise on every channel
//   click EVERY_SECONDS AMPLITUDE short bursts that switch the encoder to short blocks
// False with "line N: what" in `error` for a malformed line.
bool ParseLayer3Source(const std::string& text, Layer3Signal& signal, std::string& error);

}  // namespace kestrel::tools
