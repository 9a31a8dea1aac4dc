/*
 * Gathers counters and one record per level load while the program runs, then prints them
 * together. Restarts and endings go to the newest record, so RecordLevelLoaded has to come before
 * them for each level. PrintRunSummary changes none of these totals and adds counts and heap
 * figures that it asks other modules for.
 */
#include "game/flow/RunSummary.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/MemoryLibrary.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/PlacedTriggers.h"

namespace {

// Main thread only.
int64_t g_framesRun = 0;
int64_t g_levelsLoaded = 0;
int64_t g_totalFrameNs = 0;
int64_t g_worstFrameNs = 0;

// The lines that say how each level played went, the one still playing last.
struct LevelRun {
  std::string name;
  int checkpointRestarts = 0;
  int startRestarts = 0;
  bool ended = false;
  // Has meaning only once ended is true; until then it is just the default.
  LevelEnding ending = LevelEnding::kFrameLimit;
  int64_t frames = 0;
};
std::vector<LevelRun> g_levelRuns;

// The frame limit leaves the switch for the final return, so every path yields a text.
const char* Why(LevelEnding ending) {
  switch (ending) {
    case LevelEnding::kScriptSuccess: return "its script ended it in success";
    case LevelEnding::kChangeAsked: return "a change of level was asked for";
    case LevelEnding::kFrameLimit: break;
  }
  return "its count of frames (--level-frames) ran out";
}

// One output line built from several prints; only the last one writes the newline.
void PrintLevelRun(const LevelRun& run) {
  std::printf("kestrel: level %s ", run.name.c_str());
  if (run.ended) {
    std::printf("ended after %lld frames of play: %s", static_cast<long long>(run.frames), Why(run.ending));
  } else {
    std::printf("was still playing when the run ended");
  }
  std::printf("; restarted %d times from its checkpoint, %d from its start\n", run.checkpointRestarts,
              run.startRestarts);
}

}  // namespace

void RecordFrameHostTime(int64_t nanoseconds) {
  ++g_framesRun;
  g_totalFrameNs += nanoseconds;
  g_worstFrameNs = std::max(g_worstFrameNs, nanoseconds);
}

void RecordLevelLoaded(const std::string& name) {
  ++g_levelsLoaded;
  // Only the name is given, so the other fields take their defaults. Loading the same level again
  // adds a second record.
  g_levelRuns.push_back(LevelRun{name});
}

void RecordLevelRestart(bool fromCheckpoint) {
  // Before the first load there is no record to count against, so the call is dropped.
  if (g_levelRuns.empty()) return;
  // The conditional selects the counter itself, not a copy, so the increment lands in the record.
  ++(fromCheckpoint ? g_levelRuns.back().checkpointRestarts : g_levelRuns.back().startRestarts);
}

void RecordLevelEnded(LevelEnding ending, int64_t frames) {
  if (g_levelRuns.empty()) return;
  LevelRun& run = g_levelRuns.back();
  run.ended = true;
  run.ending = ending;
  run.frames = frames;
}

void PrintRunSummary() {
  // Guards against dividing by zero when no frame ran. Two frames totalling 33,000,000 ns average
  // 16,500,000 ns, printed as 16.500 ms.
  const double average = g_framesRun ? static_cast<double>(g_totalFrameNs) / g_framesRun : 0.0;
  std::printf("kestrel: %lld frames run, %lld levels loaded, host time per frame %.3f ms "
              "average, %.3f ms worst\n",
              static_cast<long long>(g_framesRun), static_cast<long long>(g_levelsLoaded),
              average / 1e6, static_cast<double>(g_worstFrameNs) / 1e6);
  for (const LevelRun& run : g_levelRuns) PrintLevelRun(run);
  if (const int withoutScripts = GetNumLevelsWithoutPropertyData(); withoutScripts > 0) {
    std::printf("kestrel: %d levels played without their scripts: their property data was refused\n", withoutScripts);
  }
  if (const int refused = PlacedTriggers::GetNumRefusedScriptClasses(); refused > 0) {
    std::printf("kestrel: %d script classes are not built: their placed objects were refused\n", refused);
  }
  for (int id = 0; id < kMemClassCount; ++id) {
    const MemClassRecord* record = memclass[id];
    if (record == nullptr) continue;
    // One byte longer than the record's name and zero-filled, so the text is terminated even if
    // the name fills its whole array.
    char name[sizeof record->name + 1] = {};
    std::copy(record->name, record->name + sizeof record->name, name);
    std::printf("kestrel: heap \"%s\": %d bytes free, largest free block %d bytes\n", name,
                MEM_totalunused(id), MEM_largestunused(id));
  }
  std::fflush(stdout);
}
