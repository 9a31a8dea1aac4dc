// Seeds of CodecFrames_fuzz: VUZI blocks from the encoder (compressed and raw), and
// Mivox streams of both framings, encoded and built from chosen frames with a patch.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/MivoxWriter.h"
#include "tools/writers/VuziEncoder.h"

namespace {

// The choice byte goes in front of the stream. Its lowest bit is clear for the VUZI seeds and set
// for the Mivox ones.
void CodecFramesWrite(const std::string& folder, const std::string& name, uint8_t choice,
                      const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> seed = {choice};
  seed.insert(seed.end(), bytes.begin(), bytes.end());
  kestrel::fuzz::WriteSeed(folder, name, seed.data(), seed.size());
}

void MakeCodecFramesSeeds(const std::string& folder) {
  std::vector<int16_t> samples(432 * 3);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Every 300th sample gets a spike. The sum stays within 7000 + 25000 = 32000, under the 32767
    // an int16_t holds, so the cast cannot overflow.
    samples[i] = static_cast<int16_t>(7000 * std::sin(0.05 * static_cast<double>(i)) + (i % 300 == 0 ? 25000 : 0));
  }
  // The factor 0x08 moves the number above the three low bits: 12 gives 0x60 and, on the next
  // line, 27 gives 0xD8, which still fits a byte.
  CodecFramesWrite(folder, "vuzi", 0x08 * 12, kestrel::tools::EncodeVuzi(samples, false).data);
  CodecFramesWrite(folder, "vuzi_raw", 0x08 * 27, kestrel::tools::EncodeVuzi(samples, true).data);
  for (const int version : {0, 1}) {
    std::vector<uint8_t> bytes;
    std::string error;
    kestrel::tools::MivoxStreamSource s = kestrel::tools::EncodeMivox(samples, version);
    kestrel::tools::WriteMivox(s, bytes, error);
    // Shifts bind tighter than the ors, so version 0 gives 1 + 8 = 9 and version 1 gives 1 + 2 + 8
    // = 11.
    CodecFramesWrite(folder, "mivox_encoded_v" + std::to_string(version), static_cast<uint8_t>(1 | version << 1 | 2 << 2), bytes);
  }
  kestrel::tools::MivoxStreamSource chosen;
  chosen.twoPhase = true;
  chosen.version = 1;
  for (int f = 0; f < 2; ++f) {
    kestrel::tools::MivoxFrameSource frame;
    frame.q = {10, 50, 20, 40, 3, 7, 16, 20, 25, 30, 1, 16};
    for (auto& sub : frame.subframes) {
      sub.lag = 40 * f;
      sub.gain = 9;
      sub.amplitude = 20;
      sub.phase = f;
      sub.fill = 1 - f;
      // The list needs its 54 entries before single pulses are set by index.
      sub.pulses.assign(54, 0);
      sub.pulses[3] = 9;
      sub.pulses[20] = -3;
    }
    // Both frames carry patch values, but only the second is marked as patched.
    frame.patched = f == 1;
    frame.patchOffset = 420;
    frame.patch = {100, -100, 50};
    chosen.frames.push_back(frame);
  }
  std::vector<uint8_t> bytes;
  std::string error;
  kestrel::tools::WriteMivox(chosen, bytes, error);
  CodecFramesWrite(folder, "mivox_chosen", 0x03 | 1 << 2, bytes);
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_codecFramesSeeds, "CodecFrames", MakeCodecFramesSeeds);
