// Streaming clip banks while frames run: 30 characters on a 24-joint skeleton each
// evaluate a resident clip into a pose every frame, and the level's bank manager runs
// its per-frame update, as the scene's begin-update does. The level archive
// "animbank.rez" (on a disc folder, read by the disc reader) holds two banks of 40
// clips each (every joint keyed, 31 keys; 113 KB together).
// - BM_BankFrames/streaming:0, the frames alone, and BM_BankFrames/streaming:1, the
//   banks switched every 20 frames (the old bank released, the new one read on the
//   disc reader and restored in place): per frame the mean and the worst time and,
//   streaming, the banks loaded. The frame's budget is 16.68 ms; the time is the
//   frame's work alone (a millisecond after each frame, for the disc reader as the rest
//   of a frame would give it, is not timed).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anim/Animation.h"
#include "anim/BankManager.h"
#include "anim/Skeleton.h"
#include "anim/TaskFactory.h"
#include "anim/data/AnimationData.h"
#include "anim/data/SkeletonData.h"
#include "core/CRC32.h"
#include "core/CoreThread.h"
#include "core/FileFunctions.h"
#include "core/FileSystem.h"
#include "core/GameTicks.h"
#include "core/Services.h"
#include "core/StreamManager.h"
#include "core/VOP.h"
#include "platform/dvd/DVD.h"
#include "scene/CScene.h"
#include "tests/support/ConsoleImage.h"
#include "tools/writers/ClipBankWriter.h"
#include "tools/writers/SkeletonWriter.h"
#include "tools/writers/StreamedBankWriter.h"

namespace {

constexpr int kCharacters = 30;
constexpr int kJoints = 24;
constexpr int kClipsPerBank = 40;
constexpr int kKeys = 31;
constexpr int kSwitchFrames = 20;
constexpr int kFramesPerIteration = 200;

std::string SkeletonText() {
  std::ostringstream text;
  for (int j = 0; j < kJoints; ++j) text << "joint j" << j << ' ' << (j - 1) << " 0 0 " << (j == 0 ? 0 : 0.1) << '\n';
  return text.str();
}

// A clip keying every joint: turns about a tilted axis and a moving offset.
std::string ClipText(const std::string& name, int seed) {
  std::ostringstream text;
  text << "clip " << name << " 1\nkeys";
  for (int key = 0; key < kKeys; ++key) text << ' ' << key;
  text << '\n';
  for (int j = 0; j < kJoints; ++j) {
    text << "joint j" << j << '\n';
    for (int key = 0; key < kKeys; ++key) {
      const float t = static_cast<float>(key) / (kKeys - 1);
      text << "turn 0.2 " << 0.1 * (j % 3) << " 1 " << (seed % 17 + j) * 3.0f * std::sin(6.0f * t + j) << '\n';
    }
    for (int key = 0; key < kKeys; ++key) {
      const float t = static_cast<float>(key) / (kKeys - 1);
      text << "pos " << 0.05f * std::sin(4.0f * t + seed) << " 0 " << 0.1f + 0.02f * t * j << '\n';
    }
  }
  return text.str();
}

std::string BankText(const std::string& prefix, int clips) {
  std::string text;
  for (int c = 0; c < clips; ++c) {
    std::string name = prefix;
    name += std::to_string(c);
    text += ClipText(name, c);
  }
  return text;
}

// An image restored in place, in console memory of its own.
using Image = testsupport::ConsoleImage;

// A disc folder with the level's animbank.rez, the level hook naming its folder.
class BankLevel {
 public:
  BankLevel() {
    char pattern[] = "/tmp/kestrel-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_root = made != nullptr ? made : "/tmp/kestrel-bench-failed";
    std::vector<kestrel::tools::StreamedBank> banks = {{"anim1.bnk", BankText("a", kClipsPerBank)},
                                                       {"anim2.bnk", BankText("b", kClipsPerBank)}};
    std::vector<uint8_t> archive;
    std::string error;
    m_ok = kestrel::tools::BuildStreamedBankArchive(banks, archive, error);
    m_archiveBytes = archive.size();
    std::filesystem::create_directories(m_root / "data/9/9_1");
    std::ofstream(m_root / "data/9/9_1/animbank.rez", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
    DVDSetDiscFolderForTest(m_root.c_str());
    if (!FILESYS_isinitialised()) {
      FILESYS_setmemcallbacks(VOP_alloc, VOP_free);
      FILESYS_init(0, 1500, 0);
    }
    kestrel::core::g_services.currentLevelDataPath = []() -> const char* { return "data\\9\\9_1"; };
  }
  ~BankLevel() {
    StreamManager::Shutdown();
    kestrel::core::g_services.currentLevelDataPath = nullptr;
    DVDSetDiscFolderForTest(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  bool ok() const { return m_ok; }
  size_t ArchiveBytes() const { return m_archiveBytes; }

 private:
  std::filesystem::path m_root;
  bool m_ok = false;
  size_t m_archiveBytes = 0;
};

void BM_BankFrames(benchmark::State& state) {
  const bool streaming = state.range(0) != 0;
  VOP_startmemory();
  ORVO::Character::Skeleton::Startup();
  ORVO::Anim::Pose::TaskFactory::InitClass();
  kestrel::tools::SkeletonSource skeletonSource;
  std::string error;
  std::vector<uint8_t> bankBytes;
  if (!kestrel::tools::ParseSkeletonSource(SkeletonText(), skeletonSource, error) ||
      !kestrel::tools::BuildClipBank(BankText("r", kCharacters), bankBytes, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Image skeletonImage(kestrel::tools::WriteSkeletonImage(skeletonSource));
  Image residentImage(bankBytes);
  const ORVO::Character::SkeletonData* skeleton =
      ORVO::Character::Skeleton::Load(skeletonImage.data(), skeletonImage.size(), "bench skeleton");
  if (skeleton == nullptr ||
      !ORVO::Character::AnimationBank::InstallResident(residentImage.data(), residentImage.size(), "bench bank")) {
    state.SkipWithError("the skeleton or the resident bank was refused");
    return;
  }
  BankLevel level;
  if (!level.ok()) {
    state.SkipWithError("the streamed banks were not built");
    return;
  }
  std::vector<ORVO::Character::AnimationPointer> clips;
  for (int c = 0; c < kCharacters; ++c) {
    std::string name = "r";
    name += std::to_string(c);
    clips.push_back(ORVO::Character::Animation::Alloc(ZQ::CRC32::CalcString(name.c_str()), nullptr, skeleton));
  }
  AnimStream::BankManager::InitClass();
  AnimStream::BankManager::WaitForBankToReload();
  // Room for each joint's pose record (12 floats).
  std::vector<float> pose(static_cast<size_t>(kJoints) * 16);
  double worst = 0.0;
  double total = 0.0;
  int64_t frames = 0;
  int64_t banksLoaded = 0;
  int32_t bank = 1;
  float clock = 0.0f;
  for (auto _ : state) {
    for (int frame = 0; frame < kFramesPerIteration; ++frame) {
      const auto start = std::chrono::steady_clock::now();
      if (streaming && frames % kSwitchFrames == 0) {
        bank = 3 - bank;
        AnimStream::BankManager::AcquireBankAsync(bank);
      }
      const int32_t before = AnimStream::BankManager::GetLoadedBankNumber();
      AnimStream::BankManager::s_pBankManager->BeginUpdate(1.0f);
      const int32_t after = AnimStream::BankManager::GetLoadedBankNumber();
      if (after != -1 && after != before) ++banksLoaded;
      for (const auto& clip : clips) clip->EvalSQT(std::fmod(clock, clip->GetDuration()), pose.data(), nullptr);
      benchmark::DoNotOptimize(pose.data());
      clock += kSecondsPerTick;
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      worst = std::max(worst, ms);
      total += ms;
      ++frames;
      // The rest of the frame: the disc reader works meanwhile.
      state.PauseTiming();
      THREAD_yield(1);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(frames);
  state.counters["mean_frame_ms"] = frames > 0 ? total / static_cast<double>(frames) : 0.0;
  state.counters["worst_frame_ms"] = worst;
  state.counters["banks_loaded"] = static_cast<double>(banksLoaded);
  state.counters["archive_KB"] = static_cast<double>(level.ArchiveBytes()) / 1024.0;
  clips.clear();
  AnimStream::BankManager::ShutdownClass();
  CScene::g_scene.Shutdown();
  ORVO::Character::Animation::Shutdown();
  ORVO::Character::SkeletonData::Reset();
}
BENCHMARK(BM_BankFrames)->ArgName("streaming")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
