#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "platform/os/OSRestart.h"

namespace {

std::vector<std::string> g_executed;
int g_stops = 0;
int g_exitStatus = -1;

uint8_t* Block() { return static_cast<uint8_t*>(OSGetPersistentBlock()); }

void FillBlock() {
  for (uint32_t i = 0; i < kOSPersistentBlockSize; ++i) Block()[i] = static_cast<uint8_t>(i * 7 + 3);
}

bool BlockIsZero() {
  for (uint32_t i = 0; i < kOSPersistentBlockSize; ++i)
    if (Block()[i] != 0) return false;
  return true;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs the restart with the process steps replaced: nothing is stopped or executed.
class OSRestartTest : public testing::Test {
 protected:
  void SetUp() override {
    g_executed.clear();
    g_stops = 0;
    g_exitStatus = -1;
    previous_ = OSSetRestartHooks({.stopPlatform = [] { ++g_stops; },
                                   .execute = [](const std::vector<std::string>& a) { g_executed = a; },
                                   .exitProcess = [](int status) { g_exitStatus = status; }});
  }
  void TearDown() override {
    OSSetRestartHooks(previous_);
    std::memset(Block(), 0, kOSPersistentBlockSize);
    std::remove(OSResumeFilePath().c_str());
  }
  OSRestartHooks previous_;
};

TEST_F(OSRestartTest, RestartKeepsTheBlockAndTheNextStartUpWritesTheInitialisedMark) {
  FillBlock();
  const std::vector<uint8_t> before(Block(), Block() + kOSPersistentBlockSize);
  OSRestart(0);
  EXPECT_EQ(g_stops, 1);
  ASSERT_GE(g_executed.size(), 3u);
  EXPECT_EQ(g_executed[g_executed.size() - 2], "--resume");
  const std::string path = g_executed.back();
  EXPECT_EQ(path, OSResumeFilePath());

  std::memset(Block(), 0, kOSPersistentBlockSize);  // the new process starts with zeros
  ASSERT_TRUE(OSLoadResumeFile(path.c_str()));
  std::vector<uint8_t> expected = before;
  kestrel::StoreBE32(&expected[kOSPersistentInitialisedOffset], kOSPersistentInitialisedMark);
  EXPECT_EQ(std::vector<uint8_t>(Block(), Block() + kOSPersistentBlockSize), expected);
}

TEST_F(OSRestartTest, ABadResumeFileGivesAColdStart) {
  FillBlock();
  const std::string good = OSResumeFilePath();
  ASSERT_TRUE(OSWriteResumeFile(good.c_str()));
  const std::vector<uint8_t> bytes = ReadFile(good);
  ASSERT_EQ(bytes.size(), kOSResumeHeaderSize + kOSPersistentBlockSize);

  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"empty", [](std::vector<uint8_t>& b) { b.clear(); }},
      {"header only", [](std::vector<uint8_t>& b) { b.resize(kOSResumeHeaderSize); }},
      {"truncated block", [](std::vector<uint8_t>& b) { b.pop_back(); }},
      {"trailing byte", [](std::vector<uint8_t>& b) { b.push_back(0); }},
      {"bad magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
      {"wrong block size", [](std::vector<uint8_t>& b) { kestrel::StoreBE32(&b[4], 16); }},
      {"flipped block byte", [](std::vector<uint8_t>& b) { b[kOSResumeHeaderSize + 1000] ^= 0x10; }},
  };
  const std::string damaged = good + ".damaged";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> copy = bytes;
    c.damage(copy);
    WriteFile(damaged, copy);
    FillBlock();
    EXPECT_FALSE(OSLoadResumeFile(damaged.c_str()));
    EXPECT_TRUE(BlockIsZero());
  }
  std::remove(damaged.c_str());
  FillBlock();
  EXPECT_FALSE(OSLoadResumeFile((good + ".missing").c_str()));
  EXPECT_TRUE(BlockIsZero());
}

TEST(OSRestartArguments, KeepsTheOptionsAndReplacesAnEarlierResume) {
  const std::vector<std::string> current = {"kestrel", "--disc", "d", "--resume", "old",
                                            "--frames", "9", "--resume=older"};
  const std::vector<std::string> expected = {"kestrel", "--disc", "d", "--frames", "9",
                                             "--resume", "new"};
  EXPECT_EQ(OSRestartArguments(current, "new"), expected);
}

TEST_F(OSRestartTest, ShutdownAndReturnToMenuEndTheProgramWithStatusZero) {
  OSShutdownSystem();
  EXPECT_EQ(g_exitStatus, 0);
  g_exitStatus = -1;
  OSResetSystem(OS_RESET_HOTRESET, 0, true);
  EXPECT_EQ(g_exitStatus, 0);
  EXPECT_TRUE(g_executed.empty());
  OSResetSystem(OS_RESET_RESTART, 0, false);
  EXPECT_FALSE(g_executed.empty());
}

}  // namespace
