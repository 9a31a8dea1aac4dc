/*
 * Checks how the loader treats the persistent block that carries game data across a restart, and
 * how reset and power presses turn into a restart or an exit. A case writes raw marks into the
 * block, creates the loader so that it reads them, then inspects the same bytes and the loader's
 * answers. The fixture swaps the restart hooks for recorders, so g_restarts and g_exitStatus show
 * the outcome while the test process lives on. Block, loader, hooks and button state are shared by
 * the whole process, so set-up and tear-down put them back around each case.
 */
#include "game/QorLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSRestart.h"
#include "platform/vi/VI.h"

namespace {

int g_restarts = 0;
// Starts at -1 because a power-off exits with 0, so 0 could not stand for "no exit yet".
int g_exitStatus = -1;

uint8_t* Raw() { return static_cast<uint8_t*>(OSGetPersistentBlock()); }

// Each case starts from a persistent block as a previous run (or nothing) left it,
// creates the loader from it and forgets it afterwards.
class QorLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // The old instance goes first, so the first InstanceRvl call in a test builds a loader from
    // the block as that test prepared it.
    QorLoaderRvl::DestroyInstanceForTests();
    std::memset(Raw(), 0, kOSPersistentBlockSize);
    g_restarts = 0;
    g_exitStatus = -1;
    previous_ = OSSetRestartHooks({.stopPlatform = [] {},
                                   .execute = [](const std::vector<std::string>&) { ++g_restarts; },
                                   .exitProcess = [](int status) { g_exitStatus = status; }});
    // A press stays pending until it is polled, so one left by an earlier case is drained here
    // before it can look like a new press.
    while (OSGetResetButtonState()) {
    }
  }
  void TearDown() override {
    QorLoaderRvl::DestroyInstanceForTests();
    OSSetRestartHooks(previous_);
    std::memset(Raw(), 0, kOSPersistentBlockSize);
    std::remove(OSResumeFilePath().c_str());
  }
  // Writes the block by byte offset: valid mark at 0, initialised mark at 4, latch at 12, core
  // settings from 16. The 0x5A fill is non-zero, so kept settings can be told from cleared ones.
  void LeaveBlock(uint32_t valid, uint32_t initialised, uint8_t latch) {
    kestrel::StoreBE32(Raw() + 0, valid);
    kestrel::StoreBE32(Raw() + 4, initialised);
    Raw()[12] = latch;
    std::memset(Raw() + 16, 0x5A, SPersistentBlock::kCoreSettingsSize);
  }
  OSRestartHooks previous_;
};

TEST_F(QorLoaderTest, BlockLayoutIsTheHostsPersistentBlock) {
  QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(QorLoader::Instance(), loader);
  EXPECT_EQ(static_cast<void*>(g_pPersistent), OSGetPersistentBlock());
  EXPECT_EQ(QorLoader::GameData(), Raw() + 16);
}

TEST_F(QorLoaderTest, CreationTrustsTheBlockOnlyAfterARestart) {
  struct Case {
    const char* name;
    uint32_t valid, initialised;
    uint8_t latch;
    bool expectValid;
    uint32_t expectMark;
    uint8_t expectLatch;
  };
  // A missing initialised mark resets everything: row two loses its valid mark and its latch. In
  // row four the initialised mark is right but the valid mark is off by one, so the settings are
  // cleared while the mark and latch stay as they were found.
  const Case cases[] = {
      {"restart with valid data", 0xC0DE0101, 0xC0DE0BAC, 1, true, 0xC0DE0101, 1},
      {"valid mark without the boot stub's mark", 0xC0DE0101, 0, 1, false, 0, 0},
      {"restart after invalidation", 0, 0xC0DE0BAC, 0, false, 0, 0},
      {"wrong valid mark", 0xC0DE0102, 0xC0DE0BAC, 1, false, 0xC0DE0102, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QorLoaderRvl::DestroyInstanceForTests();
    LeaveBlock(c.valid, c.initialised, c.latch);
    QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->IsGameDataValid(), c.expectValid);
    EXPECT_EQ(loader->IsRestartWithGameData(), c.expectValid);
    EXPECT_EQ(kestrel::LoadBE32(Raw() + 4), 0u);  // consumed
    EXPECT_EQ(Raw()[12], c.expectLatch);
    EXPECT_EQ(kestrel::LoadBE32(Raw()), c.expectMark);
    const uint8_t* core = Raw() + 16;
    if (c.expectValid) {
      EXPECT_EQ(core[0], 0x5A);
      EXPECT_EQ(core[SPersistentBlock::kCoreSettingsSize - 1], 0x5A);
    } else {
      EXPECT_EQ(core[0], 0);
      EXPECT_EQ(core[SPersistentBlock::kCoreSettingsSize - 1], 0);
      // Cleared settings are not all zero: the difficulty word is set to all ones.
      EXPECT_EQ(kestrel::LoadBE32(core + SPersistentBlock::kCoreDifficultyOffset), 0xFFFFFFFFu);
    }
  }
}

TEST_F(QorLoaderTest, ValidateAndInvalidateWriteTheBigEndianMark) {
  QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  loader->ValidateGameData();
  loader->SetGameDataValid(true);  // as after a finished level: still no restart
  EXPECT_FALSE(loader->IsRestartWithGameData());
  // Compares single bytes instead of using LoadBE32, so the stored order itself is checked.
  EXPECT_EQ(std::vector<uint8_t>(Raw(), Raw() + 4), (std::vector<uint8_t>{0xC0, 0xDE, 0x01, 0x01}));
  loader->InvalidateGameData();
  EXPECT_EQ(kestrel::LoadBE32(Raw()), 0u);
}

TEST_F(QorLoaderTest, ResetActsOnReleaseAndInvalidatesTheGameData) {
  QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  loader->ValidateGameData();
  EXPECT_FALSE(loader->IsResetConsoleRequested());
  OSPressResetButton();  // held for this poll
  EXPECT_FALSE(loader->IsResetConsoleRequested());
  EXPECT_EQ(Raw()[12], 1);
  EXPECT_EQ(kestrel::LoadBE32(Raw()), 0xC0DE0101u);
  EXPECT_TRUE(loader->IsResetConsoleRequested());  // released
  EXPECT_EQ(Raw()[12], 0);
  EXPECT_EQ(kestrel::LoadBE32(Raw()), 0u);
  EXPECT_TRUE(loader->IsResetConsoleRequested());  // stays requested

  VIInit();
  loader->ResetConsole();
  EXPECT_EQ(g_restarts, 1);
  // A reset goes through the execute hook only; the exit hook must stay untouched.
  EXPECT_EQ(g_exitStatus, -1);
  EXPECT_TRUE(VIIsBlack());
  // The black screen is global video state, so it is lifted again for the tests that follow.
  VISetBlack(false);
  VIFlush();
}

TEST_F(QorLoaderTest, PowerShutsDownAtTheNextPollWhateverTheResetState) {
  VIInit();
  QorLoaderRvl* loader = QorLoaderRvl::InstanceRvl();
  loader->Initialize();  // installs the power callback
  OSPressResetButton();
  EXPECT_FALSE(loader->IsResetConsoleRequested());  // reset held
  OSPressPowerButton();
  EXPECT_TRUE(loader->IsPowerOffRequested());
  EXPECT_TRUE(loader->IsResetConsoleRequested());
  EXPECT_EQ(Raw()[12], 1);  // the poll did not look at the button
  loader->ResetConsole();
  EXPECT_EQ(g_exitStatus, 0);
  EXPECT_EQ(g_restarts, 0);
  VISetBlack(false);
  VIFlush();
}

}  // namespace
