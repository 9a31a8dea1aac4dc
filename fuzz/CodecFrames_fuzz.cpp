// Arbitrary bytes as frames of the mixer's compressed codecs: the first byte chooses
// VUZI or Mivox (codec version, start mode) and how much to ask for at a time, the
// rest is fed as one section from a copy of exactly its size, so any read past it is
// reported. The decoders must deliver at most what was asked, never more samples
// than the section holds, stop for good once it ends, and agree with the bank
// check's judgement of a Mivox section: what the check accepts decodes in full.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sound/CMVBLKDecf.h"
#include "sound/CZQXABLKDecf.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr int32_t kMostSamples = 432 * 40;

template <typename Decoder>
int32_t CodecFramesDrain(Decoder& decoder, int32_t samples, int32_t step) {
  std::vector<float> out(static_cast<size_t>(step) + 1, 0.0f);
  int32_t total = 0;
  for (;;) {
    const int32_t got = decoder.Decode(out.data(), step);
    Check(got >= 0 && got <= step);
    total += got;
    Check(total <= samples);
    if (got < step) break;
  }
  Check(decoder.Decode(out.data(), step) == 0);
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t choice = data[0];
  const size_t bytes = size - 1;
  std::unique_ptr<uint8_t[]> section(new uint8_t[bytes]);
  std::memcpy(section.get(), data + 1, bytes);
  const int32_t step = 1 + (choice >> 3) % 200;
  if ((choice & 1) == 0) {
    const int32_t samples = static_cast<int32_t>(std::min<size_t>(bytes * 4, kMostSamples));
    auto decoder = std::make_unique<Snd::CZQXABLKDecf>();
    Check(decoder->Feed(section.get(), static_cast<int32_t>(bytes), samples) == 0);
    CodecFramesDrain(*decoder, samples, step);
    return 0;
  }
  const int version = (choice >> 1) & 1;
  const int32_t samples = 432 * (1 + (choice >> 2) % 6);
  auto decoder = std::make_unique<Snd::CMVBLKDecf>();
  decoder->SetCodecVersion(version);
  Check(decoder->Feed(section.get(), static_cast<int32_t>(bytes), samples) == 0);
  const int32_t delivered = CodecFramesDrain(*decoder, samples, step);
  if (Snd::MivoxCheckSection(section.get(), static_cast<uint32_t>(bytes), samples, version) == nullptr) {
    Check(delivered == samples);
  }
  // A second section continues from the first one's state (start mode 0).
  Snd::MVFSTATE state = decoder->GetState();
  state.startMode = 0;
  decoder->SetState(state);
  Check(decoder->Feed(section.get(), static_cast<int32_t>(bytes), samples) == 0);
  CodecFramesDrain(*decoder, samples, step);
  return 0;
}
