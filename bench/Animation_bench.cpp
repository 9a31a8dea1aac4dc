// The animation runtime's costs:
// - BM_ChannelDecode: clip-channel decodes per millisecond for each codec, one channel
//   of 31 keys read at clip times spread over its second (the timestamp search
//   included), written by kestrel-pack's clip-bank writer with the codec forced.
// - BM_SoldierChoreographers: 30 demo riflemen (the demo level's skeleton and clip
//   bank, as kestrel-pack builds them from the level's source), each with two
//   partitions (the whole body playing the idle, the upper body blending in the fire
//   clip), evaluated as a frame does: the choreographer's tasks (decode and blend),
//   the pose into the skeleton (SQTToGlobal) and the skinning matrices
//   (GlobalToSkin). Its counters give the share of the 16.68 ms frame the 30 take and
//   the heap blocks allocated per frame once they run (0: every frame lives in pools
//   and buffers made at the level's start).
// - BM_BankRestore: the demo level's clip bank, the largest the game loads, restored
//   in place.

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "anim/AnimClasses.h"
#include "anim/Choreographer.h"
#include "anim/Skeleton.h"
#include "anim/SoldierAnimationController.h"
#include "anim/State.h"
#include "anim/StateFileRecords.h"
#include "anim/TaskFactory.h"
#include "anim/data/AnimationData.h"
#include "anim/data/SkeletonData.h"
#include "anim/data/VectorChannels.h"
#include "bench/support/ThreadCpuTime.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MemPool.h"
#include "core/MemoryLibrary.h"
#include "core/VOP.h"
#include "tests/support/ConsoleImage.h"
#include "tools/writers/ClipBankWriter.h"
#include "tools/writers/LevelWriter.h"

namespace {

constexpr int kCharacters = 30;
constexpr float kFrameSeconds = kSecondsPerTick;
constexpr double kFrameMilliseconds = 1000.0 * kSecondsPerTick;

// An image restored in place, in console memory of its own.
using Image = testsupport::ConsoleImage;

// ---- Channel decodes

struct Codec {
  const char* name;
  const char* directive;  // the codec line; empty for a time curve
  bool rotation;          // a rotation channel, else a translation channel
  // Rotation keys: turns about the axis from the first angle to the last (degrees),
  // chosen so that the codec can hold them (a store codec leaves out the largest
  // component).
  float axis[3];
  float firstDegrees;
  float lastDegrees;
};

constexpr Codec kCodecs[] = {
    {"F4Channel", "rotcodec channel", true, {0.1f, 0.2f, 1.0f}, 0.0f, 90.0f},
    {"F4Constant", "rotcodec constant", true, {0.1f, 0.2f, 1.0f}, 30.0f, 30.0f},
    {"F4SingleAxis", "rotcodec singleaxis", true, {0.0f, 0.0f, 1.0f}, 0.0f, 90.0f},
    {"F4Smallest3", "rotcodec smallest3", true, {0.1f, 0.2f, 1.0f}, 0.0f, 170.0f},
    {"F4StoreXYZ", "rotcodec storexyz", true, {0.1f, 0.2f, 1.0f}, 0.0f, 80.0f},
    {"F4StoreYZW", "rotcodec storeyzw", true, {1.0f, 0.2f, 0.1f}, 120.0f, 170.0f},
    {"F4StoreXZW", "rotcodec storexzw", true, {0.2f, 1.0f, 0.1f}, 120.0f, 170.0f},
    {"F4StoreXYW", "rotcodec storexyw", true, {0.1f, 0.2f, 1.0f}, 120.0f, 170.0f},
    {"F1Channel", "poscodec channel", false, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
    {"F3Constant", "poscodec constant", false, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
    {"F1Linear", "poscodec linear", false, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
    {"F1Quant8", "poscodec quant8", false, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
    {"F1Quant16", "poscodec quant16", false, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
    {"F1Cubic", "", false, {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f},
};
constexpr int kKeys = 31;

// One clip of a second of 31 keys on one joint, the channel under test stored with
// the codec: a turn for the rotation codecs; a move for the translation codecs (on
// a line for the linear codec, on a grid of 1/100 for the 8-bit one, standing still
// for the constant, a curve for the others).
std::string CodecClip(const Codec& codec) {
  std::ostringstream text;
  text << "clip c 1\nkeys";
  for (int key = 0; key < kKeys; ++key) text << ' ' << key;
  text << "\njoint JO_pelvis\n";
  for (int key = 0; key < kKeys; ++key) {
    const float degrees =
        codec.firstDegrees + (codec.lastDegrees - codec.firstDegrees) * static_cast<float>(key) / (kKeys - 1);
    text << "turn " << codec.axis[0] << ' ' << codec.axis[1] << ' ' << codec.axis[2] << ' ' << degrees << '\n';
  }
  if (codec.rotation) {
    text << "pos 0 0 1\n" << codec.directive << '\n';
  } else if (codec.directive[0] == '\0') {
    text << "poscubic x 0.5 -0.2 0.1 0\npos 0 0 1\n";
  } else {
    const std::string directive = codec.directive;
    for (int key = 0; key < kKeys; ++key) {
      const float t = static_cast<float>(key) / 30.0f;
      if (directive == "poscodec constant") {
        text << "pos 0.1 -0.2 1\n";
      } else if (directive == "poscodec linear") {
        text << "pos " << 0.5f * t << ' ' << -0.25f * t << ' ' << 1.0f + 0.1f * t << '\n';
      } else if (directive == "poscodec quant8") {
        text << "pos " << 0.01f * static_cast<float>(key) << ' ' << 0.02f * static_cast<float>(key % 7) << " 1\n";
      } else {
        text << "pos " << std::sin(3.0f * t) << ' ' << 0.25f * t * t << ' ' << std::cos(2.0f * t) << '\n';
      }
    }
    text << directive << '\n';
  }
  return text.str();
}

void BM_ChannelDecode(benchmark::State& state) {
  VOP_startmemory();
  const Codec& codec = kCodecs[state.range(0)];
  std::vector<uint8_t> bytes;
  std::string error;
  if (!kestrel::tools::BuildClipBank(CodecClip(codec), bytes, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Image image(bytes);
  const ORVO::Character::AnimationBank* bank =
      ORVO::Character::AnimationBank::Restore(image.data(), image.size(), "codec bank");
  if (bank == nullptr) {
    state.SkipWithError("the bank was refused");
    return;
  }
  const ORVO::Character::AnimationData& clip = *bank->Entries()[0].data.get();
  const ORVO::Character::AnimationData::Channels& pair = clip.Pairs()[0];
  const ORVO::Character::Evaluator& channel =
      codec.rotation ? pair.rotation->base : pair.translation->base;
  // The class the writer stored, and the axis channels' for a vector channel.
  std::string label = channel.ClassName();
  if (!codec.rotation && label == "ORVO::Character::F3Channel") {
    label += " of ";
    label += reinterpret_cast<const ORVO::Character::F3Channel&>(channel).axes[0]->base.ClassName();
  }
  state.SetLabel(label);
  if (label.find(codec.name) == std::string::npos) {
    state.SkipWithError(("the writer stored " + label + ", not " + codec.name).c_str());
    return;
  }
  constexpr int kTimes = 97;
  float out[4] = {};
  int64_t decodes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kTimes; ++i) {
      ORVO::Character::EvaluatorTimestamp ts;
      clip.keys->Get(static_cast<float>(i) / (kTimes - 1), ts);
      channel.Evaluate(ts, out);
      benchmark::DoNotOptimize(out);
    }
    decodes += kTimes;
  }
  // A rate counter divides by seconds: decodes / 1000 a second is decodes a millisecond.
  state.counters["decodes_per_ms"] =
      benchmark::Counter(static_cast<double>(decodes) / 1000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChannelDecode)->DenseRange(0, static_cast<int>(std::size(kCodecs)) - 1);

// ---- The demo soldiers

// The demo level's rifleman skeleton and clip bank, as kestrel-pack writes them.
struct DemoAnimation {
  DemoAnimation() {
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
      if (resource.id == kestrel::tools::LevelStreamId("soldier.agr")) graph = resource.fields.back().data;
    }
  }
  std::vector<uint8_t> skeleton;
  std::vector<uint8_t> bank;
  std::vector<uint8_t> graph;  // the soldiers' animation graph
};

const DemoAnimation& Demo() {
  static const DemoAnimation demo;
  return demo;
}

class Rifleman : public ORVO::Anim::Pose::ChoreographerClient {
 public:
  ORVO::Character::Skeleton* GetSkeleton() override { return &skeleton; }
  void GetPosition(CVector3& out) const override { out = position; }
  float GetOrientation() const override { return 0.0f; }
  void SetPosition(const CVector3& value) override { position = value; }
  void SetOrientation(float) override {}
  void GetTMLocalToWorld(CMatrix& matrix) const override {
    matrix = CMatrix(true);
    matrix.SetPos(position);
  }
  // Walking at 0.7 units a second, a little to the right.
  float GetValue(const char* name) const override {
    if (std::strcmp(name, "Speed") == 0) return 0.7f;
    return std::strcmp(name, "Direction") == 0 ? 0.3f : 0.0f;
  }
  int EvaluateScript(const char*, unsigned int, const char*) override { return 0; }
  float EvaluateExpr(LuaScript& script, const char* label) override {
    ++g_expressions;
    return ChoreographerClient::EvaluateExpr(script, label);
  }
  static inline int64_t g_expressions = 0;

  ORVO::Character::Skeleton skeleton;
  ORVO::Character::Skeleton::Partition upperBody;
  CVector3 position{0.0f, 0.0f, 0.0f};
  ORVO::Anim::Pose::Choreographer choreographer{this};
};

using kestrel::bench::ThreadCpuMilliseconds;

// Heap blocks the memory library hands out while the counter is installed.
int64_t g_heapBlocks = 0;
void CountBlock(const MemBlockInfo_t*) { ++g_heapBlocks; }

// Blocks the small-block pools hold.
int64_t SmallBlocksHeld() {
  int64_t held = 0;
  for (const MemPool& pool : g_smallPool) held += pool.UsedCount();
  return held;
}

void BM_SoldierChoreographers(benchmark::State& state) {
  VOP_startmemory();
  ORVO::Character::Skeleton::Startup();
  ORVO::Anim::Pose::TaskFactory::InitClass();
  const DemoAnimation& demo = Demo();
  if (demo.skeleton.empty() || demo.bank.empty()) {
    state.SkipWithError("the demo level's skeleton or clip bank was not built");
    return;
  }
  Image skeletonImage(demo.skeleton);
  Image bankImage(demo.bank);
  const ORVO::Character::SkeletonData* data =
      ORVO::Character::Skeleton::Load(skeletonImage.data(), skeletonImage.size(), "rifleman skeleton");
  if (data == nullptr ||
      !ORVO::Character::AnimationBank::InstallResident(bankImage.data(), bankImage.size(), "soldier clips")) {
    state.SkipWithError("the demo level's skeleton or clip bank was refused");
    return;
  }
  kestrel::anim::InitScriptHost();
  Image graphImage(demo.graph);
  if (demo.graph.empty() || !ORVO::Character::State::Load(graphImage.data(), graphImage.size(), "soldier.agr")) {
    state.SkipWithError("the demo level's soldier graph was not built or was refused");
    return;
  }
  // The whole body walks (the matrix blend over speed and direction); the upper body
  // fires (chosen by a script), asked for again every quarter second with a
  // cross-fade, so a transition always runs.
  const uint32_t graph = SoldierAnimationController::kSoldierGraph;
  const uint32_t walk = ZQ::CRC32::CalcString("walk");
  const uint32_t fire = ZQ::CRC32::CalcString("fire");
  auto riflemen = std::make_unique<std::array<Rifleman, kCharacters>>();
  for (Rifleman& rifleman : *riflemen) {
    rifleman.skeleton.Bind(data);
    rifleman.choreographer.SetSkeleton(&rifleman.skeleton);
    rifleman.upperBody.Initialize(rifleman.skeleton, 1, true);
    for (const char* joint : {"JO_lumbar2", "JO_thoracic", "JO_neck", "JO_head", "JO_clavicleScapula_L",
                              "JO_shoulder_L", "JO_elbow_L", "lt_hand", "JO_clavicleScapula_R", "JO_shoulder_R",
                              "JO_elbow_R", "rt_hand"}) {
      rifleman.upperBody.AddJoint(joint);
    }
    rifleman.choreographer.AddTaskInPartition(graph, walk, nullptr, nullptr, nullptr, nullptr, true, 0.0f);
    rifleman.choreographer.AddTaskInPartition(graph, fire, nullptr, nullptr, &rifleman.upperBody, nullptr, true, 0.0f);
  }
  int64_t frameNumber = 0;
  auto frame = [&] {
    const bool refire = ++frameNumber % 15 == 0;
    for (Rifleman& rifleman : *riflemen) {
      if (refire) {
        rifleman.choreographer.AddTaskInPartition(graph, fire, nullptr, nullptr, &rifleman.upperBody, nullptr, true,
                                                  0.25f);
      }
      CVector3 root;
      float heading = 0.0f;
      rifleman.choreographer.EvalPose(kFrameSeconds, root, heading);
      rifleman.skeleton.PrepForSkinning();
      benchmark::DoNotOptimize(root);
    }
  };
  frame();  // the level's first frame
  for (const Rifleman& rifleman : *riflemen) {
    const auto* whole = rifleman.choreographer.GetContext(nullptr);
    const auto* upper = rifleman.choreographer.GetContext(&rifleman.upperBody);
    if (whole == nullptr || !whole->task || upper == nullptr || !upper->task) {
      state.SkipWithError("a rifleman's partitions are not playing their clips");
      return;
    }
  }

  g_heapBlocks = 0;
  Veskmem::gAllocFreeCallbacks.afterAlloc = CountBlock;
  const int64_t smallBlocksBefore = SmallBlocksHeld();
  Rifleman::g_expressions = 0;
  int64_t frames = 0;
  const double cpuStart = ThreadCpuMilliseconds();
  for (auto _ : state) {
    frame();
    ++frames;
  }
  const double cpuMilliseconds = ThreadCpuMilliseconds() - cpuStart;
  const int64_t smallBlocksAfter = SmallBlocksHeld();
  Veskmem::gAllocFreeCallbacks.afterAlloc = nullptr;

  // The CPU time of a frame of the 30, and its share of the 16.68 ms frame.
  const double frameMilliseconds = cpuMilliseconds / static_cast<double>(frames);
  state.counters["cpu_ms_per_frame"] = frameMilliseconds;
  state.counters["frame_percent"] = 100.0 * frameMilliseconds / kFrameMilliseconds;
  state.counters["heap_blocks_per_frame"] = static_cast<double>(g_heapBlocks) / static_cast<double>(frames);
  state.counters["small_blocks_gained"] = static_cast<double>(smallBlocksAfter - smallBlocksBefore);
  state.counters["expressions_per_frame"] =
      static_cast<double>(Rifleman::g_expressions) / static_cast<double>(frames);
  state.SetItemsProcessed(frames * kCharacters);
  riflemen.reset();
  kestrel::anim::ShutdownAnimationData();
  kestrel::anim::ShutdownScriptHost();
  ORVO::Character::AnimationBank::ForgetResident();
}
BENCHMARK(BM_SoldierChoreographers)->Unit(benchmark::kMillisecond);

// One blend expression of the demo graph ("Speed", read from the character through
// the global-name fallback, times 2) through the script host, which calls the
// function it compiled at the first evaluation; beside it the same chunk in a
// standalone Lua state, loaded and run anew each time (as a state-choice chunk would
// be without the host's cache) and called precompiled.
void BM_LuaHostExpression(benchmark::State& state) {
  VOP_startmemory();
  kestrel::anim::InitScriptHost();
  static const char kText[] = "Speed * 2";
  Image text(std::vector<uint8_t>(kText, kText + sizeof kText - 1));
  LuaScript script{};
  script.chunk = reinterpret_cast<const char*>(text.data());
  script.chunkSize = static_cast<uint32_t>(sizeof kText - 1);
  Rifleman client;
  for (auto _ : state) benchmark::DoNotOptimize(client.EvaluateExpr(script, "bench"));
  state.SetItemsProcessed(state.iterations());
  kestrel::anim::ShutdownScriptHost();
}
BENCHMARK(BM_LuaHostExpression);

void BM_LuaStandalone(benchmark::State& state) {
  lua_State* lua = luaL_newstate();
  lua_pushnumber(lua, 0.7);
  lua_setglobal(lua, "Speed");
  static const char kChunk[] = "return Speed * 2";
  const bool reload = state.range(0) == 1;
  luaL_loadbuffer(lua, kChunk, sizeof kChunk - 1, "bench");
  const int compiled = luaL_ref(lua, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    if (reload) {
      luaL_loadbuffer(lua, kChunk, sizeof kChunk - 1, "bench");
    } else {
      lua_rawgeti(lua, LUA_REGISTRYINDEX, compiled);
    }
    lua_pcall(lua, 0, 1, 0);
    benchmark::DoNotOptimize(lua_tonumber(lua, -1));
    lua_settop(lua, 0);
  }
  state.SetItemsProcessed(state.iterations());
  lua_close(lua);
}
BENCHMARK(BM_LuaStandalone)->ArgName("reload")->Arg(0)->Arg(1);

void BM_BankRestore(benchmark::State& state) {
  VOP_startmemory();
  const DemoAnimation& demo = Demo();
  if (demo.bank.empty()) {
    state.SkipWithError("the demo level's clip bank was not built");
    return;
  }
  Image image(demo.bank);
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(image.data(), demo.bank.data(), demo.bank.size());
    state.ResumeTiming();
    benchmark::DoNotOptimize(ORVO::Character::AnimationBank::Restore(image.data(), image.size(), "soldier clips"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(demo.bank.size()));
  state.counters["bank_bytes"] = static_cast<double>(demo.bank.size());
}
BENCHMARK(BM_BankRestore)->Unit(benchmark::kMicrosecond);

}  // namespace
