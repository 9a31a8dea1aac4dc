/*
 * Exercises how the persistent block survives a restart by way of a resume file, and how the
 * platform starts cold when that file cannot be used. The fixture installs hooks that only record
 * into globals, so OSRestart and the shutdown calls return here and their effects can be
 * inspected. Tests fill the block with a pattern, write the file directly or through a restart,
 * then load it and compare, or check that a refused file leaves the block zeroed. Block, hooks and
 * resume path are shared by the whole process, so each test's teardown restores them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "platform/os/OSRestart.h"

namespace {

std::vector<std::string> g_executed;
int g_stops = 0;
// -1 means the exit hook has not run, which keeps it distinct from the status 0 the tests expect.
int g_exitStatus = -1;

uint8_t* Block() { return static_cast<uint8_t*>(OSGetPersistentBlock()); }

void FillBlock() {
  // The product wraps at 256: byte 0 is 3, byte 36 is 255 and byte 37 is 6. The block is therefore
  // plainly not zero, and a shifted copy would not match.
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
  // Truncation matters when one path is rewritten with shorter contents: no tail of the previous
  // file may remain.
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
  // Copied before the restart, so the later comparison does not depend on the live block.
  const std::vector<uint8_t> before(Block(), Block() + kOSPersistentBlockSize);
  OSRestart(0);
  EXPECT_EQ(g_stops, 1);
  // Stops the test here if the list is short, because size() - 2 below is unsigned and would wrap.
  ASSERT_GE(g_executed.size(), 3u);
  EXPECT_EQ(g_executed[g_executed.size() - 2], "--resume");
  const std::string path = g_executed.back();
  EXPECT_EQ(path, OSResumeFilePath());

  std::memset(Block(), 0, kOSPersistentBlockSize);  // the new process starts with zeros
  ASSERT_TRUE(OSLoadResumeFile(path.c_str()));
  // lstat looks at the entry itself, so even a dangling link left at the path would count as still
  // present.
  struct stat info;
  EXPECT_NE(lstat(path.c_str(), &info), 0) << "read once, then deleted";
  std::vector<uint8_t> expected = before;
  // The mark is the only difference allowed between the saved and the loaded block; it is stored
  // big-endian.
  kestrel::StoreBE32(&expected[kOSPersistentInitialisedOffset], kOSPersistentInitialisedMark);
  EXPECT_EQ(std::vector<uint8_t>(Block(), Block() + kOSPersistentBlockSize), expected);
}

TEST_F(OSRestartTest, ABadResumeFileGivesAColdStart) {
  FillBlock();
  const std::string good = OSResumeFilePath();
  ASSERT_TRUE(OSWriteResumeFile(good.c_str()));
  const std::vector<uint8_t> bytes = ReadFile(good);
  // Fixes the layout as header plus block, which the damage functions below index into without
  // checks.
  ASSERT_EQ(bytes.size(), kOSResumeHeaderSize + kOSPersistentBlockSize);

  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>&);
  };
  // Each case spoils a fresh copy in one way. The truncated and trailing cases miss the exact size
  // by one byte on either side, while the flipped byte keeps size and header intact, so only a
  // check of the contents can notice it.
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
    // Refilled every time, so the zeros found afterwards come from this refused load and not from
    // the previous case.
    FillBlock();
    EXPECT_FALSE(OSLoadResumeFile(damaged.c_str()));
    EXPECT_TRUE(BlockIsZero());
  }
  std::remove(damaged.c_str());
  FillBlock();
  EXPECT_FALSE(OSLoadResumeFile((good + ".missing").c_str()));
  EXPECT_TRUE(BlockIsZero());
}

TEST_F(OSRestartTest, TheResumeFileReplacesALinkAtItsPathAndLivesInAPrivateFolder) {
  const std::string path = OSResumeFilePath();
  ASSERT_FALSE(path.empty());
  const std::string folder = path.substr(0, path.rfind('/'));
  struct stat info;
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // 077 selects the group and other bits: mode 0700 gives 0, while 0750 would leave 050 and fail.
  EXPECT_EQ(info.st_mode & 077, 0u) << "only the user may enter the folder";

  // Another user's link at the path, pointing at a file this user can write.
  const std::string victim = testing::TempDir() + "resume-victim";
  WriteFile(victim, {'k', 'e', 'e', 'p'});
  // symlink fails if the name exists, so this also relies on no resume file being left at the
  // path.
  ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
  FillBlock();
  OSRestart(0);
  EXPECT_EQ(ReadFile(victim), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  // lstat does not follow links, so a regular file here means the link itself was replaced rather
  // than written through.
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 077, 0u);
  std::remove(victim.c_str());
}

TEST_F(OSRestartTest, AResumeFolderOthersMayWriteIsNotUsed) {
  const char* previous = std::getenv("TMPDIR");
  // Copied because the pointer from getenv may not survive the setenv below.
  const std::string saved = previous != nullptr ? previous : "";
  const std::string temporary = testing::TempDir() + "resume-shared";
  mkdir(temporary.c_str(), 0700);
  const std::string folder = temporary + "/kestrel-" + std::to_string(geteuid());
  mkdir(folder.c_str(), 0777);
  // mkdir applies the umask, so 0777 could end up as 0755; chmod sets the shared mode exactly.
  chmod(folder.c_str(), 0777);
  setenv("TMPDIR", temporary.c_str(), 1);
  EXPECT_EQ(OSResumeFilePath(), "");
  OSRestart(0);  // restarts cold: no --resume
  ASSERT_FALSE(g_executed.empty());
  EXPECT_EQ(std::count(g_executed.begin(), g_executed.end(), "--resume"), 0);
  // Restored before teardown, which asks for the resume path again and must get the usual folder.
  if (previous != nullptr) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  rmdir(folder.c_str());
  rmdir(temporary.c_str());
}

TEST_F(OSRestartTest, AResumeFileThatIsNotARegularFileIsRefusedWithoutWaiting) {
  FillBlock();
  const std::string good = OSResumeFilePath();
  // The link below points at this valid file, so its refusal is due to being a link and not to bad
  // contents.
  ASSERT_TRUE(OSWriteResumeFile(good.c_str()));
  const std::string fifo = testing::TempDir() + "resume-fifo";
  const std::string link = testing::TempDir() + "resume-link";
  std::remove(fifo.c_str());
  std::remove(link.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  // A plain blocking open of a FIFO for reading waits for a writer, and /dev/zero never reaches an
  // end, so a loader that did not check the file type could hang here.
  for (const std::string& path : {fifo, link, testing::TempDir(), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    FillBlock();
    EXPECT_FALSE(OSLoadResumeFile(path.c_str()));
    EXPECT_TRUE(BlockIsZero());
  }
  std::remove(fifo.c_str());
  std::remove(link.c_str());
}

TEST(OSRestartArguments, KeepsTheOptionsAndReplacesAnEarlierResume) {
  // Both spellings are covered: "--resume old" must drop two arguments, "--resume=older" just one.
  const std::vector<std::string> current = {"kestrel", "--disc", "d", "--resume", "old",
                                            "--frames", "9", "--resume=older"};
  const std::vector<std::string> expected = {"kestrel", "--disc", "d", "--frames", "9",
                                             "--resume", "new"};
  EXPECT_EQ(OSRestartArguments(current, "new"), expected);
}

TEST_F(OSRestartTest, ShutdownAndReturnToMenuEndTheProgramWithStatusZero) {
  OSShutdownSystem();
  EXPECT_EQ(g_exitStatus, 0);
  // Cleared so that the next 0 can only come from OSResetSystem.
  g_exitStatus = -1;
  OSResetSystem(OS_RESET_HOTRESET, 0, true);
  EXPECT_EQ(g_exitStatus, 0);
  EXPECT_TRUE(g_executed.empty());
  OSResetSystem(OS_RESET_RESTART, 0, false);
  EXPECT_FALSE(g_executed.empty());
}

}  // namespace
