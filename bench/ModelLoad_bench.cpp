// Model load and link time per model file: the checks, the conversion to big-endian,
// the symbol hash and every relocation resolved and patched, as a compartment or mesh
// load does it. The model is sized like a compartment: 256 KiB of data, 4,000 defined
// symbols (a tenth of them typed), 300 names published by the program and 24,000
// relocated words. Each iteration loads a fresh copy of the file (the copy is not
// timed) and destroys the loader.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/ZQGLMemory.h"
#include "tools/writers/ModelWriter.h"

namespace {

using kestrel::tools::ModelSource;

constexpr int kDataWords = 64 * 1024;
constexpr int kDefined = 4000;
constexpr int kPublished = 300;
constexpr int kRelocations = 24000;

uint8_t gPublishedObjects[kPublished][16];

std::vector<uint8_t> CompartmentModel() {
  ModelSource m;
  m.sections.push_back({".data", 1, std::vector<uint8_t>(4 * kDataWords, 0)});
  for (int i = 0; i < kDefined; ++i)
    m.symbols.push_back({"node_" + std::to_string(i), i % 10 == 0 ? "Model" : "", 0,
                         static_cast<uint32_t>(64 * i), 16, 1});
  for (int i = 0; i < kPublished; ++i) m.symbols.push_back({"rm_method_" + std::to_string(i), "", -1, 0, 0, 0});
  // Relocated words spread over the data, pointing at nodes and published names.
  const int symbols = static_cast<int>(m.symbols.size());
  for (int i = 0; i < kRelocations; ++i) {
    const uint32_t offset = static_cast<uint32_t>((i * 11 % kDataWords) * 4);
    m.relocations.push_back({0, offset, (i * 7919) % symbols, 2, 0});
  }
  return kestrel::tools::WriteModelFile(m);
}

void BM_ModelLoadAndResolve(benchmark::State& state) {
  VOP_startmemory();
  for (int i = 0; i < kPublished; ++i)
    ZQGL::DynamicLoader::RegisterVar(("rm_method_" + std::to_string(i)).c_str(), &gPublishedObjects[i]);
  const std::vector<uint8_t> file = CompartmentModel();
  auto* buffer = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(file.size(), "bench model"));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(buffer, file.data(), file.size());
    state.ResumeTiming();
    ZQGL::DynamicLoader loader(buffer, static_cast<uint32_t>(file.size()), nullptr, "compartment.mdl");
    benchmark::DoNotOptimize(loader.IsResolved());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
  state.counters["file_bytes"] = static_cast<double>(file.size());
  ZQGLInternal::ZQGLFree(buffer, file.size());
  ZQGL::DynamicLoader::gSymbolPool.FreeMemory();
}
BENCHMARK(BM_ModelLoadAndResolve)->Unit(benchmark::kMicrosecond);

}  // namespace
