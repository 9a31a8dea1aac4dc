#pragma once
// Reading WAV files of 16-bit PCM (little-endian, 1 to 6 channels), the sources of
// sound bank samples.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::tools {

struct WavSamples {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;  // interleaved
  uint32_t Frames() const { return channels == 0 ? 0 : static_cast<uint32_t>(samples.size() / channels); }
};

// False with a sentence in `error` for anything but 16-bit PCM with its chunks whole.
bool ReadWav(const std::vector<uint8_t>& bytes, WavSamples& wav, std::string& error);
// A 16-bit PCM WAV file of the samples.
std::vector<uint8_t> WriteWav(const WavSamples& wav);

}  // namespace kestrel::tools
