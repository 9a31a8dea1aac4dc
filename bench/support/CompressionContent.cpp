/*
 * Builds two fixed 1 MiB buffers, one of regular records and one of byte runs, and times zlib's
 * inflate on either. The benchmark argument picks the buffer through CompressionContent and the
 * label in LabelCompression, so 0 has to mean records in both.
 */
#include "bench/support/CompressionContent.h"

#include <zlib.h>

#include <random>

namespace kestrel::bench {
namespace {

Bytes Records() {
  std::mt19937 random(5);
  Bytes out;
  // 32 divides 1 MiB, so this ends after exactly 32768 records, with ids 0 to 32767.
  while (out.size() < kContentBytes) {
    // A 32-byte record: id, type, flags, three coordinates on a coarse grid, padding.
    const uint32_t words[8] = {static_cast<uint32_t>(out.size() / 32), 7, 0x00010000,
                               static_cast<uint32_t>(random() % 64) << 20, 0x42C80000,
                               static_cast<uint32_t>(random() % 16) << 22, 0, 0};
    const auto* bytes = reinterpret_cast<const uint8_t*>(words);
    out.insert(out.end(), bytes, bytes + sizeof words);
  }
  out.resize(kContentBytes);
  return out;
}

Bytes Runs() {
  std::mt19937 random(6);
  Bytes out;
  while (out.size() < kContentBytes) {
    // A run of 8 to 207 equal bytes, valued 0 to 3, then up to 11 random bytes. The last round may
    // overshoot, and the resize below cuts it.
    out.insert(out.end(), 8 + random() % 200, static_cast<uint8_t>(random() % 4));
    for (int i = random() % 12; i > 0; --i) out.push_back(static_cast<uint8_t>(random()));
  }
  out.resize(kContentBytes);
  return out;
}

}  // namespace

const Bytes& CompressionContent(int64_t which) {
  // Both buffers are built on the first call, so make that call outside the timed loop.
  static const Bytes records = Records();
  static const Bytes runs = Runs();
  return which == 0 ? records : runs;
}

void LabelCompression(benchmark::State& state, size_t packedBytes) {
  state.SetLabel(state.range(0) == 0 ? "records" : "runs");
  state.counters["packed%"] = 100.0 * static_cast<double>(packedBytes) / kContentBytes;
  // Counts unpacked bytes, so the rates of different decoders compare whatever their packed sizes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kContentBytes);
}

void RunZlibInflate(benchmark::State& state) {
  const Bytes& content = CompressionContent(state.range(0));
  uLongf packedSize = compressBound(content.size());
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, content.data(), content.size(), Z_DEFAULT_COMPRESSION);
  packed.resize(packedSize);
  Bytes out(kContentBytes);
  for (auto _ : state) {
    // uncompress reads the capacity from outSize and overwrites it with the length produced, so it
    // is set anew each time.
    uLongf outSize = out.size();
    if (uncompress(out.data(), &outSize, packed.data(), packed.size()) != Z_OK) {
      state.SkipWithError("inflate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  LabelCompression(state, packed.size());
}

}  // namespace kestrel::bench
