// The level's target list, taking targets out of play, and what the player and fake
// targets answer.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "ai/agent/TargetableFakeObject.h"
#include "player/Player/Player.h"
#include "player/Player/TargetablePlayerObject.h"
#include "tests/ai/TargetFixture.h"

namespace target_list_test {

using target_test::Marker;
using target_test::Targets;

// An index is only a position in the list, not a lasting handle: removing a target moves those
// behind it forward, so c goes from 2 to 1 once b has left.
TEST_F(Targets, TheListKeepsRegistrationOrderAndClosesGapsInOrder) {
  Marker a({0, 0, 0}, TargetableObject::kAxis), b({1, 0, 0}, TargetableObject::kAxis);
  Marker c({2, 0, 0}, TargetableObject::kAllied);
  ASSERT_EQ(TargetableObject::GetTargetCount(), 3);
  EXPECT_EQ(TargetableObject::GetTarget(0), &a);
  EXPECT_EQ(TargetableObject::GetTargetIndex(&c), 2);
  b.DisableTarget();
  EXPECT_EQ(TargetableObject::GetTargetCount(), 2);
  EXPECT_EQ(TargetableObject::GetTarget(0), &a);
  EXPECT_EQ(TargetableObject::GetTarget(1), &c);
  EXPECT_EQ(TargetableObject::GetTargetIndex(&c), 1);
  // Past the end, null and unlisted targets.
  EXPECT_EQ(TargetableObject::GetTarget(2), nullptr);
  // Out-of-range indices at either end give null instead of being clamped to the nearest target.
  EXPECT_EQ(TargetableObject::GetTarget(-1), nullptr);
  EXPECT_EQ(TargetableObject::GetTargetIndex(nullptr), -1);
  EXPECT_EQ(TargetableObject::GetTargetIndex(&b), -1);
  EXPECT_FALSE(b.IsInTargetList());
  // Listing again appends once; a listed target is left as it is.
  b.ResetTarget();
  // The second call must not add b again: the count is 3 afterwards, not 4. Likewise a keeps index
  // 0 instead of moving to the end.
  b.ResetTarget();
  a.ResetTarget();
  EXPECT_EQ(TargetableObject::GetTargetCount(), 3);
  // b does not get its old index 1 back; it goes behind c, which took that position.
  EXPECT_EQ(TargetableObject::GetTargetIndex(&b), 2);
  EXPECT_EQ(TargetableObject::GetTargetIndex(&a), 0);
  // A restart empties the list; the targets made afterwards fill it again.
  TargetableObject::Reset();
  EXPECT_EQ(TargetableObject::GetTargetCount(), 0);
  // The earlier markers are still alive but no longer listed, so the new one gets index 0.
  Marker d({3, 0, 0}, TargetableObject::kAxis);
  EXPECT_EQ(TargetableObject::GetTargetIndex(&d), 0);
}

TEST_F(Targets, TheListRefusesTargetsPastItsCapacityAndFakesAreNeverListed) {
  std::vector<std::unique_ptr<Marker>> markers;
  // The markers are held by pointer so that each stays listed until the test destroys it; a
  // destroyed target leaves the list.
  for (int i = 0; i < TargetableObject::kMaxTargets; ++i) {
    markers.push_back(std::make_unique<Marker>(CVector3(0, 0, 0), TargetableObject::kAxis));
  }
  // The number is written out so that a change of the capacity constant shows up here.
  ASSERT_EQ(TargetableObject::GetTargetCount(), 200);
  // A full list does not stop the target from being made; it is merely left unlisted and has to
  // ask again through ResetTarget.
  Marker extra({0, 0, 0}, TargetableObject::kAxis);
  EXPECT_EQ(TargetableObject::GetTargetCount(), 200);
  EXPECT_FALSE(extra.IsInTargetList());
  // A place freed is taken by the next that asks.
  markers[0].reset();
  // Destroying the first marker shifts the other 199 forward, which leaves index 199 free for the
  // extra one.
  EXPECT_EQ(TargetableObject::GetTargetIndex(markers[1].get()), 0);
  extra.ResetTarget();
  EXPECT_EQ(TargetableObject::GetTargetIndex(&extra), 199);
  markers.clear();
  TargetableFakeObject fake;
  EXPECT_FALSE(fake.IsInTargetList());
  EXPECT_TRUE(fake.IsFake());
  // Only the extra marker is left, so the fake has not been counted.
  EXPECT_EQ(TargetableObject::GetTargetCount(), 1);
}

TEST_F(Targets, ATargetTakenOutOfPlayIsLetGoByEveryHolderAndEveryWeakReference) {
  Marker hunter({0, 0, 0}, TargetableObject::kAxis), other({0, 1, 0}, TargetableObject::kAxis);
  auto prey = std::make_unique<Marker>(CVector3(0, 10, 0), TargetableObject::kAllied);
  Marker bystander({0, 20, 0}, TargetableObject::kAllied);
  // The two holders have different targets, so the test can tell letting go of one target from
  // clearing every targeting system.
  hunter.Targeting().SetCurrentTarget(prey.get(), 90.0f, true);
  other.Targeting().SetCurrentTarget(&bystander, 80.0f, true);
  WeakPtr<TargetableObject, SUBJECT_EVENT_DESTROYED> watcher(prey.get());
  prey->DisableTarget();
  EXPECT_EQ(hunter.Targeting().GetLastComputedTarget(), nullptr);
  EXPECT_FALSE(hunter.Targeting().IsCurrentTargetVisible());
  EXPECT_FALSE(hunter.Targeting().WasCurrentTargetVisible());
  EXPECT_EQ(hunter.Targeting().GetTargetScore(), 0.0f);
  EXPECT_EQ(hunter.Targeting().GetTargetRange(), TargetingSystem::kRangeFar);
  EXPECT_EQ(other.Targeting().GetLastComputedTarget(), &bystander);
  // The weak reference is cleared although the object still exists: taking a target out of play
  // counts as its destruction for those who watch it.
  EXPECT_EQ(watcher.Get(), nullptr);
  EXPECT_EQ(TargetableObject::GetTargetIndex(prey.get()), -1);
  // Destroying a target lets it go the same way.
  hunter.Targeting().SetCurrentTarget(&bystander, 70.0f, true);
  auto doomed = std::make_unique<Marker>(CVector3(0, 5, 0), TargetableObject::kAllied);
  // The roles are now swapped: this holder has the target about to be destroyed, and the hunter
  // has the bystander that must be kept.
  other.Targeting().SetCurrentTarget(doomed.get(), 90.0f, true);
  doomed.reset();
  EXPECT_EQ(other.Targeting().GetLastComputedTarget(), nullptr);
  EXPECT_EQ(hunter.Targeting().GetLastComputedTarget(), &bystander);
}

TEST_F(Targets, ThePlayerScoresInFullWithinPointBlankRangeAndLessWithDistance) {
  Player player;
  TargetablePlayerObject& target = player.GetTargetableObject();
  EXPECT_TRUE(target.IsInTargetList());
  // The observer stands at the origin and the player is moved along y, so his y coordinate is the
  // distance.
  Marker observer({0, 0, 0}, TargetableObject::kAxis);
  struct Case {
    float distance, score;
  };
  // Beyond point-blank range the score is 100 minus the distance, so 5.25 gives 94.75. It drops by
  // a step there, since 5 still gives 100, not 95. At 150 the difference would be -50, and the
  // score is held at 0.
  for (const Case& c : {Case{0.0f, 100.0f}, Case{5.0f, 100.0f}, Case{5.25f, 94.75f}, Case{6.0f, 94.0f},
                        Case{100.0f, 0.0f}, Case{150.0f, 0.0f}}) {
    player.SetPosition(CVector3(0.0f, c.distance, 0.0f));
    EXPECT_FLOAT_EQ(target.EvaluateScore(&observer), c.score) << c.distance;
    EXPECT_FLOAT_EQ(target.EvaluateScoreVersusTanks(&observer), c.score) << c.distance;
  }
  // A distance that is no number counts as infinite.
  player.SetPosition(CVector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
  // Ordered comparisons with NaN are false, so range tests could go either way; infinity fails
  // them predictably and brings the score to 0.
  EXPECT_EQ(target.GetDistance(observer), std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(target.EvaluateScore(&observer), 0.0f);
  EXPECT_EQ(target.GetTargetTeam(), TargetableObject::kAllied);
  // The addresses are compared: the target must hand out the player's own targeting system, not
  // another one.
  EXPECT_EQ(target.GetTargetingSystem(), &player.GetTargetingSystem());
  EXPECT_FALSE(target.IsFake());
  EXPECT_FALSE(target.IsInRig());
  EXPECT_FLOAT_EQ(target.GetHealth(), player.GetHealth());
}

TEST_F(Targets, AStillPlayerIsNotLedAndHisWeaponAimLiesBetweenHisFeetAndHisEye) {
  Player player;
  player.SetPosition(CVector3(3.0f, 4.0f, 0.0f));
  TargetablePlayerObject& target = player.GetTargetableObject();
  EXPECT_FALSE(target.ShouldLeadTarget(nullptr));
  EXPECT_EQ(target.GetAimLeadOffset(), CVector3(0.0f, 0.0f, 0.0f));
  // Without his arms his feet stand in for his chest.
  const CVector3 aim = target.GetWeaponAimLocation(nullptr);
  const CVector3 eye = target.GetVisualAimLocation(nullptr);
  EXPECT_FLOAT_EQ(aim.x, 3.0f);
  EXPECT_FLOAT_EQ(aim.y, 4.0f);
  // The aim is halfway between chest and eye. With the feet at height 0 standing in for the chest,
  // that is half the eye's height; a player placed at another height would need his feet's height
  // in the sum.
  EXPECT_FLOAT_EQ(aim.z, eye.z * 0.5f);
}

TEST_F(Targets, AFakeTargetIsAFullyHealthyPointThatTakesNoBlows) {
  TargetableFakeObject fake;
  // The first point is the one looked at, the second the one weapons aim at; they differ in z here
  // so that a mix-up shows.
  fake.Init({1, 2, 3}, {1, 2, 0}, TargetableObject::kAxis);
  // The observer is about 68.6 away, where a score by distance would be near 31.4. The fake still
  // scores 100.
  Marker observer({50, 50, 0}, TargetableObject::kAllied);
  EXPECT_EQ(fake.GetVisualAimLocation(nullptr), CVector3(1, 2, 3));
  EXPECT_EQ(fake.GetWeaponAimLocation(nullptr), CVector3(1, 2, 0));
  EXPECT_EQ(fake.GetCinematicAimLocation(nullptr), CVector3(1, 2, 3));
  EXPECT_EQ(fake.GetTargetTeam(), TargetableObject::kAxis);
  EXPECT_FLOAT_EQ(fake.GetHealth(), 100.0f);
  EXPECT_FLOAT_EQ(fake.EvaluateScore(&observer), 100.0f);
  EXPECT_FLOAT_EQ(fake.EvaluateThreat(AI::kCloseEnemy), 0.0f);
  // A fake has no targeting system, so code that asks a target for one has to expect null.
  EXPECT_EQ(fake.GetTargetingSystem(), nullptr);
  EXPECT_EQ(fake.GetGroupList().GetCount(), 0u);
  EXPECT_TRUE(fake.CanMelee());
}

}  // namespace target_list_test
