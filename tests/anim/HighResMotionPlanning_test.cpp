// The high-resolution planner and its parts: the solver choice, the motion plan's key
// clips, fitting and steps, the task frames and the hit-reaction weights, and a
// soldier walking planned paths frame by frame through his animation controller, and
// the pose tasks of his plans given back when he plans again.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>

#include "anim/AnimTask.h"
#include "anim/HighResMotionPlanning.h"
#include "anim/LocomotionData.h"
#include "anim/LocomotionHeadings.h"
#include "anim/LocomotionPlayBack.h"
#include "anim/LowResMotionPlanning.h"
#include "anim/MotionPlan.h"
#include "anim/PoolAllocator.h"
#include "anim/ShortRangeMotionPlanning.h"
#include "anim/SoldierAnimationController.h"
#include "anim/SubLocomotionBlendMotionPlanning.h"
#include "tests/anim/LocomotionFixture.h"

namespace high_res_test {

using namespace LOCOMOTION;
constexpr float kPi = 3.14159265f;
constexpr float kDegree = kPi / 180.0f;
constexpr float kFrame = 1.0f / 59.94f;

TEST(LocomotionHitReaction, TheLocomotionPoseFadesOutOverTheFirstFifthAndBackOverTheLast) {
  // The weight falls as 1 - 5q up to 0.2 and rises as 5 (q - 0.8) from 0.8, so 0.1 and 0.9 both
  // give a half. Single-precision rounding can carry it just over 1 at the end.
  const struct {
    float q, weight;
  } cases[] = {{0.0f, 1.0f}, {0.1f, 0.5f}, {0.2f, 0.0f}, {0.5f, 0.0f}, {0.8f, 0.0f}, {0.9f, 0.5000001f}, {1.0f, 1.0000001f}};
  for (const auto& c : cases) EXPECT_NEAR(LocomotionPlayBack::HitReactionWeight(c.q), c.weight, 1e-6f) << c.q;
  // Forward and backward share slot 0, so the slot does not tell the two apart.
  EXPECT_EQ(LocomotionPlayBack::ConvertAimDirectionToSlot(AD_FORWARD_OR_NONE), 0);
  EXPECT_EQ(LocomotionPlayBack::ConvertAimDirectionToSlot(AD_BACKWARD), 0);
  EXPECT_EQ(LocomotionPlayBack::ConvertAimDirectionToSlot(AD_RIGHT), 3);
}

TEST(LocomotionTaskFrame, ALeftPivotSwitchesToTheOutgoingLegAtThePivot) {
  // The arguments are the start distance and the length; for a pivot the length runs up to the
  // corner, which here lies at distance 2.
  AnimTask task(0.0f, 2.0f);
  task.SetFrameType(FRAME_X_LEFT_TURN);
  task.SetXYAxisAngle(kPi / 2.0f);
  PathMatrix frame;
  // At 1.5 the corner is still half a unit ahead, so the frame's origin sits at y = 0.5, along the
  // incoming leg.
  task.GetTaskToPathMatrix(1.5f, frame);
  EXPECT_NEAR(frame.axisA.x, 1.0f, 1e-6f);
  EXPECT_NEAR(frame.origin.y, 0.5f, 1e-6f);
  // At 2.5 the corner is half a unit behind, so the origin is at y = -0.5 and the axes have swung
  // round to the outgoing leg.
  task.GetTaskToPathMatrix(2.5f, frame);
  EXPECT_NEAR(frame.axisA.y, -1.0f, 1e-6f);
  EXPECT_NEAR(frame.axisB.x, 1.0f, 1e-6f);
  EXPECT_NEAR(frame.origin.y, -0.5f, 1e-6f);
  EXPECT_STREQ(ConvertLocomotionTypeToString(LT_MOVE_PHASE_ADJUST), "MovePhaseAdjust");
  EXPECT_STREQ(ConvertLocomotionTypeToString(LT_NONE), "");
}

// Loads a bank with a run, a walk, a pivot and a few entries, exits and steps, then readies a
// controller on the same skeleton. A test that needs another clip has to name it and rebuild the
// bank.
class HighRes : public anim_test::LocomotionFixture {
 protected:
  void SetUp() override {
    LocomotionFixture::SetUp();
    // Name files one of the fixture's clips under the id the bank looks for. All names must be
    // given before Load, which is when the bank reads its clips.
    Name("run", LocomotionBank::kRunCycle);
    Name("walk", LocomotionBank::kWalkCycle);
    Name("pivot", 0xABF8A614);  // run pivot, left
    Name("step", 0x8D843857);   // the walk's entry from high standing
    Name("step", 0x39F964BD);   // the walk's exit into high standing
    Name("step", 0xC8B542BD);   // the run's entry from low standing
    Name("step", 0xA8D9EE46);   // the run's exit into high standing
    Name("step", 0xCD833ECB);   // forward step, high standing
    Bank().Load(m_character.skeleton);
    m_controller.Init(*m_character.skeleton.GetData());
  }
  // The planner runs first and the controller then updates the pose, position and heading. The
  // update also runs on the frame that finishes the plan, so the last movement is not lost.
  bool Frame(MotionPlanning& planner) {
    const bool done = planner.Execute(kFrame, m_controller);
    m_controller.Update(kFrame, m_character.position, m_character.heading, false);
    return done;
  }
  // The limit of 3000 frames, about 50 seconds, stops a plan that does not finish from hanging the
  // test run.
  int Play(MotionPlanning& planner) {
    int frames = 0;
    while (!Frame(planner) && frames < 3000) ++frames;
    return frames;
  }
  // Angles are given in degrees and stored in radians. Setting the orientation is also what marks
  // a heading as given; a waypoint built from a position alone has none.
  static StartWayPoint Start(CVector3 at, float degrees, uint32_t pose) {
    StartWayPoint start(at);
    start.SetOrientationAndCorePose(degrees * kDegree, pose);
    return start;
  }
  static EndWayPoint End(CVector3 at, float degrees, uint32_t pose) {
    EndWayPoint end(at);
    end.SetOrientationAndCorePose(degrees * kDegree, pose);
    return end;
  }
  // The key clips' types in order.
  static std::vector<LOCOMOTION_TYPE> Keys(const MotionPlan& plan) {
    std::vector<LOCOMOTION_TYPE> types;
    for (const MotionSubPlan* sub : plan.Plans()) {
      if (!sub->IsStep()) types.push_back(sub->type);
    }
    return types;
  }

  SoldierAnimationController m_controller{&m_character};
};

TEST_F(HighRes, TheSolverFollowsDetailPosesLengthAndTurn) {
  // The short-range limits are measured in walking steps: 1.4 steps are 0.98 units and 1.5 steps
  // 1.05.
  const float slowStep = Bank().GetStepLength(MS_WALK);  // 0.7
  // The rows sit on either side of each limit. A moving start goes short range at 0.04 but not at
  // 0.05. From standing, 1.4 steps do so with a turn of 30 degrees but not with one of 90, and 1.5
  // steps with 90 degrees do not either.
  const struct {
    const char* name;
    bool full;
    float length;
    bool startGiven;
    uint32_t startPose;
    float startDegrees;
    bool endGiven;
    uint32_t endPose;
    float endDegrees;
    const std::type_info& solver;
  } cases[] = {
      {"reduced detail", false, 10, true, 51, 0, true, 51, 0, typeid(LowResMotionPlanning)},
      {"kneeling at the end", true, 10, false, 0, 0, true, 99, 0, typeid(SubLocomotionBlendMotionPlanning)},
      {"kneeling, no heading", true, 10, false, 0, 0, false, 99, 0, typeid(HighResMotionPlanning)},
      {"moving, 0.04", true, 0.04f, true, 721, 0, false, 0, 0, typeid(ShortRangeMotionPlanning)},
      {"moving, 0.05", true, 0.05f, true, 721, 0, false, 0, 0, typeid(HighResMotionPlanning)},
      {"1.4 steps, 30 degrees", true, 1.4f * slowStep, true, 51, 0, true, 51, 30, typeid(ShortRangeMotionPlanning)},
      {"1.4 steps, 90 degrees", true, 1.4f * slowStep, true, 51, 0, true, 51, 90, typeid(HighResMotionPlanning)},
      {"1.5 steps", true, 1.5f * slowStep, true, 51, 0, true, 51, 90, typeid(HighResMotionPlanning)},
      {"0.04, no headings", true, 0.04f, false, 0, 0, false, 0, 0, typeid(ShortRangeMotionPlanning)},
  };
  for (const auto& c : cases) {
    StartWayPoint start(CVector3(0, 0, 0));
    if (c.startGiven) start.SetOrientationAndCorePose(c.startDegrees * kDegree, c.startPose);
    EndWayPoint end(CVector3(0, c.length, 3));  // the height does not count
    // The pose travels with the heading, so in the row without an end heading the kneeling pose 99
    // is not set at all and the ordinary planner is expected.
    if (c.endGiven) end.SetOrientationAndCorePose(c.endDegrees * kDegree, c.endPose);
    // The caller owns the solver that is returned, so it goes straight into a unique_ptr.
    std::unique_ptr<MotionPlanning> solver(MotionPlanning::ChooseSolver(c.full, start, {}, end));
    ASSERT_NE(solver, nullptr) << c.name;
    // typeid of the dereferenced pointer gives the object's dynamic type, which is what tells the
    // solvers apart.
    EXPECT_EQ(typeid(*solver), c.solver) << c.name;
  }
}

TEST_F(HighRes, AStraightRunFromLowStandingToHighStandingHasAnEntryStepsAndAnExit) {
  PathRepresentation path;
  SpeedRepresentation speeds;
  StartWayPoint start = Start({0, 0, 0}, 0, 21);
  EndWayPoint end = End({0, 12, 0}, 0, 51);
  // The path has to be built before the speeds, which are worked out along it, and both must be
  // ready before the plan chooses its key clips.
  path.Build(start, {}, end);
  speeds.DoInitialProcessing(start, end, path);
  MotionPlan plan;
  plan.DetermineTurnsEntriesAndExits(path, speeds, start, end);
  // At this stage the plan holds key clips only; the steps between them come from
  // DetermineFootSteps, after turns without room have been removed.
  EXPECT_EQ(Keys(plan), (std::vector<LOCOMOTION_TYPE>{LT_ENTRY, LT_EXIT}));
  plan.RemoveUnachieveableTurns(path);
  plan.DetermineFootSteps(speeds, path);
  // Four means the entry, the exit and at least two steps between them.
  ASSERT_GE(plan.Plans().size(), 4u);
  EXPECT_EQ(plan.Plans().front()->type, LT_ENTRY);
  EXPECT_EQ(plan.Plans().back()->type, LT_EXIT);
  // The steps and the scaled lead-in and lead-out fill the path exactly.
  EXPECT_NEAR(plan.Plans().back()->endDistance, 12.0f, 1e-3f);
  for (const MotionSubPlan* sub : plan.Plans()) {
    if (sub->IsStep()) {
      // Neither waypoint was given a speed, and the steps then come out as running ones.
      EXPECT_EQ(sub->gait, MS_RUN);
    }
  }
}

// Poses 722 and 51 decide whether an entry or start clip is needed. The end waypoint has neither
// heading nor pose, so none of the rows expects an exit.
TEST_F(HighRes, KeyClipsFollowTheCornersAndTheGait) {
  const struct {
    const char* name;
    float startDegrees;
    uint32_t startPose;
    float cornerDegrees;  // the turn at the middle node
    std::vector<LOCOMOTION_TYPE> keys;
  } cases[] = {
      {"already running", 0, 722, 0, {}},
      {"30 degree corner", 0, 722, 30, {}},
      {"60 degree corner", 0, 722, 60, {LT_TURN}},
      {"150 degree start", 150, 51, 0, {LT_LINEAR_START}},
  };
  for (const auto& c : cases) {
    StartWayPoint start = Start({0, 0, 0}, c.startDegrees, c.startPose);
    MiddleWayPoint corner(CVector3(0, 10, 0));
    // The second leg is 10 units long and leaves the corner at the given angle, with 0 going
    // straight on along +Y.
    const CVector2 out = UTIL::DirectionOf(c.cornerDegrees * kDegree) * 10.0f;
    EndWayPoint end(CVector3(out.x, 10 + out.y, 0));
    PathRepresentation path;
    SpeedRepresentation speeds;
    path.Build(start, {&corner}, end);
    speeds.DoInitialProcessing(start, end, path);
    MotionPlan plan;
    plan.DetermineTurnsEntriesAndExits(path, speeds, start, end);
    EXPECT_EQ(Keys(plan), c.keys) << c.name;
    if (c.keys == std::vector<LOCOMOTION_TYPE>{LT_LINEAR_START}) {
      // The clip is picked by class, so 150 degrees uses the half turn, while the amount keeps the
      // real angle of 2.618 radians for fitting the clip to the path.
      EXPECT_EQ(plan.Plans()[0]->angle, TA_HALF);
      EXPECT_NEAR(plan.Plans()[0]->amount, 150 * kDegree, 1e-4f);
    }
    if (c.keys == std::vector<LOCOMOTION_TYPE>{LT_TURN}) {
      // A corner of 60 degrees is likewise played with the quarter-turn clip.
      EXPECT_EQ(plan.Plans()[0]->angle, TA_QUARTER);
    }
  }
}

TEST_F(HighRes, OfTwoPivotsTooCloseTheSmallerTurnGoesAndOnATieTheFirst) {
  PathRepresentation path;
  StartWayPoint start(CVector3(0, 0, 0));
  // The two middle nodes are only 0.1 apart.
  MiddleWayPoint a(CVector3(0, 10, 0)), b(CVector3(0, 10.1f, 0));
  EndWayPoint end(CVector3(0, 20, 0));
  path.Build(start, {&a, &b}, end);
  const struct {
    float first, second;
    float kept;
  } cases[] = {{1.0f, 2.0f, 2.0f}, {2.0f, 1.0f, 2.0f}, {1.5f, 1.5f, 1.5f}};
  for (const auto& c : cases) {
    MotionPlan plan;
    auto* first = new MotionSubPlan(1, LT_TURN, MS_RUN, TD_LEFT, TA_QUARTER, c.first, CP_MOVING);
    auto* second = new MotionSubPlan(2, LT_TURN, MS_RUN, TD_LEFT, TA_QUARTER, c.second, CP_MOVING);
    // The first turn needs one unit after its node and the second one unit before its own: two
    // units in a gap of 0.1, so both cannot stay.
    first->lengthAfter = second->lengthBefore = 1.0f;
    plan.Add(first);
    plan.Add(second);
    plan.RemoveUnachieveableTurns(path);
    ASSERT_EQ(plan.Plans().size(), 1u);
    EXPECT_EQ(plan.Plans()[0]->amount, c.kept);
    if (c.first == c.second) {
      // The amounts are equal on a tie, so only the node number shows which turn survived.
      EXPECT_EQ(plan.Plans()[0]->node, 2);
    }
  }
}

TEST_F(HighRes, AStretchTooShortForAnyStepStillGetsOneAndThreeStepsMakeACycleAndAPhaseAdjust) {
  // The stretch is a seventh of the 0.7 walking step.
  SpeedBucketList buckets{{0.1f, MS_WALK, 0}};
  MotionPlan plan;
  SubPlanList out;
  plan.SolveBuckets(0.1f, buckets, nullptr, nullptr, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0]->stepLength, 0.1f, 1e-4f);  // scaled to the stretch
  // SolveBuckets hands its sub-plans to the caller. These are not added to the plan, so they are
  // freed here.
  for (MotionSubPlan* sub : out) delete sub;

  // 2.1 units of walk are three steps of 0.7, with the walk's phase-adjust clip.
  Name("walk", 0x5887E4B1);
  // Load does nothing while the bank is already loaded, so the newly named clip is only picked up
  // after a shutdown.
  LocomotionBank::Shutdown();
  Bank().Load(m_character.skeleton);
  // The list still holds pointers deleted above and must be emptied before it is filled again.
  out.clear();
  buckets = {{2.1f, MS_WALK, 0}};
  plan.SolveBuckets(2.1f, buckets, nullptr, nullptr, out);
  ASSERT_EQ(out.size(), 3u);
  for (MotionSubPlan* sub : out) plan.Add(sub);
  // The distances and then the feet are filled in before any tasks are generated. The feet
  // alternate from the first step on.
  plan.FillInStartAndEndPathDistances();
  plan.AssignLeftAndRightFootToPlans();
  EXPECT_TRUE(plan.Plans()[0]->foot);
  EXPECT_FALSE(plan.Plans()[1]->foot);
  EXPECT_TRUE(plan.Plans()[2]->foot);
  TaskList tasks;
  m_choreographer.StartUse();
  plan.GenerateAnimTaskList(tasks);
  m_choreographer.StopUse();
  // The first two steps pair up into one walk cycle of 2 * 0.7 = 1.4 units, and the third, left
  // without a partner, takes the phase-adjust clip.
  ASSERT_EQ(tasks.Tasks().size(), 2u);
  EXPECT_EQ(tasks.Tasks()[0]->GetClip()->GetMotionType(), LT_MOVE);
  EXPECT_NEAR(tasks.Tasks()[0]->GetLength(), 1.4f, 1e-3f);
  EXPECT_EQ(tasks.Tasks()[1]->GetClip()->GetMotionType(), LT_MOVE_PHASE_ADJUST);
}

// A bank without the gait's phase-adjust clip has nothing to play an unpaired step
// with: the stretch takes an even number of steps, whichever even count fits it better.
TEST_F(HighRes, WithoutAPhaseAdjustClipAStretchIsFilledWithWholeCycles) {
  // 2.3 units are 3.3 steps: four need shrinking to 0.82 of their length, two would need
  // stretching to 1.64. 4.6 units are 6.6 steps, and six stretched by 1.10 fit better than eight
  // shrunk to 0.82.
  const struct {
    float span;
    size_t steps;  // 0.7 long unscaled
  } cases[] = {{2.3f, 4u}, {4.6f, 6u}, {1.4f, 2u}};
  for (const auto& c : cases) {
    SpeedBucketList buckets{{c.span, MS_WALK, 0}};
    MotionPlan plan;
    SubPlanList out;
    plan.SolveBuckets(c.span, buckets, nullptr, nullptr, out);
    EXPECT_EQ(out.size(), c.steps) << c.span;
    float filled = 0.0f;
    for (MotionSubPlan* sub : out) {
      filled += sub->stepLength;
      plan.Add(sub);
    }
    // Whatever the count, the steps are scaled so that together they cover the span.
    EXPECT_NEAR(filled, c.span, 1e-3f) << c.span;
    plan.FillInStartAndEndPathDistances();
    plan.AssignLeftAndRightFootToPlans();
    TaskList tasks;
    plan.GenerateAnimTaskList(tasks);
    EXPECT_EQ(tasks.Tasks().size(), c.steps / 2) << c.span;  // every step in a cycle
  }
}

// The bank lists the run's further not-aiming variants, which this package lacks: a
// draw of one of them (one in ten) plays the run's own clip.
TEST_F(HighRes, ADrawnVariantThePackageLacksPlaysTheClipsOwn) {
  const LocomotionData* run = Bank().SearchForwardMotionData(MS_RUN);
  ASSERT_NE(run, nullptr);
  // With only one variant there would be nothing to draw, and the loop below would prove nothing.
  ASSERT_GT(run->GetVariants().size(), 1u);
  // At one chance in ten per draw, a hundred draws miss the lacking variants only about three
  // times in 100,000.
  for (int draw = 0; draw < 100; ++draw) {
    LocomotionPlayBack playback(*run);
    EXPECT_TRUE(playback.IsPlayable()) << draw;
  }
}

// A task whose stretch runs on over a plan that got no task widens its frame to it: a
// straight clip's length, a pivot turn's lead-out.
TEST(LocomotionTaskFrame, AStretchLongerThanPlannedWidensTheFrameToIt) {
  AnimTask straight(1.0f, 1.4f);
  // The planned end is 1.0 + 1.4 = 2.4. Half the round-off allowance beyond it leaves the length
  // alone, while an end at 3.1 widens it to 2.1.
  straight.SetEndDistance(2.4f + 0.5f * AnimTask::kStretchRoundOff);
  EXPECT_FLOAT_EQ(straight.GetLength(), 1.4f);
  straight.SetEndDistance(3.1f);
  EXPECT_FLOAT_EQ(straight.GetLength(), 2.1f);
  AnimTask pivot(0.0f, 0.5f);
  pivot.SetFrameType(FRAME_X_RIGHT_TURN);
  pivot.SetXAxisLegLength(0.3f);
  // The corner stays at 0.5, so the added distance goes into the outgoing leg: 1.5 - 0.5 = 1.0 in
  // place of 0.3.
  pivot.SetEndDistance(1.5f);
  EXPECT_FLOAT_EQ(pivot.GetLength(), 0.5f);
  EXPECT_FLOAT_EQ(pivot.GetXAxisLegLength(), 1.0f);
}

TEST_F(HighRes, ASoldierWalksAnLShapedRouteToItsEndTwiceAlike) {
  std::vector<CVector3> tracks[2];
  // Both rounds begin from the same position and heading with a fresh planner, but share the
  // character, controller and bank.
  for (auto& track : tracks) {
    m_character.position = CVector3(0, 0, 0);
    m_character.heading = 0.0f;
    StartWayPoint start = Start({0, 0, 0}, 0, 51);
    start.SetSpeed(1.4f);
    MiddleWayPoint corner(CVector3(0, 8, 0));
    // The end heading of 90 degrees is a left turn, facing along the second leg towards -X.
    EndWayPoint end = End({-6, 8, 0}, 90, 51);
    HighResMotionPlanning planner;
    planner.Init(nullptr, start, {&corner}, end, m_controller);
    EXPECT_GE(planner.GetTaskList().Tasks().size(), 3u);
    int frames = 0;
    while (!Frame(planner) && frames < 3000) {
      track.push_back(m_character.position);
      ++frames;
    }
    EXPECT_LT(frames, 3000);
    EXPECT_NEAR(m_character.position.x, -6.0f, 0.05f);
    EXPECT_NEAR(m_character.position.y, 8.0f, 0.05f);
    EXPECT_NEAR(planner.GetPathDistance(), planner.GetPath().GetTotalLength(), 0.05f);
  }
  // The tracks hold the position of every frame before the finishing one, so state left in the
  // controller by the first walk could show up here as a difference.
  EXPECT_EQ(tracks[0], tracks[1]);
}

TEST_F(HighRes, WithoutAnEndHeadingTheNextSolverStartsFromWhereThisOneEnded) {
  StartWayPoint start(CVector3(0, 0, 0));
  EndWayPoint end(CVector3(0, 9, 0));
  HighResMotionPlanning planner;
  planner.Init(nullptr, start, {}, end, m_controller);
  EXPECT_EQ(Keys(planner.GetPlan()), std::vector<LOCOMOTION_TYPE>{});  // already running: no entry, no exit
  Play(planner);
  float heading = 0.0f;
  uint32_t pose = 0;
  // The variables start with values other than the expected ones, so the checks fail if GetInfo
  // leaves them untouched.
  AIM_DIRECTION aim = AD_FORWARD;
  ASSERT_TRUE(m_controller.GetLocomotionPersistantInfo().IsInfoValid());
  m_controller.GetLocomotionPersistantInfo().GetInfo(heading, pose, aim);
  EXPECT_EQ(pose, kMovingCorePose);
  EXPECT_EQ(aim, AD_NONE);
  EXPECT_NEAR(m_character.position.y, 9.0f, 0.05f);
}

TEST_F(HighRes, AStartFromAPoseOfNoClassFadesInFromTheFrozenPose) {
  HighResMotionPlanning planner;
  planner.Init(nullptr, Start({0, 0, 0}, 0, 99), {}, End({0, 9, 0}, 0, 51), m_controller);
  EXPECT_TRUE(planner.HasStartBlend());
  // Ten frames are about 0.17 seconds and twenty about 0.33, so the fade must end somewhere
  // between the two checks.
  for (int frame = 0; frame < 10; ++frame) Frame(planner);
  EXPECT_TRUE(planner.HasStartBlend());
  for (int frame = 0; frame < 10; ++frame) Frame(planner);
  EXPECT_FALSE(planner.HasStartBlend());
}

// A soldier who is given a new path again and again, part-way along the old one or at
// its end, holds only the tasks of the plan he walks: every replaced plan's clip tasks
// go back to their pool.
TEST_F(HighRes, PlanningAgainGivesTheReplacedPlansTasksBackToTheirPool) {
  const ORVO::Character::PoolAllocator* pool = ORVO::Character::PoolAllocator::Find("Pool (PlaybackTask)");
  ASSERT_NE(pool, nullptr);
  const uint32_t before = pool->GetUsed();
  MiddleWayPoint corner(CVector3(0, 8, 0));
  const EndWayPoint end = End({-6, 8, 0}, 90, 51);
  // The planner lives only inside this call, so its tasks have to go back to the pool when it is
  // destroyed, even if the walk was cut short.
  auto walkOnce = [&](int frames) {
    m_character.position = CVector3(0, 0, 0);
    m_character.heading = 0.0f;
    StartWayPoint start = Start({0, 0, 0}, 0, 51);
    start.SetSpeed(1.4f);
    HighResMotionPlanning planner;
    planner.Init(nullptr, start, {&corner}, end, m_controller);
    // Checked while the plan is alive: it shows that this pool really supplies the tasks, without
    // which the final comparison would mean little.
    EXPECT_GT(pool->GetUsed(), before);
    for (int frame = 0; frame < frames && !Frame(planner); ++frame) {
    }
  };
  // The counts cover a plan dropped before its first frame, just after it, part-way along the
  // route and at its end.
  const int frameCounts[] = {0, 1, 40, 3000};
  // The controller may keep something after a walk, so the baseline is taken after a finished one,
  // and another finished walk comes before the last count. A single task lost per plan would leave
  // the pool 51 higher.
  walkOnce(3000);
  const uint32_t held = pool->GetUsed();
  for (int round = 0; round < 50; ++round) walkOnce(frameCounts[round % 4]);
  walkOnce(3000);
  EXPECT_EQ(pool->GetUsed(), held);
}

}  // namespace high_res_test
