// Seeds of LevelStream_fuzz: small level streams for the fuzz target's handler types
// and for types only the default handler takes, with plain fields, odd-sized fields,
// padded bulk data, bulk data larger than the stream buffer, and skipped resources.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/LevelStreamWriter.h"

namespace {

void MakeLevelStreamSeeds(const std::string& folder) {
  struct Seed {
    const char* name;
    const char* text;
  };
  const Seed seeds[] = {
      {"empty", ""},
      {"fields",
       "type FuzzType\n"
       "resource R0 FuzzType\n"
       " field Width 0 i:640\n"
       " field Scale 1 f:1.5\n"
       " field Names 4 crc:A crc:B crc:C\n"
       " field Label 1 \"level one\"\n"
       " field Odd 1 x:414243\n"},
      {"bulk",
       "resource R0 FuzzType\n"
       " field Blob 9 x:0102030405\n"
       " field After 0 i:7\n"
       "resource R2 FuzzAllocType\n"
       " field Blob 9 fill:37:0x5A\n"
       " field After 0 i:8\n"},
      {"big_bulk",
       "resource R0 FuzzAllocType\n"
       " field Big 9 fill:40000:0x33\n"
       "resource R2 FuzzType\n"
       " field Big 9 fill:33000:0x44\n"},
      {"split_types",
       "type FuzzType 1\n"
       "type OtherType 1\n"
       "type FuzzType 1\n"
       "resource R0 FuzzType\n"
       " field Width 0 i:1\n"
       "resource R1 OtherType\n"
       " field Width 0 i:2\n"
       "resource R2 FuzzType\n"
       " field Width 0 i:3\n"},
      {"skipped",
       "resource @1 FuzzType\n"
       " field Filler 1 fill:600:0x11\n"
       "resource @2 FuzzType\n"
       " field Width 0 i:5\n"},
  };
  for (const Seed& seed : seeds) {
    std::string error;
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(seed.text, &error);
    if (error.empty()) kestrel::fuzz::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_levelStreamSeeds, "LevelStream", MakeLevelStreamSeeds);
