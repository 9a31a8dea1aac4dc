// Squad position, formations and the standard behaviour on the fixture's 40 x 40 floor:
// the grid's cells and their rounding, formation 0 handed to five members, the lock
// test with flag 0x20 (two of five lock, one of three does not), the waits between
// moves, the commands' formations, strides along the path to an objective reached and
// held, a stand-off in front of an enemy squad, and the pathing-grunt and platformer
// objectives.

#include <gtest/gtest.h>

#include <cmath>

#include "ai/squads/SimpleSquadBehaviors.h"
#include "ai/squads/SquadBhv.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "tests/ai/SquadFixture.h"

namespace {

using navtest::Member;

class SquadFormations : public navtest::SquadFixture {
 protected:
  static SquadBhv& Standard(const char* squad) { return static_cast<SquadBhv&>(*Squad(squad)->GetBehavior()); }
  static CVector3 MicroObjective(const Member& member) {
    CVector3 objective;
    member.agent.GetSquadMemberController()->GetMicroObjective(objective);
    return objective;
  }
  // Every member walks onto its micro objective at once.
  void MembersArrive() {
    for (const auto& member : m_members) member->node.Place(MicroObjective(*member));
  }
};

TEST_F(SquadFormations, PositionsRoundToCellsHalfAwayFromZeroWithinTheGrid) {
  SquadPosition anchor;
  anchor.m_position = CVector3(20, 20, 0);
  anchor.m_cellSize = 10.0f;  // spacing 4
  struct Case {
    CVector3 point;
    int i, j;
  } cases[] = {{{22.0f, 20, 0}, 1, 0},      {{21.96f, 20, 0}, 0, 0}, {{18.0f, 20, 0}, -1, 0},
               {{20, 20 + 28.0f, 0}, 0, 2}, {{20, 20, 0}, 0, 0},      {{20, 12.0f, 0}, 0, -2}};
  for (const Case& c : cases) {
    int i = 9, j = 9;
    anchor.Position2Cell(c.point, i, j);
    EXPECT_EQ(i, c.i) << c.point.x << "," << c.point.y;
    EXPECT_EQ(j, c.j) << c.point.x << "," << c.point.y;
  }
  // Turned a quarter to the left, the grid's forward axis points along -x.
  anchor.m_heading = 1.5707964f;
  const CVector3 ahead = anchor.Cell2Position(0, 2);
  EXPECT_NEAR(ahead.x, 12.0f, 1e-4f);
  EXPECT_NEAR(ahead.y, 20.0f, 1e-4f);
}

TEST_F(SquadFormations, FiveMembersTakeTheFirstFiveCellsOfFormationZero) {
  LoadSquads({"Alpha 5 5 0 0"});
  for (int i = 0; i < 5; ++i) AddMember("Alpha", {20.0f + i * 0.5f, 20, 0});
  GpsManager::Instance().Update(1.0f);
  const SquadBhv& behavior = Standard("Alpha");
  EXPECT_TRUE(behavior.IsFormationPlaced());
  EXPECT_EQ(behavior.GetCurrentPosition(), CVector3(20, 20, 0));
  const int cells[5][2] = {{0, 2}, {-1, 1}, {1, 1}, {-2, 0}, {2, 0}};
  for (int m = 0; m < 5; ++m) {
    const CVector3 wanted = behavior.GetAnchor().Cell2Position(cells[m][0], cells[m][1]);
    EXPECT_EQ(MicroObjective(*m_members[static_cast<size_t>(m)]), wanted) << m;
  }
}

TEST_F(SquadFormations, AFormationForThirtyPlacesNoMoreThanTheTwentyFiveCells) {
  SquadPosition anchor;
  anchor.m_position = CVector3(20, 20, 0);
  anchor.m_cellSize = 10.0f;
  SquadPosition::FormationPattern pattern;
  anchor.ComputeFormation(3, 30, pattern);
  EXPECT_EQ(pattern.slotCount, 25);
  // Each slot sits in its own cell, and the grid names it.
  for (int s = 0; s < pattern.slotCount; ++s) {
    const SquadPosition::FormationPattern::Slot& slot = pattern.slots[s];
    EXPECT_EQ(pattern.grid[slot.i + 2][slot.j + 2], &slot);
  }
}

TEST_F(SquadFormations, WithFlag0x20TwoOfFiveLockTheSquadAndOneOfThreeDoesNot) {
  struct Case {
    int members, there;
    bool locked;
  } cases[] = {{5, 2, true}, {3, 1, false}, {5, 1, false}, {3, 2, true}};
  for (const Case& c : cases) {
    SetUp();
    LoadSquads({"Alpha 5 5 0 0 first=P1"}, {"P1 35 35 0 0 squad=Alpha fast=1"});
    for (int i = 0; i < c.members; ++i) AddMember("Alpha", {20, 20, 0});
    GpsManager::Instance().Update(1.0f);
    for (int i = 0; i < c.members; ++i) {
      Member& member = *m_members[static_cast<size_t>(i)];
      member.node.Place(i < c.there ? MicroObjective(member) : CVector3(1, 1, 0));
    }
    EXPECT_EQ(Standard("Alpha").IsSquadLocked(), c.locked) << c.there << " of " << c.members;
    TearDown();
  }
  SetUp();
}

TEST_F(SquadFormations, WithoutTheFlagsAMemberNotThereStopsTheLockTest) {
  LoadSquads({"Alpha 5 5 0 0"});
  for (int i = 0; i < 3; ++i) AddMember("Alpha", {20, 20, 0});
  GpsManager::Instance().Update(1.0f);
  // New places for all three; the second member stands far from his.
  const CVector3 places[3] = {{21, 21, 0}, {22, 22, 0}, {23, 23, 0}};
  for (int m = 0; m < 3; ++m) m_members[static_cast<size_t>(m)]->agent.GetSquadMemberController()->SetNextMicroObjective(places[m]);
  const CVector3 lastBefore = MicroObjective(*m_members[2]);
  m_members[1]->node.Place(CVector3(1, 1, 0));
  EXPECT_FALSE(Standard("Alpha").IsSquadLocked());
  EXPECT_EQ(MicroObjective(*m_members[0]), places[0]);
  EXPECT_EQ(MicroObjective(*m_members[1]), places[1]);
  EXPECT_EQ(MicroObjective(*m_members[2]), lastBefore);  // not reached by the test
}

TEST_F(SquadFormations, CommandsChooseTheirFormations) {
  const struct {
    uint32_t command;
    int formation;
  } cases[] = {{0, -1}, {1, 0}, {6, 5}, {7, -1}, {8, 6}, {9, 0}, {10, 0}, {11, -1}};
  for (const auto& c : cases) EXPECT_EQ(SquadBhv::FormationOfCommand(c.command), c.formation) << c.command;
}

TEST_F(SquadFormations, TheSquadStridesToItsObjectiveWaitingFiveSecondsBetweenStridesAndHoldsIt) {
  LoadSquads({"Alpha 5 5 0 0 first=P1"}, {"P1 36 20 0 90 squad=Alpha VolumeShape=int:0 VolumeRadius=float:2"});
  for (int i = 0; i < 3; ++i) AddMember("Alpha", {4, 20, 0});
  const SquadBhv& behavior = Standard("Alpha");
  std::vector<int32_t> states;
  int frames = 0;
  int firstStride = -1, secondStride = -1;
  for (; frames < 3000; ++frames) {
    const int32_t before = behavior.GetMoveState();
    const CVector3 anchor = behavior.GetCurrentPosition();
    GpsManager::Instance().Update(1.0f);
    if (behavior.GetMoveState() != before || !(behavior.GetCurrentPosition() == anchor)) {
      states.push_back(behavior.GetMoveState());
      if (behavior.GetMoveState() == SquadPosition::kStriding && firstStride < 0) {
        firstStride = frames;
      } else if (behavior.GetMoveState() == SquadPosition::kStriding && secondStride < 0) {
        secondStride = frames;
      }
    }
    MembersArrive();
    if (Squad("Alpha")->GetObjectiveController().GetCurrentPoint()->GetStateIndex() == 4) break;
  }
  ASSERT_LT(frames, 3000);
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states.front(), SquadPosition::kPlaced);
  EXPECT_EQ(states[1], SquadPosition::kStriding);  // 8 units along the path
  EXPECT_EQ(states.back(), SquadPosition::kReachingObjective);
  // The second stride waits five seconds of frames at 0.01668335 s each.
  EXPECT_EQ(secondStride - firstStride, static_cast<int>(std::ceil(5.0f / 0.01668335f)));
  EXPECT_NEAR(behavior.GetCurrentPosition().x, 36.0f, 1e-3f);
  // Facing the point's forward look point: heading 90 degrees faces -x.
  EXPECT_NEAR(behavior.GetThreatDirection(), 1.5707964f, 1e-4f);
  // On the objective the anchor holds.
  for (int f = 0; f < 400; ++f) {
    GpsManager::Instance().Update(1.0f);
    MembersArrive();
  }
  EXPECT_EQ(behavior.GetMoveState(), SquadPosition::kAtObjective);
  EXPECT_NEAR(behavior.GetCurrentPosition().x, 36.0f, 1e-3f);
}

TEST_F(SquadFormations, ANearbyEnemySquadDrawsTheSquadToAStandOffFacingIt) {
  MathFunSRandom(7);
  LoadSquads({"Alpha 5 5 0 0 first=P1", "Bravo 5 5 0 0"}, {"P1 36 36 0 0 squad=Alpha break=100 engage=20"});
  AddMember("Alpha", {8, 8, 0}, 1);
  AddMember("Bravo", {30, 30, 0}, 2);
  GpsManager::Instance().Update(1.0f);
  MembersArrive();
  GpsManager::Instance().Update(1.0f);
  const SquadBhv& behavior = Standard("Alpha");
  EXPECT_EQ(behavior.GetAnchor().SearchCurrentThreat(*Squad("Alpha"), CVector3(36, 36, 0)), Squad("Bravo"));
  ASSERT_EQ(behavior.GetMoveState(), SquadPosition::kEngaging);
  EXPECT_TRUE(behavior.IsEngaging());
  const CVector3 anchor = behavior.GetCurrentPosition();
  EXPECT_NEAR(behavior.GetThreatDirection(), MathFunAtan2F(30.0f - anchor.x, 30.0f - anchor.y), 1e-4f);
  // No breaking distance (a point without one): no threat.
  EXPECT_EQ(behavior.GetAnchor().SearchCurrentThreat(*Squad("Bravo"), CVector3(8, 8, 0)), nullptr);
}

TEST_F(SquadFormations, APathingGruntKeepsItsLayoutAroundTheObjectiveAndAPlatformerSendsAllToIt) {
  LoadSquads({"Grunts 5 5 0 0 first=G behaviour=pathing-grunt", "Jumpers 5 5 0 0 first=J behaviour=platformer"},
             {"G 10 10 0 0 squad=Grunts", "J 30 30 0 0 squad=Jumpers"});
  const CVector3 homes[3] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};
  for (const CVector3& home : homes) AddMember("Grunts", home);
  for (int i = 0; i < 2; ++i) AddMember("Jumpers", {5.0f + i, 5, 0});
  GpsManager::Instance().Update(1.0f);
  const CVector3 expected[3] = {{8, 10, 0}, {10, 10, 0}, {12, 10, 0}};
  for (int m = 0; m < 3; ++m) EXPECT_EQ(MicroObjective(*m_members[static_cast<size_t>(m)]), expected[m]) << m;
  EXPECT_EQ(MicroObjective(*m_members[3]), CVector3(30, 30, 0));
  EXPECT_EQ(MicroObjective(*m_members[4]), CVector3(30, 30, 0));
  EXPECT_EQ(Squad("Grunts")->GetCurrentPosition(), CVector3(0, 0, 0));
}

}  // namespace
