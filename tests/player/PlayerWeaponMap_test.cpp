// The map item's position marker: where it lies on the sheet for a map coordinate
// (the sheet's corners, a negative coordinate, a coordinate of 0, a sheet with an edge
// of no length) and how it turns with the direction the player faces; a held map
// shows the one class-wide marker where the player stands, any other equipped weapon
// hides it, a model put away leaves it alone, and the destruction of a model lets it
// go until the map is held again.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "objects/CStaticObject.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "tests/objects/AnimObjectSupport.h"
#include "tests/player/PlayerWeaponLevel.h"

namespace player_weapon_map_test {

constexpr float kLift = 0.03f;
constexpr float kScale = 0.01f;

// The sheet lying flat: S0 at the origin, map x along +x to S1, map y along -y to S2,
// so the marker stands above it (+z) and its front axis points down into it.
PlayerWeaponObject::MapSheet FlatSheet() {
  PlayerWeaponObject::MapSheet sheet;
  sheet.corner0 = CVector3(0.0f, 0.0f, 0.0f);
  sheet.corner1 = CVector3(1.0f, 0.0f, 0.0f);
  sheet.corner2 = CVector3(0.0f, -1.0f, 0.0f);
  return sheet;
}

void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

TEST(PlayerWeaponMapMarker, AMapCoordinatePlacesTheMarkerAlongTheSheetsEdgesOffTheSheet) {
  const CVector3 south(0.0f, -1.0f, 0.0f);  // no turn
  struct Case {
    const char* name;
    CVector3 coord;
    CVector3 position;
  };
  for (const Case& c : {Case{"corner S0", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, kLift}},
                        Case{"corner S1", {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, kLift}},
                        Case{"corner S2", {0.0f, 1.0f, 0.0f}, {0.0f, -1.0f, kLift}},
                        Case{"far corner", {1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, kLift}},
                        Case{"inside", {0.25f, 0.75f, 5.0f}, {0.25f, -0.75f, kLift}},
                        Case{"negative y: beyond S0, away from S2", {0.25f, -0.5f, 0.0f}, {0.25f, 0.5f, kLift}},
                        Case{"negative x", {-0.5f, 0.5f, 0.0f}, {-0.5f, -0.5f, kLift}}}) {
    const CMatrix marker = PlayerWeaponObject::PlaceMapMarker(FlatSheet(), c.coord, south);
    ExpectNear(marker.GetPos(), c.position, 1e-6f, c.name);
    // The axes follow the sheet whatever the coordinate: right along S0 to S1, up along
    // S0 to S2, front into the sheet, each 0.01 long.
    ExpectNear(marker.GetRight(), CVector3(kScale, 0.0f, 0.0f), 1e-7f, c.name);
    ExpectNear(marker.GetUp(), CVector3(0.0f, -kScale, 0.0f), 1e-7f, c.name);
    ExpectNear(marker.GetFront(), CVector3(0.0f, 0.0f, -kScale), 1e-7f, c.name);
  }
}

// The turn: the angle from the map's south, negative towards the west, turned back
// about the marker's front axis. Facing south leaves the axes, north turns them half
// round, east and west a quarter each way; a zero direction counts as a quarter turn
// (its angle is that of a direction across the south).
TEST(PlayerWeaponMapMarker, TheMarkerTurnsByTheSignedAngleOfTheDirectionFromSouth) {
  const float h = std::sqrt(0.5f);
  const CVector3 right0(1.0f, 0.0f, 0.0f);
  const CVector3 up0(0.0f, -1.0f, 0.0f);
  struct Case {
    const char* name;
    CVector3 direction;
    float turn;  // radians the axes turn by: right = cos right0 - sin up0
  };
  const float pi = 3.14159265f;
  for (const Case& c : {Case{"south", {0.0f, -1.0f, 0.0f}, 0.0f}, Case{"north", {0.0f, 1.0f, 0.0f}, -pi},
                        Case{"east", {1.0f, 0.0f, 0.0f}, -pi / 2.0f}, Case{"west", {-1.0f, 0.0f, 0.0f}, pi / 2.0f},
                        Case{"south-west", {-h, -h, 0.0f}, pi / 4.0f}, Case{"south-east", {h, -h, 0.0f}, -pi / 4.0f},
                        Case{"north-west", {-h, h, 0.0f}, 3.0f * pi / 4.0f},
                        Case{"a rounding step over unit length", {0.0f, -1.0000001f, 0.0f}, 0.0f},
                        Case{"zero", {0.0f, 0.0f, 0.0f}, -pi / 2.0f}}) {
    const CMatrix marker = PlayerWeaponObject::PlaceMapMarker(FlatSheet(), CVector3(0.5f, 0.5f, 0.0f), c.direction);
    const float s = std::sin(c.turn);
    const float co = std::cos(c.turn);
    ExpectNear(marker.GetRight() * (1.0f / kScale), right0 * co - up0 * s, 2e-3f, c.name);
    ExpectNear(marker.GetUp() * (1.0f / kScale), right0 * s + up0 * co, 2e-3f, c.name);
    ExpectNear(marker.GetFront() * (1.0f / kScale), CVector3(0.0f, 0.0f, -1.0f), 1e-6f, c.name);
    ExpectNear(marker.GetPos(), CVector3(0.5f, -0.5f, kLift), 1e-6f, c.name);
  }
}

// A sheet whose corners S0 and S1 coincide has no x edge and no face: the marker gets
// no right or front axis and no lift, and lies along the other edge.
TEST(PlayerWeaponMapMarker, ASheetEdgeOfNoLengthGivesNoAxisAlongItAndNoLift) {
  PlayerWeaponObject::MapSheet sheet = FlatSheet();
  sheet.corner1 = sheet.corner0;
  const CMatrix marker =
      PlayerWeaponObject::PlaceMapMarker(sheet, CVector3(0.5f, 0.25f, 0.0f), CVector3(0.0f, -1.0f, 0.0f));
  ExpectNear(marker.GetPos(), CVector3(0.0f, -0.25f, 0.0f), 1e-6f, "position");
  ExpectNear(marker.GetRight(), CVector3(0.0f, 0.0f, 0.0f), 0.0f, "right");
  ExpectNear(marker.GetFront(), CVector3(0.0f, 0.0f, 0.0f), 0.0f, "front");
  ExpectNear(marker.GetUp(), CVector3(0.0f, -kScale, 0.0f), 1e-7f, "up");
}

// A map whose skeleton has the three sheet corners (ids given in the source), a
// rifle, and the marker's static-object type.
const char* const kSheetJoints =
    "joint character_root -1 0 0 0\n"
    "joint @0xB3AB5C05 0 -0.2 0.7 1.0\n"
    "joint @0x844ABB96 0 0.2 0.7 1.0\n"
    "joint @0xD05F7605 0 -0.2 0.4 1.0\n";

std::string Records(bool markerType, const char* joints = kSheetJoints) {
  std::string records = "resource MapBones SkeletonFile\nfield data 9 " +
                        anim_test::Hex(anim_test::SkeletonImage(joints)) +
                        "\nresource PlayerMap PlayerWeaponType\nfield Skeleton 2 crc:MapBones\n"
                        "resource Rifle PlayerWeaponType\nfield ClipSize 1 i:5\nfield AmmoCapacity 1 i:40\n";
  if (markerType) records += "resource @0x3901F604 StaticObjectType\n";
  return records;
}

class PlayerMap : public playertest::PlayerWeaponLevel {
 protected:
  // The map given as every weapon reset gives it, and the rifle in hand.
  void Hold(const std::string& records) {
    Load(records);
    player_->Inventory().SetInitialMap(PlayerInventory::kMapDefinition);
    map_ = player_->GetMapPlayerWeapon();
    ASSERT_NE(map_, nullptr);
    rifle_ = player_->Inventory().Add(Id("Rifle"), 10);
    ASSERT_NE(rifle_, nullptr);
    player_->Inventory().EquipInitial(*rifle_);
  }
  // The player takes the model in hand (and puts the other away).
  void TakeInHand(PlayerWeaponObject* model) {
    for (PlayerWeaponObject* each : {map_, rifle_}) each->SetEquipped(each == model);
    player_->Inventory().SetCurrent(model);
  }
  // A frame of the model's own updates.
  static void Frame(PlayerWeaponObject* model) {
    model->BeginUpdate(1.0f);
    model->PostUpdate(1.0f);
  }

  PlayerWeaponObject* map_ = nullptr;
  PlayerWeaponObject* rifle_ = nullptr;
};

TEST_F(PlayerMap, AHeldMapShowsTheMarkerOnItsSheetWhereThePlayerStands) {
  Hold(Records(true));
  // Nothing makes the marker before the map is in hand.
  Frame(map_);
  Frame(rifle_);
  EXPECT_EQ(PlayerWeaponObject::GetMapMarker(), nullptr);

  TakeInHand(map_);
  CMatrix place(true);
  place.SetPos(CVector3(0.1f, 0.05f, 0.0f));
  player_->SetTMLocalToWorld(place);
  Frame(map_);
  CStaticObject* marker = PlayerWeaponObject::GetMapMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_TRUE(marker->IsDrawEnabled());
  // The sheet is the model's attach points in the world.
  const CMatrix& model = map_->GetTMLocalToWorld();
  const CVector3 s0 = model.TransformPoint(CVector3(-0.2f, 0.7f, 1.0f));
  const CVector3 s1 = model.TransformPoint(CVector3(0.2f, 0.7f, 1.0f));
  const CVector3 s2 = model.TransformPoint(CVector3(-0.2f, 0.4f, 1.0f));
  PlayerWeaponObject::MapSheet sheet;
  ASSERT_TRUE(map_->GetMapSheet(sheet));
  ExpectNear(sheet.corner0, s0, 1e-5f, "S0");
  ExpectNear(sheet.corner1, s1, 1e-5f, "S1");
  ExpectNear(sheet.corner2, s2, 1e-5f, "S2");
  // The overhead map gives the player's own position: 0.1 along S0 to S1, 0.05 along S0
  // to S2, 0.03 off the sheet on its upper side.
  CVector3 along = s1 - s0;
  along.SetLength(1.0f);
  CVector3 down = s2 - s0;
  down.SetLength(1.0f);
  const CVector3 expected = s0 + along * 0.1f + down * 0.05f + along.Cross(down * -1.0f) * kLift;
  const CMatrix& placed = marker->GetTMLocalToWorld();
  ExpectNear(placed.GetPos(), expected, 1e-5f, "position");
  // He faces north, half round from the map's south: the marker's right axis runs from
  // S1 back towards S0.
  ExpectNear(placed.GetRight() * (1.0f / kScale), along * -1.0f, 2e-3f, "right");

  // The same marker follows him (the map in his hand moves with him).
  place.SetPos(CVector3(0.3f, 0.2f, 0.0f));
  player_->SetTMLocalToWorld(place);
  Frame(map_);
  EXPECT_EQ(PlayerWeaponObject::GetMapMarker(), marker);
  const CVector3 moved = map_->GetTMLocalToWorld().TransformPoint(CVector3(-0.2f, 0.7f, 1.0f));
  ExpectNear(moved - s0, CVector3(0.2f, 0.15f, 0.0f), 1e-5f, "the sheet moved");
  ExpectNear(marker->GetTMLocalToWorld().GetPos(),
             moved + along * 0.3f + down * 0.2f + along.Cross(down * -1.0f) * kLift, 1e-5f, "moved");
}

TEST_F(PlayerMap, AnotherEquippedWeaponHidesTheMarkerAndAModelPutAwayLeavesItAlone) {
  Hold(Records(true));
  TakeInHand(map_);
  Frame(map_);
  CStaticObject* marker = PlayerWeaponObject::GetMapMarker();
  ASSERT_NE(marker, nullptr);
  ASSERT_TRUE(marker->IsDrawEnabled());
  TakeInHand(rifle_);
  // The map, put away, changes nothing.
  const CMatrix before = marker->GetTMLocalToWorld();
  Frame(map_);
  EXPECT_TRUE(marker->IsDrawEnabled());
  EXPECT_EQ(marker->GetTMLocalToWorld().GetPos(), before.GetPos());
  // The rifle in hand hides it.
  Frame(rifle_);
  EXPECT_FALSE(marker->IsDrawEnabled());
  // Put away too, the rifle leaves it hidden even when something shows it.
  rifle_->SetEquipped(false);
  marker->StaticObjectSetDrawEnabled(true);
  Frame(rifle_);
  EXPECT_TRUE(marker->IsDrawEnabled());
  // The map in hand again shows it.
  TakeInHand(map_);
  marker->StaticObjectSetDrawEnabled(false);
  Frame(map_);
  EXPECT_TRUE(marker->IsDrawEnabled());
}

TEST_F(PlayerMap, TheDestructionOfAnyModelLetsTheMarkerGoUntilTheMapIsHeldAgain) {
  Hold(Records(true));
  TakeInHand(map_);
  Frame(map_);
  CStaticObject* marker = PlayerWeaponObject::GetMapMarker();
  ASSERT_NE(marker, nullptr);
  WeakPtr<CStaticObject, 8> destroyed(marker);  // told only of the destruction itself
  {
    PlayerWeaponObject other(Id("Rifle"), 0, 0.0f);
    other.InitProperties(Id("Rifle"));
  }
  EXPECT_EQ(PlayerWeaponObject::GetMapMarker(), nullptr);
  CDestructorQueue::Reset();
  EXPECT_EQ(destroyed.Get(), nullptr);
  // The next frame with the map in hand makes a new one.
  Frame(map_);
  ASSERT_NE(PlayerWeaponObject::GetMapMarker(), nullptr);
  EXPECT_TRUE(PlayerWeaponObject::GetMapMarker()->IsDrawEnabled());
  // The player's own models going (a weapon reset) let it go as well.
  player_->Inventory().DestroyAll();
  EXPECT_EQ(PlayerWeaponObject::GetMapMarker(), nullptr);
}

// A level without the marker's type makes none (nothing shown or placed); a map whose
// skeleton lacks a sheet corner hides the marker it has.
TEST_F(PlayerMap, WithoutTheMarkersTypeOrTheSheetsCornersNothingIsShown) {
  Hold(Records(false));
  TakeInHand(map_);
  Frame(map_);
  EXPECT_EQ(PlayerWeaponObject::GetMapMarker(), nullptr);
}

TEST_F(PlayerMap, AMapWithoutItsSheetCornersHidesTheMarker) {
  Hold(Records(true,
               "joint character_root -1 0 0 0\njoint @0xB3AB5C05 0 -0.2 0.7 1.0\njoint @0x844ABB96 0 0.2 0.7 1.0\n"));
  TakeInHand(map_);
  Frame(map_);
  CStaticObject* marker = PlayerWeaponObject::GetMapMarker();
  ASSERT_NE(marker, nullptr);
  EXPECT_FALSE(marker->IsDrawEnabled());
  PlayerWeaponObject::MapSheet sheet;
  EXPECT_FALSE(map_->GetMapSheet(sheet));
}

}  // namespace player_weapon_map_test
