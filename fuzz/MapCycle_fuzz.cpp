// Arbitrary bytes as a map rotation file on the disc: the first byte chooses the flow
// and the rotation file number (one of the pairs that name a file), the rest is the
// file, which the rotation loads through the file system and the XML reader as the
// game's start of a match does, over a level table of three levels. A refused file
// must leave the rotation as it was; an accepted one must hold together (a level at
// entry 0, every level in the table, names that end, variations 0 to 15), and playing
// it to its end must only name its own levels and finish.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/CRC32.h"
#include "core/FileFunctions.h"
#include "core/FileSystem.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "platform/dvd/DVD.h"
#include "script/match/MapCycle.h"

namespace {

using GameSettings::MapCycle;

constexpr const char* kLevels[] = {"2_1", "2_2", "3_1"};
constexpr int kRounds = 16;

struct Choice {
  MapCycle::Flow flow;
  uint8_t preset;
  const char* file;
};
Choice g_choices[32];
int g_choiceCount = 0;
std::string g_disc;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool HasLevel(uint32_t crc) {
  for (const char* name : kLevels) {
    if (ZQ::CRC32::CalcString(name) == crc) return true;
  }
  return false;
}

bool Start() {
  VOP_startmemory();
  FILESYS_setmemcallbacks(VOP_alloc, VOP_free);
  FILESYS_init(0, 1500, 0);
  ASYNCFILE_init(8, 0);
  char pattern[] = "/tmp/kestrel-mapcycle-fuzz-XXXXXX";
  const char* made = mkdtemp(pattern);
  if (made == nullptr) return false;
  g_disc = made;
  std::filesystem::create_directories(g_disc + "/data/shared");
  DVDSetDiscFolderForTest(g_disc.c_str());
  kestrel::core::g_services.levelTable.hasLevel = &HasLevel;
  for (const MapCycle::Flow flow : {MapCycle::kTugOfWar, MapCycle::kMedley, MapCycle::kSingleRound}) {
    for (int preset = 0; preset < 16 && g_choiceCount < 32; ++preset) {
      if (const char* file = MapCycle::CycleFile(flow, static_cast<uint8_t>(preset))) {
        g_choices[g_choiceCount++] = Choice{flow, static_cast<uint8_t>(preset), file};
      }
    }
  }
  return g_choiceCount > 0;
}

bool SameEntries(const MapCycle& a, const MapCycle& b) {
  for (int i = 0; i < MapCycle::kMaxLevels; ++i) {
    if (std::memcmp(&a.GetEntry(i), &b.GetEntry(i), sizeof(MapCycle::Entry)) != 0) return false;
  }
  return a.GetLevelCount() == b.GetLevelCount();
}

bool NamesAnEntry(const MapCycle& cycle, uint32_t crc) {
  for (int i = 0; i < MapCycle::kMaxLevels; ++i) {
    if (cycle.GetEntry(i).nameCrc != 0 && cycle.GetEntry(i).nameCrc == crc) return true;
  }
  return false;
}

void CheckAccepted(const MapCycle& cycle) {
  Check(cycle.GetLevelCount() > 0 && cycle.GetLevelCount() <= MapCycle::kMaxLevels);
  Check(cycle.GetEntry(0).nameCrc != 0);
  for (int i = 0; i < MapCycle::kMaxLevels; ++i) {
    const MapCycle::Entry& entry = cycle.GetEntry(i);
    if (entry.nameCrc == 0) continue;
    Check(std::memchr(entry.name, '\0', sizeof entry.name) != nullptr);
    Check(HasLevel(entry.nameCrc));
    Check(entry.variation <= 15);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Start();
  if (!started || size < 1 || size > (1u << 16)) return 0;
  const Choice& choice = g_choices[data[0] % g_choiceCount];
  std::FILE* file = std::fopen((g_disc + "/" + choice.file).c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  MapCycle cycle;
  cycle.AddLevel("2_2", 3, 10);  // the default rotation the front end built
  cycle.SetFlow(choice.flow);
  cycle.SetPreset(choice.preset);
  const MapCycle before = cycle;
  if (!cycle.LoadCycleWithCurrentSettings()) {
    Check(SameEntries(cycle, before));
    return 0;
  }
  CheckAccepted(cycle);
  for (int round = 0; round < kRounds && !cycle.IsFinished(); ++round) {
    const uint32_t next = cycle.CallNextLevelAfterWinner(round % 3);
    Check(next == 0 || NamesAnEntry(cycle, next));
  }
  Check(cycle.IsFinished());
  return 0;
}
