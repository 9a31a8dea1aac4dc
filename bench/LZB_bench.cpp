// LZB decoding throughput, in bytes of output per second, beside zlib's inflate of
// the same content in the same run. Two contents of 1 MiB: records shaped like level
// data (ids, types and coordinates on a coarse grid with repeated fields) and
// run-heavy data (long runs between short literal stretches, as masks and padded
// banks are). Blocks are made by the encoder of tools/writers.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/support/CompressionContent.h"
#include "core/LZB.h"
#include "tools/writers/LzbEncoder.h"

namespace {

using kestrel::bench::Bytes;
using kestrel::bench::kContentBytes;

const Bytes& Content(int64_t which) { return kestrel::bench::CompressionContent(which); }
void Label(benchmark::State& state, size_t packed) {
  kestrel::bench::LabelCompression(state, packed);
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

void BM_ZlibInflate(benchmark::State& state) { kestrel::bench::RunZlibInflate(state); }

BENCHMARK(BM_LzbDecode)->Arg(0)->Arg(1);
BENCHMARK(BM_LzbMeasure)->Arg(0)->Arg(1);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1);

}  // namespace
