// The match's shared helpers: friendly-fire damage shared out by the match setting,
// and the team and player colour tables that a HUD definition fills (indices outside
// them ignored), and the ground found below a dropped item.

#include <gtest/gtest.h>

#include <cstring>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace {

// Adds nothing to the interface, so both parties in the damage test answer with its defaults.
class Avatar : public IAvatarContext {};

TEST(MPUtilities, FriendlyFireIsSharedOutByTheMatchSetting) {
  // The settings are global and `core` lives on this test's stack, so the old pointer must be
  // attached again before the test returns.
  SCoreGameSettings* const saved = g_GameSettings.GetCoreSettings();
  SCoreGameSettings core;
  std::memset(static_cast<void*>(&core), 0, sizeof core);
  g_GameSettings.AttachCoreSettings(&core);
  // Each row splits the same 30 points: mode 1 halves them into 15 and 15, mode 2 turns all of
  // them on the attacker, mode 3 drops them.
  const struct {
    int mode;
    float victim, attacker;
  } cases[] = {{0, 30.0f, 0.0f}, {1, 15.0f, 15.0f}, {2, 0.0f, 30.0f}, {3, 0.0f, 0.0f}};
  Avatar victim, attacker;
  for (const auto& c : cases) {
    // The shift binds tighter than the OR, so the mode is moved into its bit field first and the
    // multiplayer flag is added beside it.
    core.mpGameFlags = static_cast<uint8_t>(SCoreGameSettings::kMultiplayer | c.mode << SCoreGameSettings::kFriendlyFireShift);
    // No row expects -1, so an output the helper leaves unwritten fails the comparison.
    float victimDamage = -1.0f, attackerDamage = -1.0f;
    MPUtilities::ProcessFriendlyFire(30.0f, &victim, &attacker, victimDamage, attackerDamage);
    EXPECT_EQ(victimDamage, c.victim) << c.mode;
    EXPECT_EQ(attackerDamage, c.attacker) << c.mode;
  }
  g_GameSettings.AttachCoreSettings(saved);
}

TEST(MPUtilities, ColoursOutsideTheirTablesAreIgnored) {
  // The colour tables are static and outlive this test, so their contents are copied here and
  // written back at the end.
  CColor savedTeams[MPUtilities::kTeamColors], savedPlayers[MPUtilities::kPlayerColors];
  for (int i = 0; i < MPUtilities::kTeamColors; ++i) savedTeams[i] = MPUtilities::GetTeamColor(i);
  for (int i = 0; i < MPUtilities::kPlayerColors; ++i) savedPlayers[i] = MPUtilities::GetPlayerColor(i);
  MPUtilities::InitClass();
  // A cleared entry packs to 0, alpha included, which tells it apart from the opaque black
  // returned for a bad index.
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetTeamColor(1)), 0u);
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetPlayerColor(0)), 0u);
  MPUtilities::SetTeamColor(2, CColor{200, 100, 50, 128});
  MPUtilities::SetPlayerColor(3, CColor{1, 2, 3, 4});
  MPUtilities::SetTeamColor(3, CColor{9, 9, 9, 9});
  MPUtilities::SetTeamColor(-1, CColor{9, 9, 9, 9});
  MPUtilities::SetPlayerColor(4, CColor{9, 9, 9, 9});
  // Red lands in the top byte and alpha in the lowest: 200, 100, 50, 128 become C8, 64, 32, 80.
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetTeamColor(2)), 0xC8643280u);
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetPlayerColor(3)), 0x01020304u);
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetTeamColor(3)), 0x000000FFu);  // black
  EXPECT_EQ(MPUtilities::PackColor(MPUtilities::GetPlayerColor(-2)), 0x000000FFu);
  for (int i = 0; i < MPUtilities::kTeamColors; ++i) MPUtilities::SetTeamColor(i, savedTeams[i]);
  for (int i = 0; i < MPUtilities::kPlayerColors; ++i) MPUtilities::SetPlayerColor(i, savedPlayers[i]);
}

// A floor 1 unit below is found; a floor higher than the ray's start, or one farther
// below than its reach, is not, and the start point is kept.
TEST(MPUtilities, TheGroundBelowIsFoundWithinTheRaysReach) {
  namespace kit = kestrel::physics;
  // The point passed in has z 0, yet a miss gives 0.2: the ray starts 0.2 above the point, so a
  // floor at 0.5 lies over its start.
  const struct {
    float floorTop;
    float expectedZ;
  } cases[] = {{-1.0f, -1.0f}, {0.5f, 0.2f}, {-25.0f, 0.2f}};
  for (const auto& c : cases) {
    // A new world for each case keeps the previous floor from being hit.
    ASSERT_TRUE(CreateHavokWorld());
    const kit::ShapeId shape = kit::CreateBoxShape({10, 10, 0.05f}, 0.0f);
    kit::RigidBodyCinfo cinfo;
    cinfo.shape = shape;
    // The box reaches 0.05 above its centre, so a top at -1 needs the centre at -1.05.
    cinfo.position = {0, 0, c.floorTop - 0.05f};
    cinfo.motionType = kit::MOTION_FIXED;
    cinfo.collisionFilterInfo = CLSN_ID_WORLD;
    kit::AddEntity(Physics::g_phkWorld, kit::CreateRigidBody(cinfo));
    kit::RemoveShapeReference(shape);
    CMatrix ground;
    MPUtilities::RayCastToGround(CVector3(1, 2, 0), ground);
    ReleaseHavokWorld();
    EXPECT_NEAR(ground.GetPos().z, c.expectedZ, 1e-4f) << c.floorTop;
    EXPECT_EQ(ground.GetPos().x, 1.0f);
    EXPECT_EQ(ground.GetPos().y, 2.0f);
    EXPECT_EQ(ground.GetRight(), CVector3(1, 0, 0)) << "unrotated";
  }
}

TEST(MPUtilities, EachPlayersSplitLayoutFollowsThePlayerCountAndTheVerticalSplit) {
  // Only with two players does the vertical flag change the expected layout: 1 and 2 become 3 and
  // 4.
  const struct {
    int players;
    bool vertical;
    int layouts[4];
  } cases[] = {
      {1, false, {0}},           {1, true, {0}},
      {2, false, {1, 2}},        {2, true, {3, 4}},
      {3, false, {5, 6, 7}},     {3, true, {5, 6, 7}},
      {4, false, {8, 9, 10, 11}},
  };
  for (const auto& c : cases) {
    // Stopping at the player count keeps the zeros that pad the shorter rows out of the
    // comparison.
    for (int index = 0; index < c.players; ++index) {
      EXPECT_EQ(MPUtilities::SplitLayoutOfPlayer(index, c.players, c.vertical), c.layouts[index])
          << c.players << " players, vertical " << c.vertical << ", player " << index;
    }
  }
}

}  // namespace
