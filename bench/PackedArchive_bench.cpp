// Decoding throughput of the packed resource archive's LZSS and RLE streams, in
// bytes of output per second, beside zlib's inflate of the same content in the same
// run. Two contents of 1 MiB: records shaped like level data (floats and ids with
// repeated fields) and run-heavy data (long runs between short literal stretches, as
// masks and padded banks are). The archive reader decodes as 64 KiB pieces arrive, so
// LZSS is also measured fed in such pieces.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/RezDecoders.h"
#include "tools/writers/PackedArchiveWriter.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kContentBytes = 1 << 20;
constexpr size_t kPieceBytes = 64 * 1024;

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
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Label(state, packed.size());
}

BENCHMARK(BM_DecodeLZSS)->Arg(0)->Arg(1);
BENCHMARK(BM_DecodeLZSSIn64KiBPieces)->Arg(0)->Arg(1);
BENCHMARK(BM_DecodeRLE)->Arg(0)->Arg(1);
BENCHMARK(BM_ZlibInflate)->Arg(0)->Arg(1);

}  // namespace
