// Seeds of Layer3Frames_fuzz: patches re-wrapped from streams of libavcodec's MP3
// encoder (mono 44.1 kHz with short blocks, stereo 22.05 kHz, joint stereo), each a
// few frames long.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/Layer3Peer.h"
#include "tools/writers/Layer3Rewrap.h"

namespace {

void WriteLayer3Seed(const std::string& folder, const std::string& name, const std::string& source) {
  kestrel::tools::Layer3Signal signal;
  std::vector<uint8_t> stream;
  std::vector<uint8_t> patch;
  std::string error;
  if (kestrel::tools::ParseLayer3Source(source, signal, error) && kestrel::tools::EncodeLayer3(signal, stream, error) &&
      kestrel::tools::RewrapLayer3(stream, patch, error)) {
    kestrel::fuzz::WriteSeed(folder, name, patch.data(), patch.size());
  }
}

void MakeLayer3FramesSeeds(const std::string& folder) {
  WriteLayer3Seed(folder, "mono44k", "rate 44100\nchannels 1\nseconds 0.1\ntone 440 0.4\nclick 0.05 0.5\n");
  WriteLayer3Seed(folder, "stereo22k", "rate 22050\nchannels 2\nstereo plain\nkbits 64\nseconds 0.15\ntone 300 0.3 0\nnoise 0.05 2\n");
  WriteLayer3Seed(folder, "joint44k", "rate 44100\nchannels 2\nstereo joint\nseconds 0.1\ntone 262 0.4\nnoise 0.02 5\n");
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_layer3FramesSeeds, "Layer3Frames", MakeLayer3FramesSeeds);
