// Seeds of StreamChunks_fuzz: streamed sounds the stream writer makes (mono and stereo,
// several chunk sizes, a header stating more frames than the data holds) and the demo
// level's ambient track from its source.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/StreamFileWriter.h"

namespace {

using kestrel::tools::StreamSound;

StreamSound Sound(int frames, int channels, uint32_t chunk) {
  StreamSound s;
  s.channels = channels;
  s.chunkFrames = chunk;
  for (int i = 0; i < frames * channels; ++i) s.samples.push_back(static_cast<int16_t>(5000 * std::sin(0.05 * i)));
  return s;
}

void Write(const std::string& folder, const std::string& name, const StreamSound& sound) {
  const std::vector<uint8_t> image = kestrel::tools::WriteStreamFile(sound);
  kestrel::fuzz::WriteSeed(folder, name, image.data(), image.size());
}

void MakeStreamChunksSeeds(const std::string& folder) {
  Write(folder, "mono", Sound(300, 1, 100));
  Write(folder, "stereo", Sound(200, 2, 64));
  StreamSound stated = Sound(120, 1, 50);
  stated.statedFrames = 400;
  Write(folder, "stated_more", stated);
  std::string text;
  const std::string dir = std::string(KESTREL_SOURCE_DIR) + "/demo/data/2/2_1/sound";
  std::vector<uint8_t> image;
  std::string error;
  if (kestrel::tools::ReadTextFile("stream", (dir + "/amb_wind.stream.txt").c_str(), text) &&
      kestrel::tools::BuildStreamFile(text, dir, image, error)) {
    image.resize(std::min<size_t>(image.size(), 16384));  // the header and the first chunks
    kestrel::fuzz::WriteSeed(folder, "demo", image.data(), image.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_streamChunksSeeds, "StreamChunks", MakeStreamChunksSeeds);
