// Seeds of MotionData_fuzz: blocks of each frame format, with and without a pivot,
// from the motion writer.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/MotionWriter.h"

namespace {

// Builds one motion block of eight frames for format 0 and one for format 2, and stores them as
// frames32 and frames16. The two blocks hold the same frames and differ only in format and flags.
void MakeMotionDataSeeds(const std::string& folder) {
  for (uint8_t format : {uint8_t{0}, uint8_t{2}}) {
    kestrel::tools::MotionSource source;
    source.format = format;
    source.flags = format == 0 ? 0x03 : 0x01;
    for (int i = 0; i < 8; ++i) {
      kestrel::tools::MotionFrame frame;
      // Runs from 0.5 at i = 0 to 4.0 at i = 7, while rotation[3] runs from 0 to about 0.7, so no
      // two frames are equal.
      frame.position[0] = 0.5f * static_cast<float>(i + 1);
      frame.rotation[0] = 0.9f;
      frame.rotation[3] = 0.1f * static_cast<float>(i);
      source.frames.push_back(frame);
    }
    const std::vector<uint8_t> block = kestrel::tools::WriteMotionBlock(source);
    kestrel::fuzz::WriteSeed(folder, format == 0 ? "frames32" : "frames16", block.data(), block.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_motionDataSeeds, "MotionData", MakeMotionDataSeeds);
