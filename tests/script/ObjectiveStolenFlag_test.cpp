// Stolen flag as the multiplayer player meets it: the drop zone a taker is sent to,
// the zones filling their groups' slots, a delivery scoring against the limit (equal,
// not at least), the hold draining while nobody holds, the wait for the next flag, and
// a carrier dying with the flag.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "script/objectives/ObjectiveStolenFlag.h"
#include "script/objectives/SingleFlag.h"
#include "scriptobjects/PlacedTriggerFields.h"
#include "tests/script/SingleFlagFixture.h"

namespace objective_stolen_flag_test {
namespace {

using single_flag_test::Avatar;
constexpr uint32_t kGroups[] = {0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007};

testsupport::RecordTrigger ZoneIn(uint32_t group, const char* name) {
  return {"", name, {testsupport::ListField(PlacedTriggerField::kGroups, {group})}};
}

class StolenFlag : public single_flag_test::SingleFlagTest<ObjectiveStolenFlag> {
 protected:
  // The mode with the groups, one zone per group at the positions (records 1 on), and
  // a flag spawn point at the origin.
  void MakeWithZones(const std::vector<CVector3>& zones, std::vector<testsupport::RecordField> fields = {}) {
    std::vector<uint32_t> groups;
    std::vector<testsupport::RecordTrigger> triggers;
    for (size_t i = 0; i < zones.size(); ++i) {
      groups.push_back(kGroups[i]);
      triggers.push_back(ZoneIn(kGroups[i], "Zone"));
    }
    fields.insert(fields.begin(), {testsupport::ListField(ObjectiveStolenFlag::kDropGroupsField, groups),
                                   testsupport::IntField(single_flag::kHoldTimeField, 2),
                                   testsupport::IntField(ObjectiveStolenFlag::kRespawnSecondsField, 3)});
    MakeMode(fields, triggers);
    for (size_t i = 0; i < zones.size(); ++i) mode_->AddDropPosition(&Zone(static_cast<int>(i)), zones[i]);
    mode_->AddFlagPosition(CVector3(0.0f, 0.0f, 0.0f));
  }
  TriggerObject& Zone(int drop) { return (*records_)[static_cast<size_t>(drop) + 1]; }
  // The avatar takes the flag and stands in his drop zone.
  void TakeAndStand(Avatar& avatar) {
    Touch(avatar);
    ASSERT_GE(mode_->GetChosenDrop(), 0);
    mode_->DropZoneEntered(&Zone(mode_->GetChosenDrop()), &avatar);
  }
};

// Drawn often, the choice is every filled slot but the nearest (the first of equally
// near ones); a sole zone is chosen, no zone is none.
TEST_F(StolenFlag, TheTakerIsSentToAZoneOtherThanTheNearest) {
  struct Case {
    const char* what;
    std::vector<CVector3> zones;
    CVector3 taker;
    std::set<int> choices;
  } const cases[] = {
      {"three zones, near the second", {{0, 10, 0}, {1, 0, 0}, {-10, 0, 0}}, {0, 0, 0}, {0, 2}},
      {"two equally near: the first is the nearest", {{5, 0, 0}, {-5, 0, 0}, {0, 20, 0}}, {0, 0, 0}, {1, 2}},
      {"two zones", {{0, 0, 0}, {0, 9, 0}}, {0, 8, 0}, {0}},
      {"a sole zone", {{0, 50, 0}}, {0, 0, 0}, {0}},
      {"no zone", {}, {0, 0, 0}, {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewLevel(-1, true);
    MakeWithZones(c.zones);
    std::set<int> seen;
    for (int draw = 0; draw < 64; ++draw) seen.insert(mode_->ChooseDrop(c.taker));
    EXPECT_EQ(seen, c.choices);
  }
}

// A zone fills the slot of its group; a second zone of a group, a trigger of no group
// and groups past the sixth are left out; the count is of filled slots.
TEST_F(StolenFlag, ZonesFillTheSlotsOfTheirGroups) {
  MakeMode({testsupport::ListField(ObjectiveStolenFlag::kDropGroupsField, {std::begin(kGroups), std::end(kGroups)})},
           {ZoneIn(kGroups[3], "Fourth"), ZoneIn(kGroups[3], "FourthAgain"), ZoneIn(0x9999, "None"),
            ZoneIn(kGroups[6], "Seventh"), ZoneIn(kGroups[0], "First")});
  EXPECT_EQ(mode_->GetDropGroupCount(), ObjectiveStolenFlag::kMaxDrops);
  for (size_t i = 1; i < records_->Count(); ++i) mode_->AddDropPosition(&(*records_)[i], CVector3(float(i), 0, 0));
  EXPECT_EQ(mode_->GetDropCount(), 2);
  EXPECT_TRUE(mode_->IsInDropGroups(&(*records_)[1]));
  EXPECT_FALSE(mode_->IsInDropGroups(&(*records_)[3]));
  EXPECT_FALSE(mode_->IsInDropGroups(&(*records_)[4])) << "the seventh group is not kept";
  // Near the first zone (slot 0), the taker is sent to the fourth's slot.
  EXPECT_EQ(mode_->ChooseDrop(CVector3(5, 0, 0)), 3);
  for (int i = 0; i < 8; ++i) mode_->AddFlagPosition(CVector3(0, 0, 0));
  EXPECT_EQ(mode_->GetFlagPositionCount(), ObjectiveStolenFlag::kMaxFlagPositions);
}

// A delivery scores a point to the carrier's side (or, free for all, to him); the
// round ends when that score equals the limit (the match's, else the placed one's;
// below 1 none), for his side, or free for all for team 1 with him as winner.
TEST_F(StolenFlag, ADeliveryEndsTheRoundWhenTheScoreEqualsTheLimit) {
  struct Case {
    const char* what;
    bool teamGame;
    int32_t matchLimit;
    int32_t placedLimit;
    int32_t pointsBefore;
    bool ends;
  } const cases[] = {
      {"team: 1 of 2 becomes 2", true, 2, 9, 1, true},
      {"team: 0 of 2 becomes 1", true, 2, 9, 0, false},
      {"team: 2 of 2 becomes 3, past the limit", true, 2, 9, 2, false},
      {"team: the placed limit without the match's", true, -1, 1, 0, true},
      {"team: no limit", true, -1, -1, 0, false},
      {"team: a placed limit of 0 is none", true, -1, 0, -1, false},
      {"free for all: 2 of 3 becomes 3", false, 3, 9, 2, true},
      {"free for all: 3 of 3 becomes 4", false, 3, 9, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewLevel(c.matchLimit, c.teamGame);
    MakeWithZones({{0, 10, 0}, {0, -10, 0}},
                  {testsupport::IntField(ObjectiveStolenFlag::kScoreLimitField, c.placedLimit)});
    if (c.teamGame) {
      core_.mpTeamRoundPoints[0] = c.pointsBefore;
    } else {
      core_.mpRoundStats[allied_.GetPlayerIndex()].points = c.pointsBefore;
    }
    TakeAndStand(allied_);
    ASSERT_TRUE(mode_->IsInZone());
    mode_->BeginUpdate(mode_->GetHoldTime() - 1.0f);
    EXPECT_EQ(c.teamGame ? TeamPoints(1) : PlayerPoints(0), c.pointsBefore) << "not before the hold time";
    mode_->BeginUpdate(1.0f);
    EXPECT_EQ(c.teamGame ? TeamPoints(1) : PlayerPoints(0), c.pointsBefore + 1);
    EXPECT_FALSE(allied_.carries);
    EXPECT_FALSE(mode_->IsInZone());
    EXPECT_TRUE(mode_->IsRespawnPending());
    EXPECT_EQ(mode_->GetCarrier(), nullptr);
    EXPECT_EQ(MultiPlayerLevelEnder::IsAddedToSceneGraph(), c.ends);
    if (c.ends) {
      const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance();
      ASSERT_NE(ender, nullptr);
      EXPECT_EQ(ender->GetWinningTeam(), ETEAM_1);
      EXPECT_FLOAT_EQ(ender->GetDelay(), 299.7f);
    }
  }
}

// Leaving the zone stops the hold; the progress drains at half speed and resumes
// from what is left. After a delivery the next flag comes after about twice the
// respawn delay (the wait and the drain both run).
TEST_F(StolenFlag, TheHoldDrainsAndTheNextFlagWaitsAboutTwiceTheDelay) {
  MakeWithZones({{0, 10, 0}, {0, -10, 0}});
  EXPECT_FLOAT_EQ(mode_->GetHoldTime(), 2 * 59.94f);
  EXPECT_FLOAT_EQ(mode_->GetRespawnDelay(), 3 * 59.94f);
  TakeAndStand(allied_);
  TriggerObject& zone = Zone(mode_->GetChosenDrop());
  mode_->BeginUpdate(60.0f);
  mode_->DropZoneLeft(&zone, &allied_);
  EXPECT_FALSE(mode_->IsInZone());
  mode_->BeginUpdate(20.0f);
  EXPECT_FLOAT_EQ(mode_->GetTimer(), 50.0f);
  mode_->BeginUpdate(200.0f);
  EXPECT_FLOAT_EQ(mode_->GetTimer(), 0.0f) << "never below 0";
  mode_->DropZoneEntered(&zone, &allied_);
  mode_->BeginUpdate(60.0f);
  mode_->DropZoneLeft(&zone, &allied_);
  mode_->BeginUpdate(20.0f);
  mode_->DropZoneEntered(&zone, &allied_);
  mode_->BeginUpdate(mode_->GetHoldTime() - 50.0f - 2.0f);
  EXPECT_TRUE(allied_.carries) << "2 ticks short";
  mode_->BeginUpdate(2.0f);
  EXPECT_FALSE(allied_.carries);
  ASSERT_TRUE(mode_->IsRespawnPending());
  float waited = 2.0f;
  while (mode_->IsRespawnPending() && waited < 2000.0f) {
    mode_->BeginUpdate(2.0f);
    waited += 2.0f;
  }
  EXPECT_NEAR(waited, 2 * mode_->GetRespawnDelay(), 4.0f);
}

// Only a carrier in the chosen zone holds; a carrier who dies drops the flag and
// stops the hold, and the next taker gets a zone other than his own nearest.
TEST_F(StolenFlag, OnlyTheCarrierInTheChosenZoneHoldsAndHisDeathDropsTheFlag) {
  MakeWithZones({{0, 10, 0}, {0, -10, 0}, {10, 0, 0}});
  mode_->DropZoneEntered(&Zone(0), &allied_);
  EXPECT_FALSE(mode_->IsInZone()) << "no flag";
  allied_.PlaceAt(CVector3(0, 9, 0));
  Touch(allied_);
  EXPECT_TRUE(allied_.carries);
  EXPECT_NE(mode_->GetChosenDrop(), 0);
  const int other = mode_->GetChosenDrop() == 1 ? 2 : 1;
  mode_->DropZoneEntered(&Zone(other), &allied_);
  EXPECT_FALSE(mode_->IsInZone()) << "not his zone";
  mode_->DropZoneEntered(&Zone(mode_->GetChosenDrop()), &allied_);
  EXPECT_TRUE(mode_->IsInZone());
  EXPECT_EQ(mode_->GetCarrier(), &allied_);

  mode_->PlayerWithFlagDied(&allied_);
  EXPECT_FALSE(allied_.carries);
  EXPECT_FALSE(mode_->IsInZone());
  EXPECT_EQ(mode_->GetCarrier(), nullptr);
  axis_.PlaceAt(CVector3(0, -9, 0));
  Touch(axis_);
  EXPECT_TRUE(axis_.carries);
  EXPECT_NE(mode_->GetChosenDrop(), 1);
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedAliases(),
            (std::vector<uint32_t>{MultiPlayerNarrator::TeamAlias(ObjectiveStolenFlag::kAnnounceTakenTeam, 1),
                                   MultiPlayerNarrator::TeamAlias(ObjectiveStolenFlag::kAnnounceTakenTeam, 2)}));
  EXPECT_EQ(ObjectiveFlagManager::Instance(), mode_.get());
}

// The objective's one flashing marker on every compass: at the new flag, at the
// chosen zone while the flag is carried, below a carrier who died; none once
// delivered.
TEST_F(StolenFlag, OneFlashingMarkerShowsWhereTheFlagIsWanted) {
  MakeWithZones({{0, 10, 0}, {0, -10, 0}});
  const auto marker = [] {
    const std::vector<single_flag_test::Marker> markers = MarkersOf(ObjectiveStolenFlag::kBeadNumber);
    EXPECT_LE(markers.size(), 1u);
    return markers.empty() ? single_flag_test::Marker{} : markers.front();
  };
  mode_->SpawnFlag();
  EXPECT_EQ(marker().position.y, 0.0f);
  EXPECT_TRUE(marker().flashing);
  EXPECT_EQ(marker().team, ObjectiveStolenFlag::kBeadTeam);
  allied_.PlaceAt(CVector3(0, 9, 0));
  Touch(allied_);
  EXPECT_EQ(marker().position.y, -10.0f) << "the southern zone, not the nearest";
  EXPECT_TRUE(marker().flashing);
  allied_.PlaceAt(CVector3(3, 4, 0));
  mode_->PlayerWithFlagDied(&allied_);
  EXPECT_EQ(marker().position.x, 3.0f);
  EXPECT_TRUE(marker().flashing);
  TakeAndStand(axis_);
  mode_->BeginUpdate(mode_->GetHoldTime());
  EXPECT_TRUE(MarkersOf(ObjectiveStolenFlag::kBeadNumber).empty());
}

}  // namespace
}  // namespace objective_stolen_flag_test
