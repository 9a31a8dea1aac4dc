// Level stream parsing throughput: a stream of 10,000 small resources (two 4-byte
// fields each) parsed from memory, one record per ReadStream call as the level load
// drives it. Reports stream bytes per second and the calls one parse takes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/ResourceManager.h"
#include "core/ResourceStreamInstance.h"
#include "core/ResourceStreamSource.h"
#include "platform/arena/ByteSwap.h"

namespace {

namespace RM = Vantor::ResourceManager;

constexpr int kResources = 10000;

// Adding every value delivered gives the parse a result that depends on each field. The sum is
// unsigned, so it may wrap: one parse holds 2 * (0 + ... + 9999) = 99,990,000, and some 43 parses
// pass 32 bits.
class SummingHandler : public RM::Handler {
 public:
  void ProcessField(const RM::Id&, int, const RM::Field& field) override {
    sum += static_cast<uint32_t>(field.GetInt32(0));
  }
  uint32_t sum = 0;
};

void Put(std::vector<uint8_t>& out, uint32_t word) {
  out.resize(out.size() + 4);
  // The address is taken after the resize, which may have moved the buffer.
  kestrel::StoreBE32(out.data() + out.size() - 4, word);
}

// Built here rather than by the tools' writer, which benchmarks do not link.
const std::vector<uint8_t>& Stream() {
  static const std::vector<uint8_t> bytes = [] {
    const uint32_t type = RM::Id("BenchRecordType").GetValue();
    const uint32_t width = RM::Id("Width").GetValue();
    const uint32_t height = RM::Id("Height").GetValue();
    std::vector<uint8_t> out;
    // The third word, at byte 8, is a placeholder until the total length is known.
    for (uint32_t word : {0u, 0u, 0u, 0u, 0u, 1u}) Put(out, word);
    Put(out, type);
    Put(out, kResources);
    for (int i = 0; i < kResources; ++i) {
      // The third word is the record's length with its own five words: 20 + 2 * 16 = 52 bytes,
      // each field below taking four words.
      for (uint32_t word : {static_cast<uint32_t>(i), type, 20u + 2 * 16, 0u, 2u}) Put(out, word);
      for (uint32_t field : {width, height}) {
        Put(out, field);
        Put(out, 0);
        Put(out, 4);
        Put(out, static_cast<uint32_t>(i));
      }
    }
    // The length counts the header too: 24 + 8 + 10,000 * 52 = 520,032 bytes.
    kestrel::StoreBE32(out.data() + 8, static_cast<uint32_t>(out.size()));
    return out;
  }();
  return bytes;
}

void BM_LevelStream_10000SmallRecords(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count, so the
  // handler is static and registered once.
  static SummingHandler handler;
  static const bool registered = RM::Register(&handler, RM::Id("BenchRecordType"));
  (void)registered;
  const std::vector<uint8_t>& bytes = Stream();
  int64_t calls = 0;
  for (auto _ : state) {
    RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()),
                                  "bench/level_a.str");
    RM::StreamInstance& stream = RM::ProcessStream(source);
    // Reset for each parse, so the counter reports the calls of one parse and not a total.
    calls = 0;
    while (!RM::IsComplete(stream) && !RM::IsFailed(stream)) {
      RM::ReadStream(stream);
      ++calls;
    }
    // The error text is asked of the stream before Terminate ends it.
    if (RM::IsFailed(stream)) state.SkipWithError(RM::GetError(stream));
    RM::Terminate(stream);
  }
  benchmark::DoNotOptimize(handler.sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kResources);
  state.counters["calls_per_parse"] = static_cast<double>(calls);
}
BENCHMARK(BM_LevelStream_10000SmallRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
