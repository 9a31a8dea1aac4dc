// The level's trigger classes at run time.
// BM_TriggerMixFrame: one frame of 2,048 placed triggers of the demo level's mix
// (direct-damage volumes, basic timers, counters, compartment triggers, broadcast
// zones and path-finding disable volumes; the script-object pool keeps 2,000 of them):
// the script timers advanced once, the damage ticks falling due among them.
// BM_BroadcastZoneFanOut/N: one message to everybody relayed by a broadcast zone to the
// N objects inside it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Print.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/SCoreGameSettings.h"
#include "game/Timer.h"
#include "script/triggers/LogicTriggerClasses.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"

namespace {

SCoreGameSettings g_core;

// The script system with the trigger classes registered and the records placed (each
// "NAME CLASS FIELD=KIND:VALUE ..." at x = its index), every object made.
class TriggerLevel {
 public:
  explicit TriggerLevel(const std::vector<std::string>& lines) {
    VOP_startmemory();
    PRINT_setchannelstate(PRINT_CHANNEL_ALERT, false);
    m_savedCore = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    InitLogicTriggerClasses();
    ESM::Timer::Init();
    int index = 0;
    for (const std::string& line : lines) {
      const size_t space = line.find(' ');
      const size_t second = line.find(' ', space + 1);
      std::vector<std::string> words = {std::to_string(index++), "0", "0", "0", "VolumeShape=int:0",
                                        "VolumeRadius=float:1"};
      for (size_t at = second; at != std::string::npos;) {
        const size_t next = line.find(' ', at + 1);
        words.push_back(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
      }
      m_objects.Add(line.substr(0, space), line.substr(space + 1, second - space - 1), words);
    }
    if (!m_objects.Load()) std::fprintf(stderr, "the bench's placed objects: %s\n", m_objects.Error().c_str());
    PlacedTriggers::CreateScriptObjects();
    for (int i = 0; i < PlacedTriggers::GetNumTriggers(); ++i) {
      BSObjectTriggerEvent(GetTrigger(i)->GetBSObject(), static_cast<int>(ScriptEvent::kLevelStart), nullptr, nullptr);
    }
  }
  ~TriggerLevel() {
    PlacedTriggers::Shutdown();
    ESM::Timer::Shutdown();
    CheckpointMgr::DestroyForTests();
    g_GameSettings.AttachCoreSettings(m_savedCore);
    PRINT_setchannelstate(PRINT_CHANNEL_ALERT, true);
  }
  TriggerLevel(const TriggerLevel&) = delete;
  TriggerLevel& operator=(const TriggerLevel&) = delete;

 private:
  SCoreGameSettings* m_savedCore = nullptr;
  testsupport::PlacedObjectsData m_objects;
};

void BM_TriggerMixFrame(benchmark::State& state) {
  const char* const kMix[] = {
      "DirectDamageTrigger StartActive=int:1 DamagePerSecond=float:60 VolumeType=int:0 Radius=float:2",
      "BasicTimer StartActive=int:1 Repeat=int:1000000 0xA4A908D6=float:0.5",
      "Counter StartActive=int:1 TargetCount=int:5",
      "CompartmentTrigger StartActive=int:1 CompartmentID=int:1",
      "BroadcastZone Group=list:0x7A7C",
      "AStarDisable VolumeType=int:2 HalfX=float:1 HalfY=float:1 HalfZ=float:1",
  };
  constexpr int kTriggers = 2048;
  std::vector<std::string> lines;
  for (int i = 0; i < kTriggers; ++i) lines.push_back("T" + std::to_string(i) + " " + kMix[i % 6]);
  TriggerLevel level(lines);
  for (auto _ : state) ESM::Timer::UpdateTimers(1.0f);
  state.SetItemsProcessed(state.iterations() * kTriggers);
}
BENCHMARK(BM_TriggerMixFrame);

void BM_BroadcastZoneFanOut(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  std::vector<std::string> lines = {"Zone BroadcastZone Group=list:0x7A7C", "Caller Counter Group=list:0x7A7C"};
  for (int i = 0; i < members; ++i) lines.push_back("M" + std::to_string(i) + " Counter Group=list:0x0E7E");
  TriggerLevel level(lines);
  BSObject* zone = GetTrigger(0)->GetBSObject();
  for (int i = 0; i < members; ++i) {
    BSObjectTriggerEvent(zone, static_cast<int>(ScriptEvent::kNpcEnter), nullptr, GetTrigger(2 + i)->GetBSObject());
  }
  BSObject* caller = GetTrigger(1)->GetBSObject();
  for (auto _ : state) BSSendMessageToGroup(0, 0x4A11, caller, nullptr, nullptr, nullptr);
  state.SetItemsProcessed(state.iterations() * members);
}
BENCHMARK(BM_BroadcastZoneFanOut)->Arg(16)->Arg(256);

}  // namespace
