#pragma once
// Builds streamed-sound files (sound/SndStreamFormat.h) from a readable source: a
// header chunk with the sound's patch, data chunks of 16-bit PCM and an end chunk.
// One directive a line, '#' starts a comment:
//
//   wav FILE            the sound: 16-bit PCM, 1 to 6 channels (relative to the source)
//   chunk FRAMES        frames per data chunk (default 2048)
//   render mixer|dsp    the voices it asks for (default mixer)
//
// A level stream archive is a BIG archive of such streams, played by entry number.
// Its source names the entries in order, each built from its own stream source:
//
//   entry NAME SOURCE   entry n (from 0, in line order): the stream SOURCE builds
//   align BYTES         alignment of each entry's first byte (default 32)

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrel::tools {

struct StreamSound {
  int rate = 32000;
  int channels = 1;
  std::vector<int16_t> samples;  // interleaved
  uint32_t chunkFrames = 2048;
  uint16_t renderFlags = 0x4;
  // The frame count a header states; -1 states the true count (tests state others).
  int64_t statedFrames = -1;
};

// The header chunk alone (tests build odd streams from it).
std::vector<uint8_t> WriteStreamHeaderChunk(const StreamSound& sound);
// A data chunk of `frames` frames from frame `first` on.
std::vector<uint8_t> WriteStreamDataChunk(const StreamSound& sound, uint32_t first, uint32_t frames);
std::vector<uint8_t> WriteStreamEndChunk();
// The whole file: header, data chunks, end.
std::vector<uint8_t> WriteStreamFile(const StreamSound& sound);
bool BuildStreamFile(const std::string& text, const std::filesystem::path& folder, std::vector<uint8_t>& image,
                     std::string& error);
bool BuildStreamArchive(const std::string& text, const std::filesystem::path& folder, std::vector<uint8_t>& image,
                        std::string& error);

}  // namespace kestrel::tools
