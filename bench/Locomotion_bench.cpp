// Locomotion costs on the demo level's data (its rifleman skeleton, clip bank and
// locomotion package, as kestrel-pack builds them from the level's source):
// - BM_LocomotionBankLoad: the level-start analysis of the locomotion bank (every clip
//   the package holds sampled at 30 a second), one load an iteration.
// - BM_LocomotionSoldiers/N: N soldiers (8, 16, 24) each walking a planned path with
//   the high-resolution planner (path, speed profile, motion plan and clip tasks made
//   once; each frame the aim controller, the clip task's pose, its placement on the
//   path and the soldier's animation controller), as a frame runs them; a soldier who
//   arrives is given his path again. Its counters give the CPU time of a frame of the
//   N and its share of the 16.68 ms frame. Object avoidance is not part of it (the
//   soldiers have no agent). Their plans, held at once, fit the game's pool of playback
//   tasks (the walkers' path says how), so no task comes from the pool's fallback.

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "anim/AnimClasses.h"
#include "anim/Choreographer.h"
#include "anim/LocomotionBank.h"
#include "anim/MotionPlanning.h"
#include "anim/Skeleton.h"
#include "anim/SoldierAnimationController.h"
#include "anim/State.h"
#include "anim/TaskFactory.h"
#include "anim/data/AnimationData.h"
#include "anim/data/SkeletonData.h"
#include "bench/support/ThreadCpuTime.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "tests/support/ConsoleImage.h"
#include "tools/writers/LevelWriter.h"

namespace {

constexpr float kFrameSeconds = kSecondsPerTick;
constexpr double kFrameMilliseconds = 1000.0 * kSecondsPerTick;

// An image restored in place, in console memory of its own.
using Image = testsupport::ConsoleImage;

struct DemoLocomotion {
  DemoLocomotion() {
    const std::filesystem::path source = KESTREL_SOURCE_DIR "/demo/data/2/2_1/level.txt";
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    kestrel::tools::LevelFiles level;
    std::string error;
    if (!kestrel::tools::BuildLevelFiles(text.str(), source.parent_path().string(), level, error)) return;
    for (const kestrel::tools::LevelStreamResource& resource : level.stream.resources) {
      if (resource.id == kestrel::tools::LevelStreamId("Rifleman_Skeleton")) skeleton = resource.fields[0].data;
      if (resource.id == kestrel::tools::LevelStreamId("LevelClipBank")) bank = resource.fields[0].data;
      if (resource.id == kestrel::tools::LevelStreamId("Locomotion.agr")) package = resource.fields.back().data;
    }
  }
  std::vector<uint8_t> skeleton;
  std::vector<uint8_t> bank;
  std::vector<uint8_t> package;
};

// The demo data loaded for the run of one benchmark, and put away after it.
class DemoScene {
 public:
  DemoScene() {
    VOP_startmemory();
    ORVO::Character::Skeleton::Startup();
    ORVO::Anim::Pose::TaskFactory::InitClass();
    static const DemoLocomotion demo;
    if (demo.skeleton.empty() || demo.bank.empty() || demo.package.empty()) return;
    m_skeleton = std::make_unique<Image>(demo.skeleton);
    m_bank = std::make_unique<Image>(demo.bank);
    m_package = std::make_unique<Image>(demo.package);
    data = ORVO::Character::Skeleton::Load(m_skeleton->data(), m_skeleton->size(), "rifleman skeleton");
    if (data == nullptr ||
        !ORVO::Character::AnimationBank::InstallResident(m_bank->data(), m_bank->size(), "soldier clips") ||
        !ORVO::Character::State::Load(m_package->data(), m_package->size(), "Locomotion.agr")) {
      data = nullptr;
    }
  }
  ~DemoScene() {
    kestrel::anim::ShutdownLocomotion();
    kestrel::anim::ShutdownAnimationData();
    ORVO::Character::AnimationBank::ForgetResident();
  }
  DemoScene(const DemoScene&) = delete;
  DemoScene& operator=(const DemoScene&) = delete;

  const ORVO::Character::SkeletonData* data = nullptr;

 private:
  std::unique_ptr<Image> m_skeleton;
  std::unique_ptr<Image> m_bank;
  std::unique_ptr<Image> m_package;
};

class Walker : public ORVO::Anim::Pose::ChoreographerClient {
 public:
  ORVO::Character::Skeleton* GetSkeleton() override { return controller.GetSkeleton(); }
  void GetPosition(CVector3& out) const override { out = position; }
  float GetOrientation() const override { return heading; }
  void SetPosition(const CVector3& value) override { position = value; }
  void SetOrientation(float value) override { heading = value; }
  void GetTMLocalToWorld(CMatrix& matrix) const override {
    matrix.BuildRotZ(heading);
    matrix.SetPos(position);
  }
  float GetValue(const char*) const override { return 0.0f; }
  int EvaluateScript(const char*, unsigned int, const char*) override { return 0; }
  float EvaluateExpr(LuaScript&, const char*) override { return 0.0f; }

  // A short L, a hop between cover points: six units ahead, then three to the left, at
  // walking pace. A plan holds a clip task for every stretch of its path (some 0.8 a
  // unit, beside the few every plan has), so the 32 soldiers' plans of this path fit
  // the game's pool of 400 playback tasks; much longer paths for all of them would not.
  void Plan() {
    position = origin;
    heading = 0.0f;
    StartWayPoint start(origin);
    start.SetOrientationAndCorePose(0.0f, 51);
    start.SetSpeed(1.4f);
    MiddleWayPoint corner(origin + CVector3(0.0f, 6.0f, 0.0f));
    EndWayPoint end(origin + CVector3(-3.0f, 6.0f, 0.0f));
    end.SetOrientationAndCorePose(kestrel::core::kHalfPi, 51);
    // A path with a moving start gets the high-resolution planner.
    const MiddleWayPointList middles{&corner};
    planner.reset(MotionPlanning::ChooseSolver(true, start, middles, end));
    planner->Init(nullptr, start, middles, end, controller);
  }
  void Frame() {
    if (planner->Execute(kFrameSeconds, controller)) Plan();
    controller.Update(kFrameSeconds, position, heading, false);
  }

  CVector3 origin{0.0f, 0.0f, 0.0f};
  CVector3 position{0.0f, 0.0f, 0.0f};
  float heading = 0.0f;
  SoldierAnimationController controller{this};
  std::unique_ptr<MotionPlanning> planner;
};

using kestrel::bench::ThreadCpuMilliseconds;

void BM_LocomotionBankLoad(benchmark::State& state) {
  DemoScene scene;
  if (scene.data == nullptr) {
    state.SkipWithError("the demo level's skeleton, clips or locomotion package were not built");
    return;
  }
  Walker walker;
  walker.controller.Init(*scene.data);
  ORVO::Character::Skeleton& skeleton = *walker.controller.GetSkeleton();
  skeleton.SetScale(SoldierAnimationController::GetSoldierSkeletonScale());
  ORVO::Anim::Pose::Choreographer& choreographer = walker.controller.GetChoreographer();
  // Each load tells of the clips the demo package lacks, as a level start does: it is
  // said once (the walker's own load), not once an iteration.
  const bool alertsOn = (PRINT_channel(PRINT_CHANNEL_ALERT).flags & PRINT_ENABLED) != 0;
  PRINT_setchannelstate(PRINT_CHANNEL_ALERT, false);
  for (auto _ : state) {
    LocomotionBank::Shutdown();
    choreographer.StartUse();
    LocomotionBank::GetInstance().Load(skeleton);
    choreographer.StopUse();
  }
  PRINT_setchannelstate(PRINT_CHANNEL_ALERT, alertsOn);
  state.counters["clips"] = LocomotionBank::GetInstance().GetCount();
}
BENCHMARK(BM_LocomotionBankLoad)->Unit(benchmark::kMillisecond);

void BM_LocomotionSoldiers(benchmark::State& state) {
  DemoScene scene;
  if (scene.data == nullptr) {
    state.SkipWithError("the demo level's skeleton, clips or locomotion package were not built");
    return;
  }
  const int soldiers = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Walker>> walkers;
  for (int i = 0; i < soldiers; ++i) {
    auto walker = std::make_unique<Walker>();
    walker->origin = CVector3(3.0f * static_cast<float>(i), 0.0f, 0.0f);
    walker->controller.Init(*scene.data);
    walker->controller.SetLodLevel(CSkinnedRenderNode::SKIN_LOD_0);
    walker->Plan();
    walkers.push_back(std::move(walker));
  }
  int64_t frames = 0;
  const double cpuStart = ThreadCpuMilliseconds();
  for (auto _ : state) {
    for (auto& walker : walkers) walker->Frame();
    ++frames;
  }
  const double frameMilliseconds = (ThreadCpuMilliseconds() - cpuStart) / static_cast<double>(frames);
  state.counters["cpu_ms_per_frame"] = frameMilliseconds;
  state.counters["frame_percent"] = 100.0 * frameMilliseconds / kFrameMilliseconds;
  state.SetItemsProcessed(frames * soldiers);
  walkers.clear();
}
BENCHMARK(BM_LocomotionSoldiers)->Arg(8)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
