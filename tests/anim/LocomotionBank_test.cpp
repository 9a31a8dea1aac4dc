// The locomotion clip bank: clips of the locomotion package analysed on a skeleton at
// 30 samples a second, the analysis of each kind of clip, searches, speed classes and
// variant choice, and clips the bank refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "anim/LocomotionBank.h"
#include "anim/LocomotionClipTable.h"
#include "anim/LocomotionData.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "tests/anim/LocomotionFixture.h"
#include "tools/writers/NamesWithCrc.h"

namespace locomotion_bank_test {

using namespace LOCOMOTION;
constexpr float kPi = 3.14159265f;

class LocomotionBankTest : public anim_test::LocomotionFixture {};

TEST_F(LocomotionBankTest, ThePackageIsTheStateNamedLocomotion) {
  EXPECT_EQ(m_package->GetId(), LocomotionBank::GetPackageCRC());
}

TEST_F(LocomotionBankTest, TheTableNames68ClipsIn29Groups) {
  int clips = 0;
  // Adding up the groups catches a clip put into the table without kClips being changed to match.
  for (const auto& group : LocomotionClipTable::kTable) clips += group.count;
  EXPECT_EQ(clips, LocomotionClipTable::kClips);
}

TEST_F(LocomotionBankTest, ForwardCyclesGiveTheReferenceSpeedsAndMissingClipsFindNothing) {
  // Files the fixture's clips under the ids the bank searches for; this has to come before Load.
  Name("run", LocomotionBank::kRunCycle);
  Name("walk", LocomotionBank::kWalkCycle);
  EXPECT_TRUE(Bank().Load(m_character.skeleton));
  ASSERT_EQ(Bank().GetCount(), 2);

  const LocomotionData* run = Bank().SearchForwardMotionData(MS_RUN);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->GetId(), LocomotionBank::kRunCycle);
  EXPECT_FLOAT_EQ(run->GetDuration(), 1.0f);
  EXPECT_NEAR(run->GetDistance(), 3.0f, 1e-4f);
  EXPECT_NEAR(run->GetStartOrientation(), 0.0f, 1e-5f);
  // The end orientation comes out as three quarters of a turn and not as minus a quarter, so it
  // must be compared in that form.
  EXPECT_NEAR(run->GetEndOrientation(), 1.5f * kPi, 1e-5f);

  // Only the run and the walk have clips. Sprint and fast run are taken as 1.5 and 1.2 times the
  // run's 3.0, and slow walk as half the walk's 1.4.
  EXPECT_NEAR(Bank().GetMotionSpeed(MS_RUN), 3.0f, 1e-4f);
  EXPECT_NEAR(Bank().GetMotionSpeed(MS_SPRINT), 4.5f, 1e-4f);
  EXPECT_NEAR(Bank().GetMotionSpeed(MS_FAST_RUN), 3.6f, 1e-4f);
  EXPECT_NEAR(Bank().GetMotionSpeed(MS_WALK), 1.4f, 1e-4f);
  EXPECT_NEAR(Bank().GetMotionSpeed(MS_SLOW_WALK), 0.7f, 1e-4f);
  // A cycle holds two steps, so a step is half the clip's distance: 3.0 / 2 and 1.4 / 2. Sprint
  // has a speed but no step length of its own and gives 0.
  EXPECT_NEAR(Bank().GetStepLength(MS_RUN), 1.5f, 1e-4f);
  EXPECT_NEAR(Bank().GetStepLength(MS_WALK), 0.7f, 1e-4f);
  EXPECT_EQ(Bank().GetStepLength(MS_SPRINT), 0.0f);
  // A value outside the enumeration gives 0 instead of reading past the known speeds.
  EXPECT_EQ(Bank().GetMotionSpeed(static_cast<MOTION_SPEED>(9)), 0.0f);

  const float fast = Bank().GetMotionSpeed(MS_RUN);
  EXPECT_EQ(Bank().GetMotionSpeedEnum(fast), MS_RUN);
  EXPECT_EQ(Bank().GetMotionSpeedEnum(1.2f * fast), MS_FAST_RUN);
  EXPECT_EQ(Bank().GetMotionSpeedEnum(2.0f * fast), MS_SPRINT);
  // The class is not simply the nearest speed: 2.0 is closer to the walk's 1.4 than to the run's
  // 3.0, yet counts as running.
  EXPECT_EQ(Bank().GetMotionSpeedEnum(2.0f), MS_RUN);
  EXPECT_EQ(Bank().GetMotionSpeedEnum(1.0f), MS_WALK);
  EXPECT_EQ(Bank().GetMotionSpeedEnum(0.7f), MS_SLOW_WALK);

  // A search that finds no clip returns null, so callers have to check before using the result.
  EXPECT_EQ(Bank().SearchPivotTurnData(MS_RUN, TD_LEFT, TA_QUARTER), nullptr);
  EXPECT_EQ(Bank().SearchStepData(ST_FORWARD, CP_STAND_HIGH), nullptr);
  EXPECT_EQ(Bank().SearchForwardMotionPhaseAdjustData(MS_RUN), nullptr);
}

TEST_F(LocomotionBankTest, TheSkeletonsScaleIsAppliedOnceToTheAnalysedRootMotion) {
  Name("run", LocomotionBank::kRunCycle);
  // The scale must be set before Load, because the distances are measured then. Applied once it
  // gives 3.276; applied twice it would give 3.577.
  m_character.skeleton.SetScale(1.092f);
  Bank().Load(m_character.skeleton);
  EXPECT_NEAR(Bank().SearchForwardMotionData(MS_RUN)->GetDistance(), 3.0f * 1.092f, 1e-4f);
}

TEST_F(LocomotionBankTest, ClipsOfNoLengthOrEndlessOnesAreRefusedAndTheRestLoadOnce) {
  Name("nothing", LocomotionBank::kRunCycle);  // a message: no length
  Name("endless", LocomotionBank::kWalkCycle);  // loops for ever
  Name("step", 0xCD833ECB);
  Name("pivot", 0xABF8A614);
  // Load still reports success when some clips are refused; the count and the searches show which
  // ones made it in.
  EXPECT_TRUE(Bank().Load(m_character.skeleton));
  EXPECT_EQ(Bank().GetCount(), 2);
  EXPECT_EQ(Bank().SearchForwardMotionData(MS_RUN), nullptr);
  // Without their cycles the run has no speed and the walk no step length. Both read 0, which code
  // that divides by them has to allow for.
  EXPECT_EQ(Bank().GetMotionSpeed(MS_RUN), 0.0f);
  EXPECT_EQ(Bank().GetStepLength(MS_WALK), 0.0f);

  // A second load registers nothing; after the level's end the next load rebuilds.
  EXPECT_TRUE(Bank().Load(m_character.skeleton));
  EXPECT_EQ(Bank().GetCount(), 2);
  LocomotionBank::Shutdown();
  EXPECT_FALSE(Bank().IsLoaded());
  EXPECT_EQ(Bank().GetCount(), 0);
  EXPECT_TRUE(Bank().Load(m_character.skeleton));
  EXPECT_EQ(Bank().GetCount(), 2);
}

TEST_F(LocomotionBankTest, ThePivotTurnIsSampledFromTheClipsRootRotation) {
  Name("pivot", 0xABF8A614);  // run, left, quarter
  Bank().Load(m_character.skeleton);
  const LocomotionData* pivot = Bank().SearchPivotTurnData(MS_RUN, TD_LEFT, TA_QUARTER);
  ASSERT_NE(pivot, nullptr);
  EXPECT_NEAR(pivot->GetTurn(), kPi / 2.0f, 1e-4f);
  EXPECT_NEAR(pivot->GetEndOrientation(), kPi / 2.0f, 1e-4f);
  // Its start line (along +Y through the origin) and end line (along X through the
  // end) cross at the end: the corner is the end, the second leg 0.
  EXPECT_NEAR(pivot->GetLegLength(true), 0.5f, 1e-4f);
  EXPECT_NEAR(pivot->GetLegLength(false), 0.0f, 1e-4f);
  // The table's further variants follow the clip's own.
  LOCOMOTION::AIM_DIRECTION aim = AD_NONE;
  // The return value says whether the clip demands an aim at all, and the argument receives which
  // one; this pivot demands one only at its end.
  EXPECT_FALSE(pivot->GetStartAimDirectionRequirement(aim));
  EXPECT_TRUE(pivot->GetEndAimDirectionRequirement(aim));
  EXPECT_EQ(aim, AD_FORWARD_OR_NONE);
  ASSERT_EQ(pivot->GetVariants().size(), 4u);
  // The clip's own id must come first, since the first variant is the preferred one.
  EXPECT_EQ(pivot->GetVariants()[0].controlId, 0xABF8A614u);
  // Asking for the first variant makes the choice fixed instead of drawn, and the left aim leads
  // to a different clip from the pivot's own.
  EXPECT_EQ(pivot->GetControlCRC(AD_LEFT, LocomotionData::kFirstVariant), 0xB7C9F15Bu);
}

TEST_F(LocomotionBankTest, SearchesTakeAnOtherCorePoseAsHighStanding) {
  // The ids decide what a clip counts as; the names only choose which of the fixture's motions is
  // played under them.
  Name("step", 0x77A1FB3F);  // the run's entry from high standing
  Name("walk", 0xCD833ECB);  // the forward step from high standing
  Bank().Load(m_character.skeleton);
  EXPECT_EQ(Bank().SearchEntryData(MS_RUN, CP_OTHER), Bank().SearchEntryData(MS_RUN, CP_STAND_HIGH));
  EXPECT_NE(Bank().SearchEntryData(MS_RUN, CP_OTHER), nullptr);
  // The fallback to high standing applies to the class CP_OTHER only. Low standing is a class of
  // its own and finds nothing here.
  EXPECT_EQ(Bank().SearchEntryData(MS_RUN, CP_STAND_LOW), nullptr);
  EXPECT_EQ(Bank().SearchStepData(ST_FORWARD, CP_OTHER)->GetId(), 0xCD833ECBu);
  // The step is filed from the walk motion, so its first leg is the walk's 1.4 units.
  EXPECT_NEAR(Bank().SearchStepData(ST_FORWARD, CP_OTHER)->GetLegLength(true), 1.4f, 1e-4f);
  EXPECT_EQ(Bank().SearchLocomotionData(0x77A1FB3F)->GetMotionType(), LT_ENTRY);
  EXPECT_EQ(Bank().SearchLocomotionData(0x12345678), nullptr);
}

TEST(LocomotionCorePoses, EachClassAcceptsItsOwnValues) {
  EXPECT_TRUE(LocomotionBank::IsValidLocomotionCorePoseCRC(722, CP_MOVING));
  EXPECT_TRUE(LocomotionBank::IsValidLocomotionCorePoseCRC(721, CP_MOVING));
  EXPECT_FALSE(LocomotionBank::IsValidLocomotionCorePoseCRC(21, CP_STAND_HIGH));
  EXPECT_TRUE(LocomotionBank::IsValidLocomotionCorePoseCRC(21, CP_STAND_LOW));
  EXPECT_TRUE(LocomotionBank::IsValidLocomotionCorePoseCRC(51, CP_STAND_HIGH));
  // A pose that belongs to one of the named classes is not accepted as CP_OTHER as well.
  EXPECT_FALSE(LocomotionBank::IsValidLocomotionCorePoseCRC(51, CP_OTHER));
}

TEST(LocomotionClipTimes, SamplesAreThirtyASecondRoundedToTheNearest) {
  EXPECT_FLOAT_EQ(LocomotionData::IndexToTime(3), 0.1f);
  EXPECT_EQ(LocomotionData::TimeToIndex(1.0f), 30);
  // Just over half a sample goes up to 1 and just under goes down to 0; plain truncation would
  // give 0 for both.
  EXPECT_EQ(LocomotionData::TimeToIndex(0.51f / 30.0f), 1);
  EXPECT_EQ(LocomotionData::TimeToIndex(0.49f / 30.0f), 0);
}

// Analyses of given root motions.
LocomotionData Analysed(LOCOMOTION_TYPE type, TURN_DIRECTION direction, TURN_ANGLE angle, STEP_TYPE step,
                        const LocomotionData::RootMotion& motion) {
  // Runs the analysis directly on a given root motion, with no bank, package or skeleton. The id
  // and the duration of one second are placeholders the callers do not check.
  LocomotionData data;
  LocomotionData::Classification c;
  c.type = type;
  c.direction = direction;
  c.angle = angle;
  c.step = step;
  data.Analyse(0x1234, c, 1.0f, motion);
  return data;
}

// Only the first and last root positions and headings are given. Headings are in radians, 0 along
// +Y and growing to the left.
LocomotionData::RootMotion Motion(CVector3 first, float firstHeading, CVector3 last, float lastHeading) {
  LocomotionData::RootMotion motion;
  motion.first = first;
  motion.last = last;
  motion.firstHeading = firstHeading;
  motion.lastHeading = lastHeading;
  return motion;
}

// Compares x and y only; a test that cares about the height checks z itself.
void ExpectGround(const CVector3& p, float x, float y) {
  EXPECT_NEAR(p.x, x, 1e-5f);
  EXPECT_NEAR(p.y, y, 1e-5f);
}

TEST(LocomotionAnalysis, APivotTurnsCornerIsWhereItsHeadingLinesCrossAndMapsOntoTheDestination) {
  // The start line runs along +Y through the origin and the end line along X through (-1, 1). They
  // cross at (0, 1), which makes both legs 1 long.
  const LocomotionData pivot = Analysed(LT_TURN, TD_LEFT, TA_QUARTER, ST_FORWARD,
                                        Motion({0, 0, 0}, 0.0f, {-1, 1, 0}, kPi / 2.0f));
  EXPECT_NEAR(pivot.GetTurn(), kPi / 2.0f, 1e-6f);
  EXPECT_NEAR(pivot.GetLegLength(true), 1.0f, 1e-6f);
  EXPECT_NEAR(pivot.GetLegLength(false), 1.0f, 1e-6f);
  CVector3 a(0, 0, 5), o(0, 1, 0), b(-1, 1, 0);
  // In normalised space the corner is the origin, the start lies at 1 on the x axis and the end at
  // 1 on the y axis. The height of 5 passes through unchanged.
  pivot.RemapPositionToNormalizedSpace(a);
  pivot.RemapPositionToNormalizedSpace(o);
  pivot.RemapPositionToNormalizedSpace(b);
  ExpectGround(a, 1, 0);
  EXPECT_EQ(a.z, 5.0f);
  ExpectGround(o, 0, 0);
  ExpectGround(b, 0, 1);

  // The clip's A, O and B land on the destination's, and its turn is carried over in
  // proportion.
  CVector3 p(-1, 1, 0);
  pivot.RemapPositionToDestinationSpace({10, 0, 0}, {10, 4, 0}, {14, 4, 0}, p);
  // The clip's end is one whole second leg from the corner, so it lands one whole destination leg
  // from (10, 4), at (14, 4), although that leg is four times as long.
  ExpectGround(p, 14, 4);
  float heading = kPi / 4.0f;
  // An eighth of a turn is half of the clip's quarter turn. Half of the destination's turn of pi /
  // 3 is pi / 6, added to its start heading of 1.
  pivot.RemapOrientationToDestinationSpace(1.0f, 1.0f + kPi / 3.0f, heading);
  EXPECT_NEAR(heading, 1.0f + kPi / 6.0f, 1e-5f);
}

TEST(LocomotionAnalysis, AHalfTurnTurnsItsOwnWayAndParallelHeadingsPutTheCornerMidway) {
  // Both clips get the same motion, and headings half a turn apart fit either way round, so only
  // the direction decides the sign. The heading lines are parallel and have no crossing, hence the
  // midpoint (1, 0).
  const auto motion = Motion({0, 0, 0}, 0.0f, {2, 0, 0}, kPi);
  const LocomotionData left = Analysed(LT_TURN, TD_LEFT, TA_HALF, ST_FORWARD, motion);
  const LocomotionData right = Analysed(LT_TURN, TD_RIGHT, TA_HALF, ST_FORWARD, motion);
  EXPECT_NEAR(left.GetTurn(), kPi, 1e-6f);
  EXPECT_NEAR(right.GetTurn(), -kPi, 1e-6f);
  EXPECT_NEAR(left.GetLegLength(true), 1.0f, 1e-6f);  // corner at (1, 0)
  EXPECT_NEAR(left.GetLegLength(false), 1.0f, 1e-6f);
  // A quarter to the right is half way through the right half turn, and so half way
  // through the destination's turn (here a quarter to the right).
  float heading = 1.5f * kPi;
  right.RemapOrientationToDestinationSpace(0.0f, 1.5f * kPi, heading);
  // Half of a quarter turn to the right is minus pi / 4, which comes out as 1.75 pi.
  EXPECT_NEAR(heading, 1.75f * kPi, 1e-5f);
}

TEST(LocomotionAnalysis, StraightClipsMapTheirEndToTheOriginAndTheirStartToTheRightAxis) {
  // The soldier faces +Y and moves three units along -X, so his travel lies a quarter turn to the
  // left of his heading.
  const LocomotionData step = Analysed(LT_STEP, TD_LEFT, TA_QUARTER, ST_SIDE_LEFT,
                                       Motion({1, 1, 0}, 0.0f, {-2, 1, 0}, 0.0f));
  EXPECT_NEAR(step.GetStartOrientation(), kPi / 2.0f, 1e-6f);
  EXPECT_NEAR(step.GetEndOrientation(), 0.0f, 1e-6f);
  // A step keeps its whole length in the first leg, while the entry below keeps its own in the
  // second; code reading the legs must know which kind of clip it has.
  EXPECT_NEAR(step.GetLegLength(true), 3.0f, 1e-6f);
  EXPECT_EQ(step.GetLegLength(false), 0.0f);
  CVector3 start(1, 1, 0), end(-2, 1, 0);
  step.RemapPositionToNormalizedSpace(start);
  step.RemapPositionToNormalizedSpace(end);
  ExpectGround(start, 1, 0);
  ExpectGround(end, 0, 0);

  const LocomotionData entry = Analysed(LT_ENTRY, TD_LEFT, TA_QUARTER, ST_FORWARD,
                                        Motion({0, 0, 0}, 0.0f, {0, 2, 0}, 0.0f));
  EXPECT_EQ(entry.GetLegLength(true), 0.0f);
  EXPECT_NEAR(entry.GetLegLength(false), 2.0f, 1e-6f);
}

TEST(LocomotionAnalysis, ATurnStepsFrameFacesBackAlongItsStartHeading) {
  // The root turns on the spot at (3, 4), so its two positions give no direction and the frame has
  // to come from the start heading.
  const LocomotionData turn = Analysed(LT_STEP, TD_LEFT, TA_QUARTER, ST_TURN_LEFT,
                                       Motion({3, 4, 0}, 0.0f, {3, 4, 0}, kPi / 2.0f));
  EXPECT_NEAR(turn.GetEndOrientation(), kPi / 2.0f, 1e-6f);
  // One unit behind the soldier maps to (1, 0) and one unit to his right to (0, 1), as seen from
  // his start heading along +Y.
  CVector3 behind(3, 3, 0), right(4, 4, 0);
  turn.RemapPositionToNormalizedSpace(behind);
  turn.RemapPositionToNormalizedSpace(right);
  ExpectGround(behind, 1, 0);
  ExpectGround(right, 0, 1);
}

TEST(LocomotionAnalysis, AClipWhosePointsCoincideKeepsTheIdentityMapAndATurnOfNothingCarriesNoProgress) {
  // First and last positions and headings are the same, so there is neither a leg nor a turn to
  // build a map from.
  const LocomotionData still = Analysed(LT_TURN, TD_LEFT, TA_QUARTER, ST_FORWARD,
                                        Motion({2, 2, 0}, 0.0f, {2, 2, 0}, 0.0f));
  CVector3 p(5, 6, 0);
  still.RemapPositionToNormalizedSpace(p);
  ExpectGround(p, 5, 6);
  float heading = 2.0f;
  // Progress is measured as a share of the clip's turn, which is zero here. It must count as no
  // progress, giving the destination's start heading of 1 whatever heading comes in.
  still.RemapOrientationToDestinationSpace(1.0f, 3.0f, heading);
  EXPECT_NEAR(heading, 1.0f, 1e-6f);
}

TEST(LocomotionVariants, TheFirstVariantOfAnAimPlaysNineTimesInTenAndTheOthersShareTheTenth) {
  LocomotionData run;
  run.Analyse(0xC6D1E64A, {}, 1.0f, {});
  // The clip's own id is added before those of the table, which makes it the first variant for
  // this aim.
  run.AddVariant(AD_NONE, 0xC6D1E64A);
  const auto& group = LocomotionClipTable::kTable[0];
  for (int v = 0; v < group.variants[0].count; ++v) {
    run.AddVariant(group.variants[0].entries[v].aim, group.variants[0].entries[v].id);
  }
  EXPECT_EQ(run.GetControlCRC(AD_NONE, LocomotionData::kFirstVariant), 0xC6D1E64Au);
  // No variant was added for the backward aim, so the request falls back to the clip's own.
  EXPECT_EQ(run.GetControlCRC(AD_BACKWARD, 0), 0xC6D1E64Au);
  EXPECT_EQ(run.GetControlCRC(AD_BACKWARD, LocomotionData::kFirstVariant), 0xC6D1E64Au);
  EXPECT_EQ(run.GetControlCRC(AD_RIGHT, 0), 0xACD82628u);

  // A fixed seed makes the counts below the same on each run.
  MathFunSRandom(40);
  std::map<uint32_t, int> drawn;
  constexpr int kDraws = 40000;
  for (int i = 0; i < kDraws; ++i) ++drawn[run.GetControlCRC(AD_NONE, 0)];
  // The five are the clip's own and four others. Those four share a tenth, 0.025 each, or about
  // 1000 of the 40000 draws; the tolerance allows 200 either way.
  EXPECT_EQ(drawn.size(), 5u);
  EXPECT_NEAR(drawn[0xC6D1E64A] / static_cast<double>(kDraws), 0.9, 0.01);
  for (uint32_t other : {0xCAB056A1u, 0x53B9071Bu, 0x24BE378Du, 0xBADAA22Eu}) {
    EXPECT_NEAR(drawn[other] / static_cast<double>(kDraws), 0.025, 0.005) << std::hex << other;
  }
}

}  // namespace locomotion_bank_test

namespace locomotion_bank_test {

TEST(LocomotionPackageSource, SubstatesGivenByIdAreNamedSoThatTheirCrcIsTheId) {
  // The ids include all bits clear and all bits set, besides ordinary clip ids.
  for (uint32_t id : {0xC6D1E64Au, 0x00000000u, 0xFFFFFFFFu, 0x83705A32u, 0x06412B9Du}) {
    const std::string name = kestrel::tools::NameWithCrc("substate_", id);
    EXPECT_EQ(name.rfind("substate_", 0), 0u) << name;
    EXPECT_EQ(ZQ::CRC32::CalcString(name.c_str()), id) << name;
    // The suffix starts after the nine characters of "substate_". The letters h to o are 0x68 to
    // 0x6F, eight codes that differ only in their lowest three bits.
    for (char c : name.substr(9)) EXPECT_TRUE(c >= 'h' && c <= 'o') << name;
  }
}

class LocomotionPackageLoad : public anim_test::AnimFixture {};

TEST_F(LocomotionPackageLoad, ASubstateWrittenByIdIsFiledUnderThatId) {
  // One substate is written by id and the other by name, so both ways of writing are checked
  // within a single package.
  auto package = LoadGraph("Locomotion", "substate @0xC6D1E64A\nmessage\nsubstate run\nmessage\n");
  ASSERT_TRUE(package);
  // The control is looked up by number alone, so the generated name must hash back to the id that
  // was written.
  EXPECT_TRUE(ORVO::Anim::Pose::TaskFactory::ControlExists(LocomotionBank::kPackage, 0xC6D1E64A));
  EXPECT_TRUE(ORVO::Anim::Pose::TaskFactory::ControlExists(LocomotionBank::kPackage, ZQ::CRC32::CalcString("run")));
}

}  // namespace locomotion_bank_test
