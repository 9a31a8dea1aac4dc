#pragma once
// Content for the decoder benchmarks, so that every decoder is measured on the same
// bytes as zlib's inflate, in the same run: 1 MiB of level-data-like records
// (which = 0) or of runs (which = 1).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace kestrel::bench {

using Bytes = std::vector<uint8_t>;
inline constexpr size_t kContentBytes = 1 << 20;

const Bytes& CompressionContent(int64_t which);

// Names the content, reports the packed share and counts the output bytes.
void LabelCompression(benchmark::State& state, size_t packedBytes);

// The reference: zlib's inflate of the same content.
void RunZlibInflate(benchmark::State& state);

}  // namespace kestrel::bench
