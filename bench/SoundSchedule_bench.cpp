// The sound manager's per-frame update with a full schedule: 150 live bank entries,
// each following its own point emitter (distance and azimuth to the listener, the
// occlusion test against an active sphere), on a bus with a running fade and with
// the occlusion volume fading, updated once a frame as the main loop does. The
// entries wait out a delay longer than the frames timed, so every frame has all 150
// and is the game-audio layer's own work (positions, occlusion, buses, delays, the
// removal pass) without engine voices: the alias's static bank is recorded as loaded,
// and the engine is not started. Goal: at most 0.3 ms a frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "audio/GameSoundEvents.h"
#include "audio/SoundEmitter.h"
#include "audio/SoundMan.h"
#include "audio/SoundSchedule.h"
#include "core/CRC32.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "tools/writers/UberTableWriter.h"

namespace {

constexpr int kLiveEntries = 150;
// The bank type the alias names in its bank mask, and the handle its bank is recorded under.
constexpr int kScheduleBenchBankType = 31;
constexpr int kScheduleBenchBankHandle = 0;
// Frames timed: fewer than the entries' delay (30000 ticks), so all stay waiting.
constexpr int kScheduleBenchFrames = 20000;

std::vector<uint8_t> ScheduleBenchTable(kestrel::tools::UberTableKind kind, const std::string& source) {
  std::vector<uint8_t> image;
  std::string error;
  kestrel::tools::BuildUberTable(source, kind, image, error);
  return image;
}

void BM_SoundManagerFrame150Entries(benchmark::State& state) {
  std::vector<uint8_t> alias = ScheduleBenchTable(
      kestrel::tools::UberTableKind::kAlias,
      "columns Alias BankMask Patch VolMin VolMax DelayMin DelayMax Curve MinDist MaxDist Positional Update Bus\n"
      "row far " + std::to_string(kScheduleBenchBankType) + " 0 100 100 30000 30000 1 1 200 1 1 Weapons\n");
  std::vector<uint8_t> bus = ScheduleBenchTable(kestrel::tools::UberTableKind::kBus,
                                                "columns Name Target Volume VolumeTime\nrow Dull Weapons -50 30000\n");
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  manager->SetSoundEmitterSize(Vantor::kLargestSoundEmitter);
  manager->InitializeScheduler();
  manager->InitLevel(alias.data(), alias.size(), "bench.ubr", bus.data(), bus.size(), "bench.bus");
  // The alias's bank counts as loaded (the engine is not started: no entry plays).
  manager->RecordSoundBank(kScheduleBenchBankType, kScheduleBenchBankHandle);
  SceneNode listener;
  listener.SetTMLocalToWorld(CMatrix(true));
  CScene::g_scene.AddAvatar(&listener);
  Vantor::SoundOcclusionVolume& occlusion = Vantor::GetSoundOcclusionVol();
  occlusion.kind = 0;
  occlusion.radius = 40.0f;
  occlusion.active = true;
  // At points round the listener.
  const uint32_t far = ZQ::CRC32::CalcString("far");
  for (int i = 0; i < kLiveEntries; ++i) {
    const float x = static_cast<float>(i % 15) * 5.0f - 35.0f;
    const float y = static_cast<float>(i / 15) * 5.0f - 25.0f;
    SoundAliasEvent(far, PositionSoundEmitter(CVector3(x, y, 1.0f))).SendEvent();
  }
  manager->ActivateBus(ZQ::CRC32::CalcString("Dull"));
  manager->SetOcclusionVol(0.3f, 30000.0f);
  state.counters["scheduled"] = static_cast<double>(Vantor::SoundMan::m_pScheduler->GetScheduled().size());
  for (auto _ : state) {
    manager->Update(1.0f);
    benchmark::DoNotOptimize(Vantor::SoundMan::m_pScheduler->GetScheduled().size());
  }
  state.counters["live"] = static_cast<double>(Vantor::SoundMan::m_pScheduler->GetScheduled().size());
  manager->ShutDownSoundScheduler();
  manager->RemoveSoundBanks();  // the engine knows no such bank: it refuses the removal
  manager->RemoveLevelStreamFile();
  manager->LoadLevelUbr(nullptr, 0, "");
  occlusion.active = false;
  CScene::g_scene.Reset();
}
BENCHMARK(BM_SoundManagerFrame150Entries)->Unit(benchmark::kMicrosecond)->Iterations(kScheduleBenchFrames);

}  // namespace
