// CRC-32 throughput beside zlib's crc32 on the same bytes in the same run: the
// memory form over a save-image-sized block, and the name form over short names.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/CRC32.h"

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kNameBytes = 24;
constexpr size_t kNameCount = 256;

const std::vector<uint8_t>& Block() {
  static const std::vector<uint8_t> block = [] {
    std::mt19937 random(64);
    std::vector<uint8_t> bytes(kBlockBytes);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    return bytes;
  }();
  return block;
}

// Names shaped like resource and field names: letters, digits, '_' and '/'.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_/";
    std::mt19937 random(24);
    std::vector<std::string> list(kNameCount, std::string(kNameBytes, ' '));
    for (std::string& name : list)
      for (char& c : name) c = kAlphabet[random() % (sizeof kAlphabet - 1)];
    return list;
  }();
  return names;
}

void BM_CalcMem_64KiB(benchmark::State& state) {
  const std::vector<uint8_t>& block = Block();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ZQ::CRC32::CalcMem(block.data(), static_cast<uint32_t>(block.size()), 0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlockBytes);
}
BENCHMARK(BM_CalcMem_64KiB);

void BM_ZlibCrc32_64KiB(benchmark::State& state) {
  const std::vector<uint8_t>& block = Block();
  for (auto _ : state) {
    benchmark::DoNotOptimize(crc32(0, block.data(), static_cast<uInt>(block.size())));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBlockBytes);
}
BENCHMARK(BM_ZlibCrc32_64KiB);

// One iteration hashes every name once.
void BM_CalcString_24ByteNames(benchmark::State& state) {
  const std::vector<std::string>& names = Names();
  for (auto _ : state) {
    for (const std::string& name : names)
      benchmark::DoNotOptimize(ZQ::CRC32::CalcString(name.c_str()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kNameCount * kNameBytes);
}
BENCHMARK(BM_CalcString_24ByteNames);

// zlib needs the length first; a caller holding only the zero-terminated name
// would have to find it, so the strlen is part of the cost.
void BM_ZlibCrc32_24ByteNames(benchmark::State& state) {
  const std::vector<std::string>& names = Names();
  for (auto _ : state) {
    for (const std::string& name : names) {
      const char* text = name.c_str();
      benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(text),
                                     static_cast<uInt>(std::strlen(text))));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kNameCount * kNameBytes);
}
BENCHMARK(BM_ZlibCrc32_24ByteNames);

}  // namespace
