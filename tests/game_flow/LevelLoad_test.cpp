// The level load state machine over a disc holding the demo level: the main thread
// steps the states in order while the worker runs the fix-up phases in table order,
// the loading bar names the stream's stages, and a level stream that cannot be
// opened or read ends the load as failed, naming the file, instead of waiting forever.

#include "game/flow/LevelLoad.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ai/rigs/RigManager.h"
#include "core/AssetTable.h"
#include "core/CoreThread.h"
#include "core/Registry.h"
#include "core/StreamManager.h"
#include "core/Thread.h"
#include "core/XmlReader.h"
#include "game/flow/Game.h"
#include "game/flow/Level.h"
#include "game/flow/LoadProgress.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tools/writers/LevelStreamWriter.h"
#include "world/CWorldObject.h"

namespace {

constexpr char kLevelStream[] = "data/2/2_1/level_a.str";

// Which phase ran on which thread, in the order they ran.
std::mutex g_ranLock;
std::vector<std::pair<int, std::thread::id>> g_ran;

template <int N>
void Phase() {
  std::lock_guard<std::mutex> hold(g_ranLock);
  g_ran.emplace_back(N, std::this_thread::get_id());
}

// Every phase but #3 on the worker; #3 shows that the main thread runs the ones
// flagged for it.
const SFixupCallback kRecordingTable[kFixupCount] = {
    {1, Phase<0>}, {1, Phase<1>}, {1, Phase<2>}, {0, Phase<3>}, {1, Phase<4>}, {1, Phase<5>},
    {1, Phase<6>}, {1, Phase<7>}, {1, Phase<8>}, {1, Phase<9>}, {1, Phase<10>},
};

// A stream of many reads: sixteen resources of a type nobody handles, each with a
// 24 KiB bulk field.
std::vector<uint8_t> LongLevelStream() {
  std::string text;
  for (int i = 0; i < 16; ++i) {
    text += "resource filler" + std::to_string(i) + " Filler\nfield data 9 fill:24576:7\n";
  }
  std::string error;
  std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(text, &error);
  EXPECT_TRUE(error.empty()) << error;
  return bytes;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct LoadRecord {
  std::vector<int32_t> states;              // each state the machine entered, in order
  std::vector<std::string> streamMessages;  // sections opened while the stream was read
  std::vector<float> stage01Fractions;      // the section's fraction while at Stage01
};

class LevelLoad : public testing::Test {
 protected:
  void SetUp() override {
    System::Registry::Manager::InitClass();
    // The level's stream carries assets (its path-finding block) that the asset table
    // keeps once their handler is registered, as the program's start-up makes it: the
    // table with its sections in the registry (an earlier test may have made the table
    // before the registry, without sections; Shutdown makes them). The assets stay
    // from one test to the next, as the weapon records' meshes read them.
    System::AssetTable::InitClass();
    if (System::AssetTable::g_assetTableData->main == nullptr) System::AssetTable::Shutdown();
    ASSERT_NE(System::AssetTable::g_assetTableData, nullptr);
    ASSERT_NE(System::AssetTable::g_assetTableData->main, nullptr);
    Game::s_Game.levelInfo.Release();
    FillLevelTableServices();
    Level::Reset();
    const std::filesystem::path demo = KESTREL_DEMO_DISC;
    disc_.Write("data/game.xml", ReadFile(demo / "data/game.xml"));
    demoStream_ = ReadFile(demo / kLevelStream);
    ASSERT_FALSE(demoStream_.empty());
    g_ran.clear();
    Gameloop_SetFixupTable(kRecordingTable);
  }
  void TearDown() override {
    Gameloop_SetFixupTable(nullptr);
    Gameloop_ResetLoadState();
    Gameloop_ResetProgress();
    // The rigs the stream gave (when an earlier test's start-up registered their
    // handler) go as at a level end, before the next load reuses their memory.
    AI::RuntimeRig::RigManager::Shutdown();
    Level::Reset();
    Game::s_Game.levelInfo.Release();
    Game::s_Game.campaign = Campaign();
  }

  // Runs a whole load as the wait loop does, with the worker on its job.
  LoadRecord Load(bool definitionReads = true) {
    EXPECT_EQ(Xml::FileReader("data/game.xml"), definitionReads);
    Gameloop_ResetLoadState();
    Gameloop_ResetProgress();
    Thread worker;
    EXPECT_EQ(worker.Init(1, Game::kWorkerStackBytes), 1);
    worker.Add(LoadLevelPlayMovie_BackgroundThread, nullptr, Thread::kIdlePriority, nullptr, nullptr);
    LoadRecord record{{g_GameLoop.loadState.load()}, {}, {}};
    for (int pass = 0; pass < 200000 && g_GameLoop.loadState.load() != LOAD_STATE_DONE; ++pass) {
      const int32_t before = g_GameLoop.loadState.load();
      LoadLevelPlayMovie_ForegroundThread();
      const int32_t after = g_GameLoop.loadState.load();
      if (after != record.states.back()) record.states.push_back(after);
      if (before == LOAD_STATE_READ_STREAM) NoteStreamProgress(record);
      THREAD_yield(0);
    }
    worker.DeInit();
    return record;
  }

  static void NoteStreamProgress(LoadRecord& record) {
    const char* message = Gameloop_GetProgressMessage();
    if (message == nullptr) return;
    if (record.streamMessages.empty() || record.streamMessages.back() != message) {
      record.streamMessages.emplace_back(message);
    }
    if (record.streamMessages.back() == "ResMgr: Stage01") {
      record.stage01Fractions.push_back(Gameloop_GetSectionComplete());
    }
  }

  kestrel::test::TestDisc disc_;
  std::vector<uint8_t> demoStream_;
};

TEST_F(LevelLoad, StatesAdvanceInOrderAndThePhasesRunInTableOrder) {
  disc_.Write(kLevelStream, demoStream_);
  const LoadRecord record = Load();
  EXPECT_EQ(record.states, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(Gameloop_LevelLoadFailed()) << Gameloop_LevelLoadError();
  EXPECT_EQ(g_GameLoop.fixupIndex.load(), kFixupCount);
  ASSERT_EQ(g_ran.size(), static_cast<size_t>(kFixupCount));
  const std::thread::id mainThread = std::this_thread::get_id();
  for (int i = 0; i < kFixupCount; ++i) {
    EXPECT_EQ(g_ran[i].first, i);
    EXPECT_EQ(g_ran[i].second == mainThread, kRecordingTable[i].runOnBackground == 0) << "phase " << i;
  }
}

TEST_F(LevelLoad, TheBarNamesTheStreamStagesAsItIsRead) {
  disc_.Write(kLevelStream, LongLevelStream());
  const LoadRecord record = Load();
  EXPECT_FALSE(Gameloop_LevelLoadFailed()) << Gameloop_LevelLoadError();
  EXPECT_EQ(record.streamMessages, (std::vector<std::string>{"ResMgr: Stage01", "ResMgr: Stage02",
                                                             "ResMgr: Stage03", "ResMgr: Stage04"}));
  ASSERT_FALSE(record.stage01Fractions.empty());
  for (float fraction : record.stage01Fractions) EXPECT_LT(fraction, 0.25f);
}

TEST_F(LevelLoad, AStreamThatCannotBeReadFailsTheLoadNamingTheFile) {
  const struct {
    const char* what;
    std::optional<size_t> keptBytes;  // none: no stream on the disc
  } cases[] = {
      {"missing", std::nullopt},
      {"truncated", demoStream_.size() / 2},
      {"header only", 8},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(disc_.Disc() / kLevelStream);
    if (c.keptBytes) {
      disc_.Write(kLevelStream, std::vector<uint8_t>(demoStream_.begin(), demoStream_.begin() + *c.keptBytes));
    }
    g_ran.clear();
    const LoadRecord record = Load();
    EXPECT_EQ(record.states.back(), LOAD_STATE_DONE) << c.what;
    EXPECT_TRUE(Gameloop_LevelLoadFailed()) << c.what;
    EXPECT_NE(std::string(Gameloop_LevelLoadError()).find("level_a.str"), std::string::npos)
        << c.what << ": " << Gameloop_LevelLoadError();
    EXPECT_TRUE(g_ran.empty()) << c.what;
    Level::Reset();
    Game::s_Game.levelInfo.Release();
  }
}

// A level archive that is on the disc but cannot be opened (here a folder of that
// name) is a damaged disc: the load fails naming the archive, and the disc layer says
// why, instead of the level playing without its rooms and collision.
TEST_F(LevelLoad, AStreamingArchiveThatCannotBeOpenedFailsTheLoadNamingIt) {
  disc_.Write(kLevelStream, demoStream_);
  std::filesystem::create_directories(disc_.Disc() / "data/2/2_1/asyncstr.rez");
  ASSERT_TRUE(Xml::FileReader("data/game.xml"));
  testing::internal::CaptureStdout();
  g_pWorld = new CWorldObject;
  const LoadRecord record = Load();
  const std::string said = testing::internal::GetCapturedStdout();
  delete g_pWorld;
  StreamManager::Shutdown();
  EXPECT_EQ(record.states.back(), LOAD_STATE_DONE);
  EXPECT_TRUE(Gameloop_LevelLoadFailed());
  EXPECT_NE(std::string(Gameloop_LevelLoadError())
                .find("data/2/2_1/asyncstr.rez: the level's streaming archive cannot be opened"),
            std::string::npos)
      << Gameloop_LevelLoadError();
  EXPECT_NE(said.find("asyncstr.rez cannot be opened: is a folder, not a file"), std::string::npos) << said;
  EXPECT_TRUE(g_ran.empty());
}

// Without a level to start, the failure names the game definition, not a stream path
// made of no level's folder.
TEST_F(LevelLoad, AGameDefinitionWithoutALevelToStartFailsTheLoadNamingIt) {
  disc_.Write(kLevelStream, demoStream_);
  disc_.Write("data/game.xml", std::vector<uint8_t>{});
  const LoadRecord record = Load(false);
  EXPECT_EQ(record.states.back(), LOAD_STATE_DONE);
  EXPECT_TRUE(Gameloop_LevelLoadFailed());
  EXPECT_NE(std::string(Gameloop_LevelLoadError()).find("data/game.xml: the game definition gives no level"),
            std::string::npos)
      << Gameloop_LevelLoadError();
  EXPECT_TRUE(g_ran.empty());
}

}  // namespace
