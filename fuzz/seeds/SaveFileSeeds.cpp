// Seeds of SaveFile_fuzz: a search pattern, then a save file made by the writer: the
// game's whole save, and the damaged ones the reader refuses.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/SaveFileWriter.h"

namespace {

void Write(const std::string& folder, const std::string& name, const std::string& pattern, const char* source) {
  kestrel::tools::SaveFileSource parsed;
  std::string error;
  if (!kestrel::tools::ParseSaveFileSource(source, parsed, error)) return;
  std::vector<uint8_t> seed{static_cast<uint8_t>(pattern.size())};
  seed.insert(seed.end(), pattern.begin(), pattern.end());
  const std::vector<uint8_t> file = kestrel::tools::WriteSaveFile(parsed);
  seed.insert(seed.end(), file.begin(), file.end());
  kestrel::fuzz::WriteSeed(folder, name, seed.data(), seed.size());
}

void MakeSaveFileSeeds(const std::string& folder) {
  Write(folder, "whole", "*", "header-text-1 Kestrel\nheader-text-2 Bob\ndata 01 02 03\ndata-fill 18941 00\n");
  Write(folder, "named", "SLOT?", "data-fill 18944 5A\n");
  Write(folder, "cut", "S*1", "data-fill 18944 00\nlength 16384\n");
  Write(folder, "checksum", "*.bin", "data-fill 18944 00\nchecksum 7\n");
  Write(folder, "size", "a*b*c", "data-fill 100 00\n");
  Write(folder, "short", "..", "raw 00 00 4A 00\n");
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_saveFileSeeds, "SaveFile", MakeSaveFileSeeds);
