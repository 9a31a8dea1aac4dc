// Render bins: filing order by sort keys, the 512-command pool, bins run in index
// order with their callbacks only when they hold commands, and bin numbers outside
// the bins dropped.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "DrawContextFixture.h"

using drawtest::DrawContextTest;
using drawtest::Ran;

namespace {

// Each ordered comparison with NaN is false, so a NaN key is neither larger nor smaller than
// another key.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The id is what the command adds to Ran() when it runs, so the recorded list shows the order.
struct Filed {
  uint32_t id;
  float key1;
  float key2;
};

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct OrderCase {
  const char* name;
  std::vector<Filed> filed;
  std::vector<uint32_t> runs;
};

class BinOrderTest : public DrawContextTest, public testing::WithParamInterface<OrderCase> {};

// A new command passes those with larger keys and goes in front of the first that is not larger,
// which is why equal keys run in reverse. In the NaN first key case, b and a are in the bin when n
// arrives; its second key 0 is below 1 and 5, so it goes to the tail, while m with 9 stops at the
// head.
TEST_P(BinOrderTest, CommandsRunByDescendingKeysLastFiledFirstAmongEquals) {
  for (const Filed& f : GetParam().filed) ASSERT_NE(File(5, f.id, f.key1, f.key2), nullptr);
  context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  EXPECT_EQ(Ran(), GetParam().runs);
  // Running a bin does not empty it, so the count still covers what was filed.
  EXPECT_EQ(context->GetBin(5).count, static_cast<int32_t>(GetParam().filed.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BinOrderTest,
    testing::Values(
        OrderCase{"EqualKeysRunReversed", {{'P', 1, 1}, {'Q', 1, 1}, {'R', 1, 1}}, {'R', 'Q', 'P'}},
        OrderCase{"LargerFirstKeyRunsBeforeEquals", {{'P', 1, 1}, {'Q', 1, 1}, {'B', 2, 0}, {'R', 1, 1}},
                  {'B', 'R', 'Q', 'P'}},
        OrderCase{"LargerSecondKeyRunsFirstWithEqualFirstKeys", {{'a', 3, 1}, {'b', 3, 5}, {'c', 3, 2}},
                  {'b', 'c', 'a'}},
        OrderCase{"SmallerFirstKeyGoesToTheTail", {{'a', 5, 0}, {'b', 4, 9}, {'c', -1, 9}}, {'a', 'b', 'c'}},
        OrderCase{"NaNFirstKeyCountsAsEqualSoSecondKeysDecide",
                  {{'a', 1, 5}, {'b', 2, 1}, {'n', kNaN, 0}, {'m', kNaN, 9}},
                  {'m', 'b', 'a', 'n'}},
        OrderCase{"NaNSecondKeyStopsAtTheFirstCommand", {{'a', 1, 5}, {'b', 1, 4}, {'n', 1, kNaN}},
                  {'n', 'a', 'b'}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST_F(DrawContextTest, Command513IsRefusedAndThe512FiledStillRun) {
  for (uint32_t i = 0; i < 512; ++i) ASSERT_NE(File(static_cast<int>(i % 38), i, 0, 0), nullptr) << i;
  EXPECT_EQ(context->AllocateEmptyDrawCommand(), nullptr);
  // Passes on the null from a refused allocation, as a caller might. It must add nothing, so bin 0
  // stays at 14.
  context->AddPreAllocatedCommand(static_cast<ERenderBins>(0), nullptr);
  context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  EXPECT_EQ(Ran().size(), 512u);
  EXPECT_EQ(context->GetBin(0).count, 14);  // 512 spread over 38 bins: 0 to 17 get 14
}

// Uses up the whole pool first, so the allocation at the end can succeed only if InitCommands has
// given commands back.
TEST_F(DrawContextTest, InitCommandsEmptiesBinsAndGivesBackThePool) {
  for (uint32_t i = 0; i < 512; ++i) File(3, i, 0, 0);
  context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
  EXPECT_EQ(context->GetBin(3).first, nullptr);
  EXPECT_EQ(context->GetBin(3).count, 0);
  context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  EXPECT_TRUE(Ran().empty());
  EXPECT_NE(context->AllocateEmptyDrawCommand(), nullptr);
}

// Both commands share a bin and equal keys, so one links to the other. Together with the nonzero
// keys and argument, that leaves old values which a reused command must not carry over.
TEST_F(DrawContextTest, ReusedCommandComesBackWithZeroKeysAndArgumentsAndNoLink) {
  File(1, 7, 3, 4)->args[3] = 9;
  File(1, 8, 3, 4);
  context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
  CDrawContext::DrawCommandElement* command = context->AllocateEmptyDrawCommand();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->sortKey1, 0.0f);
  EXPECT_EQ(command->sortKey2, 0.0f);
  for (uint32_t argument : command->args) EXPECT_EQ(argument, 0u);
  EXPECT_EQ(command->next, nullptr);
}

// Filing still returns a command, because the bin number only matters when the command is added.
// Bin 38 is the first past the last valid one, 37.
TEST_F(DrawContextTest, BinNumbersOutsideTheBinsAreDropped) {
  for (int bin : {38, 39, 1000, -1}) EXPECT_NE(File(bin, static_cast<uint32_t>(bin), 0, 0), nullptr);
  context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  EXPECT_TRUE(Ran().empty());
  for (int bin = 0; bin < CDrawContext::kRenderBinCount; ++bin) EXPECT_EQ(context->GetBin(bin).count, 0);
}

// ---- execution order and callbacks ----

uint32_t gInitTag = 'I';
uint32_t gCleanupTag = 'C';
// Writes to the same list as the commands, so one comparison covers the order of callbacks and
// commands together.
void RecordTag(void* tag) { Ran().push_back(*static_cast<uint32_t*>(tag)); }

// The two functions come first, then the argument for each. The tags are globals, so the pointers
// stay valid for as long as a bin keeps them.
CDrawContext::BinCallbacks RecordingCallbacks() {
  return {RecordTag, RecordTag, &gInitTag, &gCleanupTag};
}

// Keys order commands only within a bin: bin 0 with -9 still runs before bin 20 with 100.
TEST_F(DrawContextTest, BinsRunInIndexOrderWhateverTheirKeys) {
  File(37, 37, 9, 9);
  File(0, 0, -9, -9);
  File(20, 20, 100, 0);
  context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  EXPECT_EQ(Ran(), (std::vector<uint32_t>{0, 20, 37}));
}

TEST_F(DrawContextTest, EmptyBinCallsNeitherCallbackAndFilledBinBracketsItsCommands) {
  context->SetBinCallbacks(static_cast<ERenderBins>(28), RecordingCallbacks());
  context->SetBinCallbacks(static_cast<ERenderBins>(29), RecordingCallbacks());
  File(29, 'x', 0, 0);
  context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  EXPECT_EQ(Ran(), (std::vector<uint32_t>{'I', 'x', 'C'}));
}

// InitCommands drops command a but keeps the bin's callbacks, so b runs between them without their
// being set again.
TEST_F(DrawContextTest, CallbacksOutliveInitCommandsUntilReplaced) {
  context->SetBinCallbacks(static_cast<ERenderBins>(34), RecordingCallbacks());
  File(34, 'a', 0, 0);
  context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
  File(34, 'b', 0, 0);
  context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  EXPECT_EQ(Ran(), (std::vector<uint32_t>{'I', 'b', 'C'}));
}

TEST_F(DrawContextTest, CurrentCommandIsTheRunningOneAndIsRestoredAfterwards) {
  // Static because the lambda becomes a plain function pointer and so cannot capture a local
  // variable.
  static CDrawContext::DrawCommandElement* seen = nullptr;
  CDrawContext::DrawCommandElement* command = File(2, 1, 0, 0);
  command->execute = [](CDrawContext* c, uint32_t*) { seen = c->GetCurrentCommand(); };
  context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  EXPECT_EQ(seen, command);
  EXPECT_EQ(context->GetCurrentCommand(), nullptr);
}

TEST_F(DrawContextTest, FirstBinTypeRunsAndEmptiesBinZeroOnly) {
  File(0, 'z', 0, 0);
  File(4, 'f', 0, 0);
  context->ExecCommands(CDrawContext::COMMANDS_FIRST_BIN);
  EXPECT_EQ(Ran(), (std::vector<uint32_t>{'z'}));
  context->InitCommands(CDrawContext::COMMANDS_FIRST_BIN);
  EXPECT_EQ(context->GetBin(0).count, 0);
  EXPECT_EQ(context->GetBin(4).count, 1);
  // Both commands still count as allocated: emptying the first bin alone does not give its command
  // back, and bin 4 still holds one from the same pool.
  EXPECT_EQ(context->GetAllocatedCommandCount(), 2);
}

}  // namespace
