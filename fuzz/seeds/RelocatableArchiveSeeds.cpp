// Seeds of RelocatableArchive_fuzz: small archives with a few sub-blocks.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/RelocatableArchiveWriter.h"

namespace {

using kestrel::tools::RelocatableBlock;

// Packs lists of numbered blocks into archives at a given alignment and stores each one as a seed.
// A list the writer refuses leaves no file. The blocks are taken by value and moved into the
// writer, so they must not be read after that call.
void Write(const std::string& folder, const char* name, std::vector<RelocatableBlock> blocks,
           uint32_t alignment) {
  std::vector<uint8_t> archive;
  std::string error;
  if (kestrel::tools::WriteRelocatableArchive(std::move(blocks), alignment, archive, error)) {
    kestrel::fuzz::WriteSeed(folder, name, archive.data(), archive.size());
  }
}

void MakeRelocatableArchiveSeeds(const std::string& folder) {
  Write(folder, "empty", {}, 32);
  Write(folder, "two_models", {{0, {1, 2, 3, 4}}, {1, {5, 6, 7}}}, 32);
  // The ids are negative, zero and far apart, and block 0 is empty. The other sizes, 1, 2 and 5,
  // are not multiples of the alignment of 4.
  Write(folder, "signed_ids", {{-7, {9}}, {0, {}}, {3, {1, 1}}, {1000, {0, 0, 0, 0, 0}}}, 4);
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_relocatableArchiveSeeds, "RelocatableArchive", MakeRelocatableArchiveSeeds);
