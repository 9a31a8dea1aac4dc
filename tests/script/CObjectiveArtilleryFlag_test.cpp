// Artillery flag as the multiplayer player meets it: the drop lists, the four
// drop-zone slots, the shared hold timer (its drain and its resumption by either
// side), a taking inside one's own zone, a carrier dying with the flag and the round
// end for the holding side.

#include <gtest/gtest.h>

#include <vector>

#include "script/objectives/CObjectiveArtilleryFlag.h"
#include "script/objectives/SingleFlag.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "tests/script/SingleFlagFixture.h"

namespace objective_artillery_flag_test {
namespace {

using single_flag_test::Avatar;
constexpr uint32_t kAlliedDrops = 0x3001, kAlliedDrops2 = 0x3002, kAxisDrops = 0x3003;

class ArtilleryFlag : public single_flag_test::SingleFlagTest<CObjectiveArtilleryFlag> {
 protected:
  void MakeArtillery(float holdSeconds = 2.0f) {
    MakeMode({testsupport::ListField(CObjectiveArtilleryFlag::kDropGroupFields[0], {kAlliedDrops, kAlliedDrops2}),
              testsupport::ListField(CObjectiveArtilleryFlag::kDropGroupFields[1], {kAxisDrops}),
              testsupport::FloatField(single_flag::kHoldTimeField, holdSeconds)});
  }
};

// The first two entries of each side's list are its groups; a list of one has no
// second, a missing list none; a trigger belongs to the side of its group.
TEST_F(ArtilleryFlag, EachSidesDropListNamesItsGroups) {
  const uint32_t none = CObjectiveArtilleryFlag::kNoGroup;
  MakeMode({testsupport::ListField(CObjectiveArtilleryFlag::kDropGroupFields[0], {kAlliedDrops, kAlliedDrops2, 0x77})},
           {{"", "AlliedZone", {testsupport::ListField(PlacedTriggerField::kGroups, {kAlliedDrops2})}},
            {"", "Elsewhere", {testsupport::ListField(PlacedTriggerField::kGroups, {0x77})}}});
  EXPECT_EQ(mode_->GetDropGroup(1, 0), kAlliedDrops);
  EXPECT_EQ(mode_->GetDropGroup(1, 1), kAlliedDrops2);
  EXPECT_EQ(mode_->GetDropGroup(2, 0), none) << "no Axis list";
  EXPECT_EQ(mode_->GetDropGroup(2, 1), none);
  EXPECT_EQ(mode_->GetDropGroup(3, 0), none);
  EXPECT_EQ(mode_->TeamOfDropZone(&(*records_)[1]), 1);
  EXPECT_EQ(mode_->TeamOfDropZone(&(*records_)[2]), 0) << "the third entry is not a group";
  EXPECT_EQ(mode_->TeamOfDropZone(nullptr), 0);

  NewLevel(-1, true);
  MakeArtillery();
  EXPECT_EQ(mode_->GetDropGroup(2, 0), kAxisDrops);
  EXPECT_EQ(mode_->GetDropGroup(2, 1), none) << "a list of one";
  for (int i = 0; i < 12; ++i) {
    mode_->AddAlliedDropsPosition(CVector3(0, 0, 0));
    mode_->AddFlagPosition(CVector3(0, 0, 0));
  }
  EXPECT_EQ(mode_->GetDropPositionCount(1), CObjectiveArtilleryFlag::kMaxPositions);
  EXPECT_EQ(mode_->GetDropPositionCount(2), 0);
  EXPECT_EQ(mode_->GetFlagPositionCount(), CObjectiveArtilleryFlag::kMaxPositions);
}

// Four slots: an avatar already present is not added again, a fifth finds none, a
// removal frees a slot, and a dying avatar leaves his slot on the next frame.
TEST_F(ArtilleryFlag, FourAvatarsAtMostStandInTheDropZones) {
  MakeArtillery();
  Avatar others[3] = {{1, 3}, {2, 4}, {2, 5}};
  mode_->SetPlayerInDropZone(&allied_, true);
  mode_->SetPlayerInDropZone(&allied_, true);
  for (Avatar& other : others) mode_->SetPlayerInDropZone(&other, true);
  mode_->SetPlayerInDropZone(&axis_, true);
  EXPECT_TRUE(mode_->IsPlayerInDropZone(&others[2]));
  EXPECT_FALSE(mode_->IsPlayerInDropZone(&axis_)) << "a fifth is not recorded";
  mode_->SetPlayerInDropZone(&others[0], false);
  EXPECT_FALSE(mode_->IsPlayerInDropZone(&others[0]));
  mode_->SetPlayerInDropZone(&axis_, true);
  EXPECT_TRUE(mode_->IsPlayerInDropZone(&axis_));
  allied_.dying = true;
  mode_->BeginUpdate(1.0f);
  EXPECT_FALSE(mode_->IsPlayerInDropZone(&allied_));
  EXPECT_FALSE(mode_->IsPlayerInDropZone(nullptr));
}

// A carrier leaving the zone stops the hold; the progress drains at half speed, never
// below 0, and a carrier of either side resumes from what is left; the hold reaching
// the hold time ends the round for the holding side.
TEST_F(ArtilleryFlag, TheSharedHoldDrainsAndResumesAndWinsTheRound) {
  MakeArtillery();
  EXPECT_FLOAT_EQ(mode_->GetHoldTime(), 2.0f * 59.94f);
  Touch(allied_);
  EXPECT_EQ(mode_->GetCarrierTeam(), 1);
  mode_->BaseEntered(2, &allied_);
  EXPECT_FALSE(mode_->IsHolding()) << "the other side's zone";
  mode_->BaseEntered(1, &allied_);
  EXPECT_TRUE(mode_->IsHolding());
  EXPECT_EQ(mode_->GetCarrierInZone(), &allied_);
  mode_->BeginUpdate(80.0f);
  mode_->BaseLeft(1, &allied_);
  EXPECT_FALSE(mode_->IsHolding());
  EXPECT_EQ(mode_->GetCarrierInZone(), nullptr);
  mode_->BeginUpdate(40.0f);
  EXPECT_FLOAT_EQ(mode_->GetHoldTimer(), 60.0f);

  mode_->PlayerWithFlagDied(&allied_);
  EXPECT_FALSE(allied_.carries);
  EXPECT_EQ(mode_->GetCarrierTeam(), 0);
  Touch(axis_);
  mode_->BaseEntered(2, &axis_);
  ASSERT_TRUE(mode_->IsHolding());
  mode_->BeginUpdate(mode_->GetHoldTime() - 60.0f - 1.0f);
  EXPECT_FALSE(MultiPlayerLevelEnder::IsAddedToSceneGraph()) << "1 tick short";
  mode_->BeginUpdate(1.0f);
  ASSERT_TRUE(MultiPlayerLevelEnder::IsAddedToSceneGraph());
  EXPECT_EQ(MultiPlayerLevelEnder::GetInstance()->GetWinningTeam(), ETEAM_2);
  EXPECT_FLOAT_EQ(MultiPlayerLevelEnder::GetInstance()->GetDelay(), 299.7f);
  EXPECT_FALSE(mode_->IsHolding());

  NewLevel(-1, true);
  MakeArtillery();
  mode_->BeginUpdate(500.0f);
  EXPECT_FLOAT_EQ(mode_->GetHoldTimer(), 0.0f) << "never below 0";
}

// Taking the flag while standing in one's own zone starts the hold at once; standing in
// it does not count for a player of the other side.
TEST_F(ArtilleryFlag, TakingTheFlagInOnesOwnZoneHoldsAtOnce) {
  MakeArtillery();
  mode_->BaseEntered(1, &axis_);
  EXPECT_FALSE(mode_->IsPlayerInDropZone(&axis_));
  mode_->BaseEntered(1, &allied_);
  EXPECT_TRUE(mode_->IsPlayerInDropZone(&allied_));
  EXPECT_FALSE(mode_->IsHolding());
  Touch(allied_);
  EXPECT_TRUE(mode_->IsHolding());
  EXPECT_EQ(mode_->GetCarrierInZone(), &allied_);
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedAliases(),
            (std::vector<uint32_t>{MultiPlayerNarrator::TeamAlias(CObjectiveArtilleryFlag::kAnnounceFlagTaken, 1),
                                   MultiPlayerNarrator::TeamAlias(CObjectiveArtilleryFlag::kAnnounceHoldStarted, 1)}));
  EXPECT_EQ(ObjectiveFlagManager::Instance(), mode_.get());
}

// Taking the flag marks the taker's side's drop zones on every compass, one marker
// each in that side's colour; the carrier's death takes them off.
TEST_F(ArtilleryFlag, TheCarriersDropZonesAreMarkedWhileHeCarries) {
  MakeArtillery();
  mode_->AddAlliedDropsPosition(CVector3(0, -2, 0));
  mode_->AddAlliedDropsPosition(CVector3(5, -2, 0));
  mode_->AddAxisDropsPosition(CVector3(0, 12, 0));
  Touch(allied_);
  ASSERT_EQ(single_flag_test::g_markers.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const std::vector<single_flag_test::Marker> markers = MarkersOf(CObjectiveArtilleryFlag::BeadNumber(i));
    ASSERT_EQ(markers.size(), 1u) << i;
    EXPECT_EQ(markers.front().team, 1);
    EXPECT_EQ(markers.front().position.x, i == 0 ? 0.0f : 5.0f);
  }
  mode_->PlayerWithFlagDied(&allied_);
  EXPECT_TRUE(single_flag_test::g_markers.empty());
  Touch(axis_);
  ASSERT_EQ(single_flag_test::g_markers.size(), 1u);
  EXPECT_EQ(single_flag_test::g_markers.front().team, 2);
  EXPECT_EQ(single_flag_test::g_markers.front().position.y, 12.0f);
}

}  // namespace
}  // namespace objective_artillery_flag_test
