// Decoding throughput of the packed resource archive's LZSS and RLE streams, in
// bytes of output per second, beside zlib's inflate of the same content in the same
// run. Two contents of 1 MiB: records shaped like level data (floats and ids with
// repeated fields) and run-heavy data (long runs between short literal stretches, as
// masks and padded banks are). The archive reader decodes as 64 KiB pieces arrive, so
// LZSS is also measured fed in such pieces.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/support/CompressionContent.h"
#include "core/RezDecoders.h"
#include "tools/writers/PackedArchiveWriter.h"

namespace {

using kestrel::bench::Bytes;
using kestrel::bench::kContentBytes;
constexpr size_t kPieceBytes = 64 * 1024;

const Bytes& Content(int64_t which) { return kestrel::bench::CompressionContent(which); }
void Label(benchmark::State& state, size_t packed) {
  kestrel::bench::LabelCompression(state, packed);
}

void Decode(benchmark::State& state, RezDecodeFunction decoder, const Bytes& stream,
            size_t piece) {
  Bytes out(kContentBytes);
  for (auto _ : state) {
    RezDecodeState decode;
    RezDecodeBegin(decode, out.data(), kContentBytes);
    for (size_t at = 0; at < stream.size(); at += piece) {
      const size_t n = std::min(piece, stream.size() - at);
      decoder(decode, stream.data() + at, static_cast<uint32_t>(n));
    }
    if (decode.result != RezDecodeResult::kDone) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (out != Content(state.range(0))) state.SkipWithError("decoded bytes differ");
  Label(state, stream.size());
}

void BM_DecodeLZSS(benchmark::State& state) {
  const Bytes& content = Content(state.range(0));
  const Bytes stream = kestrel::tools::EncodeLZSS(content.data(), content.size());
  Decode(state, DLZSS, stream, stream.size());
}

void BM_DecodeLZSSIn64KiBPieces(benchmark::State& state) {
  const Bytes& content = Content(state.range(0));
  const Bytes stream = kestrel::tools::EncodeLZSS(content.data(), content.size());
  Decode(state, DLZSS, stream, kPieceBytes);
}

void BM_DecodeRLE(benchmark::State& state) {
  const Bytes& content = Content(state.range(0));
  const Bytes stream = kestrel::tools::EncodeRLE(content.data(), content.size());
  Decode(state, DRLE, stream, stream.size());
}

void BM_ZlibInflate(benchmark::State& state) { kestrel::bench::RunZlibInflate(state); }

BENCHMARK(BM_DecodeLZSS)->Arg(0)->Arg(1);
BENCHMARK(BM_DecodeLZSSIn64KiBPieces)->Arg(0)->Arg(1);
BENCHMARK(BM_DecodeRLE)->Arg(0)->Arg(1);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1);

}  // namespace
