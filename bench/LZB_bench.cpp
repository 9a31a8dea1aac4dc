// LZB decoding throughput, in bytes of output per second, beside zlib's inflate of
// the same content in the same run. Two contents of 1 MiB: records shaped like level
// data (ids, types and coordinates on a coarse grid with repeated fields) and
// run-heavy data (long runs between short literal stretches, as masks and padded
// banks are). Blocks are made by the encoder of tools/writers.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/LZB.h"
#include "tools/writers/LzbEncoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kContentBytes = 1 << 20;

Bytes Records() {
  std::mt19937 random(5);
  Bytes out;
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
    out.insert(out.end(), 8 + random() % 200, static_cast<uint8_t>(random() % 4));
    for (int i = random() % 12; i > 0; --i) out.push_back(static_cast<uint8_t>(random()));
  }
  out.resize(kContentBytes);
  return out;
}

const Bytes& Content(int64_t which) {
  static const Bytes records = Records();
  static const Bytes runs = Runs();
  return which == 0 ? records : runs;
}

void Label(benchmark::State& state, size_t packed) {
  state.SetLabel(state.range(0) == 0 ? "records" : "runs");
  state.counters["packed%"] = 100.0 * static_cast<double>(packed) / kContentBytes;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kContentBytes);
}

void BM_LzbDecode(benchmark::State& state) {
  const Bytes& content = Content(state.range(0));
  const Bytes block = kestrel::tools::LzbEncode(content.data(), content.size());
  Bytes out(kContentBytes);
  for (auto _ : state) {
    uint32_t consumed = 0;
    if (REF_decode(out.data(), out.size(), block.data(), block.size(), &consumed) !=
        static_cast<int32_t>(kContentBytes)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (out != content) state.SkipWithError("decoded bytes differ");
  Label(state, block.size());
}

// The walk the shape library makes to measure a block, for scale.
void BM_LzbMeasure(benchmark::State& state) {
  const Bytes& content = Content(state.range(0));
  const Bytes block = kestrel::tools::LzbEncode(content.data(), content.size());
  for (auto _ : state) {
    uint32_t length = 0;
    benchmark::DoNotOptimize(sizerefpack(block.data(), block.size(), &length));
    if (length != block.size()) state.SkipWithError("measured length differs");
  }
  Label(state, block.size());
}

void BM_ZlibInflate(benchmark::State& state) {
  const Bytes& content = Content(state.range(0));
  uLongf packedSize = compressBound(content.size());
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, content.data(), content.size(), Z_DEFAULT_COMPRESSION);
  packed.resize(packedSize);
  Bytes out(kContentBytes);
  for (auto _ : state) {
    uLongf outSize = out.size();
    if (uncompress(out.data(), &outSize, packed.data(), packed.size()) != Z_OK) {
      state.SkipWithError("inflate failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Label(state, packed.size());
}

BENCHMARK(BM_LzbDecode)->Arg(0)->Arg(1);
BENCHMARK(BM_LzbMeasure)->Arg(0)->Arg(1);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1);

}  // namespace
