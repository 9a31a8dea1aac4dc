#include "game/flow/RunSummary.h"

#include <algorithm>
#include <cstdio>

#include "core/MemoryLibrary.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/PlacedTriggers.h"

namespace {

// Main thread only.
int64_t g_framesRun = 0;
int64_t g_levelsLoaded = 0;
int64_t g_totalFrameNs = 0;
int64_t g_worstFrameNs = 0;

}  // namespace

void RecordFrameHostTime(int64_t nanoseconds) {
  ++g_framesRun;
  g_totalFrameNs += nanoseconds;
  g_worstFrameNs = std::max(g_worstFrameNs, nanoseconds);
}

void RecordLevelLoaded() { ++g_levelsLoaded; }

void PrintRunSummary() {
  const double average = g_framesRun ? static_cast<double>(g_totalFrameNs) / g_framesRun : 0.0;
  std::printf("kestrel: %lld frames run, %lld levels loaded, host time per frame %.3f ms "
              "average, %.3f ms worst\n",
              static_cast<long long>(g_framesRun), static_cast<long long>(g_levelsLoaded),
              average / 1e6, static_cast<double>(g_worstFrameNs) / 1e6);
  if (const int withoutScripts = GetNumLevelsWithoutPropertyData(); withoutScripts > 0) {
    std::printf("kestrel: %d levels played without their scripts: their property data was refused\n", withoutScripts);
  }
  if (const int refused = PlacedTriggers::GetNumRefusedScriptClasses(); refused > 0) {
    std::printf("kestrel: %d script classes are not built: their placed objects were refused\n", refused);
  }
  for (int id = 0; id < kMemClassCount; ++id) {
    const MemClassRecord* record = memclass[id];
    if (record == nullptr) continue;
    char name[sizeof record->name + 1] = {};
    std::copy(record->name, record->name + sizeof record->name, name);
    std::printf("kestrel: heap \"%s\": %d bytes free, largest free block %d bytes\n", name,
                MEM_totalunused(id), MEM_largestunused(id));
  }
  std::fflush(stdout);
}
