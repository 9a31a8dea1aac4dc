// Seeds of AudioTables_fuzz: the demo level's alias and bus tables from their sources,
// and a small alias table with a random group, a voice limit and slot offsets.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/UberTableWriter.h"

namespace {

void WriteAudioTable(const std::string& folder, const std::string& name, const std::string& source,
                     kestrel::tools::UberTableKind kind) {
  std::vector<uint8_t> image;
  std::string error;
  if (kestrel::tools::BuildUberTable(source, kind, image, error)) {
    kestrel::fuzz::WriteSeed(folder, name, image.data(), image.size());
  }
}

void MakeAudioTablesSeeds(const std::string& folder) {
  using kestrel::tools::UberTableKind;
  WriteAudioTable(folder, "groups",
                  "columns Alias BankMask Patch SlotCount Group Weight Probability VoiceLimit\n"
                  "row a 31 0 2 1 -1 50 2\nrow a 31 1 1 1 1 50 2\nrow b stream 3 1 0 0 0 1\nslots 4 5 6\nusage 31\n",
                  UberTableKind::kAlias);
  for (const char* table : {"audio.ubr", "audio.bus"}) {
    std::string text;
    const std::string source = std::string(KESTREL_SOURCE_DIR) + "/demo/data/2/2_1/sound/" + table + ".txt";
    const bool isBus = std::string(table) == "audio.bus";
    if (kestrel::tools::ReadTextFile(isBus ? "bus" : "ubr", source.c_str(), text)) {
      WriteAudioTable(folder, isBus ? "demo_bus" : "demo_ubr", text, isBus ? UberTableKind::kBus : UberTableKind::kAlias);
    }
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_audioTablesSeeds, "AudioTables", MakeAudioTablesSeeds);
