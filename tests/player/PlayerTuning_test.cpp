// The tuning record: its built-in defaults, and a "PlayerTuning" object's values with
// their conversions; values that are not numbers or lie out of range are refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/CRC32.h"
#include "game/CGameSettings.h"
#include "input/ControllerTuning.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerTuning.h"
#include "scriptobjects/PropertyCreationCallbackObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/RecordTriggers.h"

namespace {

// These keys choose which property of the record a test writes. The tables below pair each key
// with the member it should change, so a key and its member must be edited together.
constexpr uint32_t kFieldOfView = 0x8EAB772B;
constexpr uint32_t kSprintTurnLimit = 0x4D11C602;
constexpr uint32_t kEdgeTurnBoost = 0x6D55C168;
constexpr uint32_t kItemDropChance = 0x258F95D4;
constexpr uint32_t kRunSpeed = 0x6A6733EF;
constexpr uint32_t kLeftRightAimingSpeed = 0x7983D514;

// BuildTuningVariables writes into the globals g_playerTuning and g_controllerTuning, so both are
// copied before each test and put back after it. Without that, the values one test reads would
// become the starting values of the next.
class Tuning : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_playerTuning;
    savedController_ = g_controllerTuning;
  }
  void TearDown() override {
    g_playerTuning = saved_;
    g_controllerTuning = savedController_;
  }
  // A tuning object holding the speeds a level would and the given field.
  void Read(uint32_t field, float value) { Read(testsupport::FloatField(field, value)); }
  // The record always carries a run speed of 4 and a field of view of 70, with the tested field
  // last. When the tested key is one of those two, the record holds it twice and the later entry
  // is expected to count: with 90 the stored field of view is 45, half of 90 and not of 70.
  void Read(const testsupport::RecordField& field) {
    testsupport::RecordTriggers triggers(
        {{"", "Tuning", {testsupport::FloatField(kRunSpeed, 4.0f), testsupport::FloatField(kFieldOfView, 70.0f), field}}});
    // A failed ASSERT leaves only this helper, not the test that called it; the caller then goes
    // on with the tuning unchanged.
    ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
    BuildTuningVariables(&triggers[0]);
  }
  PlayerTuning saved_;
  ControllerTuning savedController_;
};

TEST_F(Tuning, DefaultsAreBuiltIn) {
  const PlayerTuning defaults;
  EXPECT_EQ(defaults.runSpeed, 4.0f);
  EXPECT_EQ(defaults.backSpeed, 0.05f);
  // The stored angle is half of the record's, so 35 here is the same setting as the 70 that Read
  // writes.
  EXPECT_EQ(defaults.defaultFieldOfView, 35.0f);
  EXPECT_EQ(defaults.fallHeights[2], 10.0f);
  EXPECT_EQ(defaults.maximumHealth[0], 0.0f);
  EXPECT_EQ(ControllerTuning{}.lookCurve.GetHeight(0.5f), 0.0f) << "the curves are empty until read";
  EXPECT_EQ(defaults.classes[1].name, nullptr);
}

// The field of view is halved. An edge boost of 1 or less becomes 1.5, while 1.2 passes unchanged.
// The drop chance goes from percent to a fraction held between 0.1 and 1: 40 gives 0.4, 5 would
// give 0.05 but is raised to 0.1, and 150 is cut to 1. The sprint limit is no plain scale, since
// 1.5 becomes 0.5 but 1 stays 1.
TEST_F(Tuning, ConversionsOfReadValues) {
  struct Case {
    uint32_t field;
    float read;
    const float* stored;  // in the player's or the controller's tuning
    float expected;
  };
  const Case cases[] = {
      {kFieldOfView, 90.0f, &g_playerTuning.defaultFieldOfView, 45.0f},
      {kSprintTurnLimit, 1.5f, &g_playerTuning.sprintTurnLimit, 0.5f},
      {kSprintTurnLimit, 1.0f, &g_playerTuning.sprintTurnLimit, 1.0f},
      {kEdgeTurnBoost, 1.0f, &g_controllerTuning.edgeTurnBoost, 1.5f},
      {kEdgeTurnBoost, 0.8f, &g_controllerTuning.edgeTurnBoost, 1.5f},
      {kEdgeTurnBoost, 1.2f, &g_controllerTuning.edgeTurnBoost, 1.2f},
      {kItemDropChance, 5.0f, &g_playerTuning.itemDropChance, 0.1f},
      {kItemDropChance, 150.0f, &g_playerTuning.itemDropChance, 1.0f},
      {kItemDropChance, 40.0f, &g_playerTuning.itemDropChance, 0.4f},
  };
  for (const Case& c : cases) {
    Read(c.field, c.read);
    EXPECT_FLOAT_EQ(*c.stored, c.expected) << std::hex << c.field << " " << c.read;
  }
}

TEST_F(Tuning, AMissingPropertyReplacesTheDefaultWithZero) {
  Read(kRunSpeed, 4.0f);
  EXPECT_EQ(g_playerTuning.backSpeed, 0.0f);
  EXPECT_EQ(g_playerTuning.classes[0].healthTotal, 0.0f);
  EXPECT_STREQ(g_playerTuning.classes[3].name, "Rifleman");
  EXPECT_EQ(g_playerTuning.classes[3].weapons[0][0], ZQ::CRC32::CalcString(""));
}

TEST_F(Tuning, NotANumberOrOutOfRangeIsRefusedAndTheValueKept) {
  const float kept = g_playerTuning.sideSpeed;
  struct Case {
    uint32_t field;
    float value;
  };
  const Case cases[] = {{0x1DBAE33B, std::numeric_limits<float>::quiet_NaN()},
                        {0x1DBAE33B, std::numeric_limits<float>::infinity()},
                        {0x1DBAE33B, -2.0f},
                        {0x1DBAE33B, 1000.0f}};
  for (const Case& c : cases) {
    // The value is put back before each row, so a bad value stored by one row cannot make the
    // following rows fail too.
    g_playerTuning.sideSpeed = kept;
    Read(c.field, c.value);
    // A NaN is unequal to everything, itself included, so this comparison also fails if the NaN
    // was stored.
    EXPECT_EQ(g_playerTuning.sideSpeed, kept) << c.value;
  }
  const float fov = g_playerTuning.defaultFieldOfView;
  // Read is not used here because it would add a valid 70 beside the bad value. The second record
  // is empty, which shows the exception to the rule that missing means zero: a field of view of
  // zero is refused and the old one stays.
  testsupport::RecordTriggers triggers(
      {{"", "", {testsupport::FloatField(kFieldOfView, std::numeric_limits<float>::quiet_NaN())}}, {"", "", {}}});
  ASSERT_TRUE(triggers.IsMade()) << triggers.Error();
  BuildTuningVariables(&triggers[0]);
  EXPECT_EQ(g_playerTuning.defaultFieldOfView, fov) << "a field of view that is no number is refused";
  BuildTuningVariables(&triggers[1]);
  EXPECT_EQ(g_playerTuning.defaultFieldOfView, fov) << "a missing (zero) field of view is refused";
}

// A refused value is said on the alert channel with the record's name; a yes-or-no
// field takes 0 or 1 only, so a float's bits (a NaN among them) do not read as yes.
TEST_F(Tuning, RefusalsNameTheRecordAndYesOrNoFieldsTakeOnlyZeroOrOne) {
  constexpr uint32_t kSprintNeedsFullPoints = 0xAB9AE161;
  constexpr uint32_t kRallyFreeAmmunition = 0x41E04C58;
  struct Case {
    uint32_t field;
    uint32_t word;
    // A pointer to member lets one table reach different flags; it is applied to the global after
    // that has been reset for the row.
    bool PlayerTuning::*member;
    bool before;
    bool after;
    bool refused;
  };
  // The first and fourth words are the bits of a positive and a negative quiet NaN. A refused row
  // must end as it began, and the fourth begins at true to show that refusing keeps the flag and
  // does not clear it.
  const Case cases[] = {
      {kSprintNeedsFullPoints, 0x7FC00000u, &PlayerTuning::sprintNeedsFullPoints, false, false, true},
      {kSprintNeedsFullPoints, 2u, &PlayerTuning::sprintNeedsFullPoints, false, false, true},
      {kSprintNeedsFullPoints, 1u, &PlayerTuning::sprintNeedsFullPoints, false, true, false},
      {kRallyFreeAmmunition, 0xFFC00000u, &PlayerTuning::rallyFreeAmmunition, true, true, true},
      {kRallyFreeAmmunition, 0u, &PlayerTuning::rallyFreeAmmunition, true, false, false},
  };
  for (const Case& c : cases) {
    g_playerTuning = saved_;
    g_playerTuning.*c.member = c.before;
    // The capture has to begin before the read and be collected before the checks, or the messages
    // of a failing check would be swallowed with it.
    testing::internal::CaptureStdout();
    Read(testsupport::IntField(c.field, static_cast<int32_t>(c.word)));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_playerTuning.*c.member, c.after) << std::hex << c.field << " " << c.word;
    char expected[64];
    std::snprintf(expected, sizeof expected, "PlayerTuning \"Tuning\": field 0x%08X", c.field);
    // The search includes the field's own key, so a message about some other field does not count
    // as this one's refusal.
    EXPECT_EQ(printed.find(expected) != std::string::npos, c.refused) << printed;
  }
}

// While loaded is set, a player record leaves the aiming speed at 2.5 yet still sets the run
// speed. With loaded cleared, the same record stores 9 and the turn curve has its five points,
// though the record lists none.
TEST_F(Tuning, TheControllerBlockBelongsToTheControllerRecordOnceRead) {
  g_controllerTuning.loaded = true;
  g_controllerTuning.leftRightAimingSpeed = 2.5f;
  Read(kLeftRightAimingSpeed, 9.0f);
  EXPECT_EQ(g_controllerTuning.leftRightAimingSpeed, 2.5f);
  EXPECT_EQ(g_playerTuning.runSpeed, 4.0f);
  g_controllerTuning.loaded = false;
  Read(kLeftRightAimingSpeed, 9.0f);
  EXPECT_EQ(g_controllerTuning.leftRightAimingSpeed, 9.0f);
  EXPECT_EQ(g_controllerTuning.turnCurve.GetPointCount(), 5);
  EXPECT_EQ(g_controllerTuning.turnCurve.GetHeight(1.0f), 1.0f);
}

// FallDamage works from the global tuning, so the defaults are put there first. From 5 to 10 the
// damage runs straight from 10 to 20, giving 15 at 7.5, and it stays at 20 beyond. A drop of 3.5,
// halfway between 2 and 5, costs 7.5 and not 5, so the damage does not climb in a straight line
// from zero at 2.
TEST_F(Tuning, FallDamageFollowsTheBreakPoints) {
  g_playerTuning = PlayerTuning{};
  struct Case {
    float drop, damage;
  };
  const Case cases[] = {{1.0f, 0.0f}, {2.0f, 0.0f}, {3.5f, 7.5f}, {5.0f, 10.0f}, {7.5f, 15.0f}, {10.0f, 20.0f}, {40.0f, 20.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(PlayerMovement::FallDamage(c.drop), c.damage) << c.drop;
}

}  // namespace
