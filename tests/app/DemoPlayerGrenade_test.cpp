// The player's grenade against soldiers in cover, as the game loop runs the demo level
// from an input file (player_grenade_input.txt): the crate's grenadier and his squad
// mate, made when the player starts, see the player; the grenadier takes the cover on
// the crate's north side and throws a grenade at the player's side from it; the player
// hides behind the crate's south side, takes his own grenade in hand (the grenade
// button), looks up and throws it over the crate (the fire button); the soldiers by the
// crate take up the grenade reaction: each one it finds inside the blast runs for the
// edge, and the blast hurts whoever is still inside it and no one outside. Two runs give the same frames; so do two runs of a later
// throw whose blast hurts a soldier (player_grenade_blast_input.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/tactics/CoverPointTactic.h"
#include "ai/nav/IRigInstance.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "anim/Choreographer.h"
#include "core/MathRandom.h"
#include "game/flow/GameLoop.h"
#include "objects/CBulletFactory.h"
#include "objects/EncounterManager.h"
#include "objects/CSoldierObject.h"
#include "objects/CThrownBullet.h"
#include "objects/HotSpotPoint.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "player/Player/TargetablePlayerObject.h"
#include "scene/CollisionGroups.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "tests/support/PoolObjects.h"
#include "ui/CStaticScreen.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsHandles.h"
#include "world/HavokBase.h"
#include "tests/support/FirstFrame.h"

namespace demo_player_grenade_test {
namespace {

// Where the crate's north cover (CrateCoverNorth) stands.
const CVector3 kCoverPosition(10.0f, 11.8f, 0.0f);
// The input presses the fire button at frame 632 and lets it go at frame 640.
constexpr int kFireReleaseFrame = 640;
// Frames from a throw to the next grenade in the hand (half a second).
constexpr int kDrawFrames = 15;

struct SoldierFrame {
  CVector3 position;
  float health = 0.0f;
  bool reactsToGrenade = false;  // his scripted-tactic request is the grenade reaction's
};

struct GrenadeFrame {
  CVector3 playerPosition;
  float playerHealth = 0.0f;
  bool grenadeInHand = false;  // the player holds his grenade
  int grenadesCarried = 0;
  int grenadesInHand = 0;  // the grenade model's clip
  std::vector<SoldierFrame> soldiers;  // the grenadier first
  bool inCoverRig = false;             // the grenadier holds the crate's north cover
  uint32_t corePose = 0;
  uint32_t activity = 0;  // the cover tactic's last activity; 0 when the record is not its
  bool targetsPlayersSide = false;  // his enemy is the player or an Allied soldier
  bool seesPlayer = false;          // a sight line from his eyes to the player is clear
  int soldiersGrenades = 0;  // grenades the soldiers threw, in flight or lying live
  int playersGrenades = 0;   // the player's, likewise
  bool spot = false;         // the player's grenade marks its danger spot
  CVector3 centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  uint32_t encounterCalls = 0;  // the calls pending for the soldiers' voices
};

constexpr const char* kSceneInput = KESTREL_SOURCE_DIR "/tests/app/player_grenade_input.txt";
constexpr const char* kBlastInput = KESTREL_SOURCE_DIR "/tests/app/player_grenade_blast_input.txt";

std::vector<GrenadeFrame> Play(int frames, const char* input = kSceneInput) {
  kestrel::test::FramedInputFile remote(input);
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  std::vector<CSoldierObject*> soldiers;
  for (const char* name : {"CrateGrenadier", "CrateSkirmisher"}) {
    CSoldierObject* soldier = testsupport::CreateLevelSoldier(name);
    EXPECT_NE(soldier, nullptr) << name;
    if (soldier != nullptr) soldiers.push_back(soldier);
  }
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<GrenadeFrame> run;
  for (int frame = 0; frame < frames && soldiers.size() == 2; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    GrenadeFrame now;
    now.playerPosition = player->GetPosition();
    now.playerHealth = player->GetHealth();
    const PlayerWeaponObject* grenade = player->GetGrenadePlayerWeapon();
    now.grenadeInHand = grenade != nullptr && player->GetCurrentPlayerWeapon() == grenade;
    now.grenadesCarried = grenade != nullptr ? grenade->GetClip() + grenade->GetReserve() : 0;
    now.grenadesInHand = grenade != nullptr ? grenade->GetClip() : 0;
    bool dead = false;
    for (CSoldierObject* soldier : soldiers) {
      SoldierFrame s;
      s.health = soldier->GetAgent().GetHealthController().GetHealth();
      if (s.health > 0.0f) s.position = soldier->GetPosition();
      s.reactsToGrenade = soldier->GetAgent().GetRequestWord(0) == SoldierAI::kGrenadeReactionTactic;
      dead = dead || s.health <= 0.0f;
      now.soldiers.push_back(s);
    }
    SoldierAI& agent = soldiers[0]->GetAgent();
    if (!dead) {
      const AI::RuntimeRig::IRigInstance* rig = agent.GetRigController().GetRig();
      if (rig != nullptr) {
        CVector3 at;
        rig->GetPosition(at);
        now.inCoverRig = at.DistanceSquaredXY(kCoverPosition) < 0.01f;
      }
      now.corePose = soldiers[0]->GetChoreographer().GetCorePose();
      now.activity = agent.GetRequestWord(0) == CoverPointTactic::kRegistryKey ? agent.GetRequestWord(1) : 0;
      const TargetableObject* target = agent.Targeting().GetLastComputedTarget();
      now.targetsPlayersSide = target != nullptr && (dynamic_cast<const TargetablePlayerObject*>(target) != nullptr ||
                                                     target->GetTargetTeam() == TargetableObject::kAllied);
      const CVector3 seen = player->GetTargetableObject().GetVisualAimLocation(&agent);
      now.seesPlayer = !Physics::CheckVisionLineToEnvironment(agent.GetVisionPoint(), seen, soldiers[0], nullptr, nullptr,
                                                              CLSN_RAY_SIGHT);
    }
    for (IGameObject* object : testsupport::LiveObjects(CBulletFactory::GetThrownPool())) {
      const CThrownBullet* thrown = static_cast<CBullet*>(object)->AsThrown();
      if (thrown == nullptr) continue;
      if (thrown->GetFiredBy() != player) {
        ++now.soldiersGrenades;
        continue;
      }
      ++now.playersGrenades;
      if (const HotSpotPoint* spot = thrown->GetHotSpot()) {
        now.spot = true;
        now.centre = spot->GetPosition();
        now.radius = spot->GetRadius();
      }
    }
    now.encounterCalls = AI::EncounterManager::m_encounterFlags;
    run.push_back(now);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool SameFrames(const std::vector<GrenadeFrame>& a, const std::vector<GrenadeFrame>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const GrenadeFrame& x = a[i];
    const GrenadeFrame& y = b[i];
    if (std::memcmp(&x.playerPosition, &y.playerPosition, sizeof(CVector3)) != 0 ||
        x.playerHealth != y.playerHealth || x.grenadeInHand != y.grenadeInHand ||
        x.grenadesCarried != y.grenadesCarried || x.grenadesInHand != y.grenadesInHand || x.soldiers.size() != y.soldiers.size() ||
        x.inCoverRig != y.inCoverRig || x.corePose != y.corePose || x.activity != y.activity ||
        x.targetsPlayersSide != y.targetsPlayersSide || x.seesPlayer != y.seesPlayer || x.soldiersGrenades != y.soldiersGrenades ||
        x.playersGrenades != y.playersGrenades || x.spot != y.spot || x.encounterCalls != y.encounterCalls ||
        std::memcmp(&x.centre, &y.centre, sizeof(CVector3)) != 0) {
      return false;
    }
    for (size_t s = 0; s < x.soldiers.size(); ++s) {
      if (std::memcmp(&x.soldiers[s].position, &y.soldiers[s].position, sizeof(CVector3)) != 0 ||
          x.soldiers[s].health != y.soldiers[s].health ||
          x.soldiers[s].reactsToGrenade != y.soldiers[s].reactsToGrenade) {
        return false;
      }
    }
  }
  return true;
}

using testsupport::FirstFrame;

TEST(DemoPlayerGrenade, SeenFromCoverThePlayerHidesAndThrowsHisGrenadeAndTheSoldiersRunTwiceAlike) {
  constexpr int kFrames = 900;
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<GrenadeFrame> run = Play(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  // The grenadier takes the crate's north cover, crouched in its pose, and sees the
  // player from it.
  const int cover = FirstFrame(run, 0, [](const GrenadeFrame& f) { return f.inCoverRig && f.corePose == 801; });
  ASSERT_GE(cover, 0) << "the grenadier never held the cover's pose";
  const int seen = FirstFrame(run, cover, [](const GrenadeFrame& f) { return f.inCoverRig && f.seesPlayer; });
  ASSERT_GE(seen, 0) << "the player was never seen from the cover";
  // From the cover he throws a grenade at the player's side.
  EXPECT_GE(FirstFrame(run, cover,
                       [](const GrenadeFrame& f) {
                         return f.soldiersGrenades > 0 && f.inCoverRig && f.targetsPlayersSide &&
                                f.activity == CoverPointTactic::kActivityThrowing;
                       }),
            0)
      << "no grenade was thrown from the cover";
  // The player hides behind the crate, takes his grenade in hand and throws it from
  // there: one of his three leaves his hand.
  const int hidden = FirstFrame(run, seen, [](const GrenadeFrame& f) { return !f.seesPlayer; });
  ASSERT_GE(hidden, 0) << "the player never hid";
  const int thrown = FirstFrame(run, hidden, [](const GrenadeFrame& f) { return f.playersGrenades > 0; });
  ASSERT_GE(thrown, 0) << "the player's grenade never left his hand";
  EXPECT_EQ(run[static_cast<size_t>(hidden)].grenadesCarried, 3);
  // It leaves when the fire button is let go, not when it is pressed; the next one is
  // in his hand half a second later.
  EXPECT_GE(thrown, kFireReleaseFrame);
  EXPECT_LE(thrown, kFireReleaseFrame + 1);
  EXPECT_TRUE(run[static_cast<size_t>(thrown)].grenadeInHand);
  EXPECT_EQ(run[static_cast<size_t>(thrown)].grenadesCarried, 2);
  EXPECT_EQ(run[static_cast<size_t>(thrown)].grenadesInHand, 0);
  EXPECT_EQ(run[static_cast<size_t>(thrown + kDrawFrames + 1)].grenadesInHand, 1);
  EXPECT_FALSE(run[static_cast<size_t>(thrown)].seesPlayer) << "he threw it in the grenadier's sight";
  // It comes to rest among the soldiers and marks its danger spot. Both take up the
  // grenade reaction before it goes off; where each runs (and whether he turns in time) is the
  // reaction's random draw, so the blast is checked against where each stands: it hurts
  // a soldier still inside its radius and no one outside, and at least one gets out.
  const int marked = FirstFrame(run, thrown, [](const GrenadeFrame& f) { return f.spot; });
  ASSERT_GE(marked, 0) << "the player's grenade never marked its danger spot";
  const int blast = FirstFrame(run, marked, [](const GrenadeFrame& f) { return f.playersGrenades == 0; });
  ASSERT_GT(blast, 0) << "the player's grenade never went off";
  ASSERT_LT(blast + 1, kFrames);
  const GrenadeFrame& spot = run[static_cast<size_t>(marked)];
  const GrenadeFrame& before = run[static_cast<size_t>(blast - 1)];
  const GrenadeFrame& after = run[static_cast<size_t>(blast + 1)];
  int escaped = 0;
  for (size_t s = 0; s < spot.soldiers.size(); ++s) {
    EXPECT_LT(spot.soldiers[s].position.DistanceXY(spot.centre), spot.radius) << "soldier " << s << " stood outside it";
    const int reacts = FirstFrame(run, marked, [s](const GrenadeFrame& f) { return f.soldiers[s].reactsToGrenade; });
    EXPECT_GE(reacts, 0) << "soldier " << s << " never took up the grenade reaction";
    EXPECT_LT(reacts, blast) << "soldier " << s << " reacted only after the blast";
    const bool outside = before.soldiers[s].position.DistanceXY(spot.centre) > spot.radius;
    escaped += outside ? 1 : 0;
    if (outside) {
      EXPECT_EQ(after.soldiers[s].health, spot.soldiers[s].health) << "soldier " << s << " was hurt outside the blast";
    } else {
      EXPECT_LT(after.soldiers[s].health, spot.soldiers[s].health) << "soldier " << s << " stood in the blast unhurt";
    }
  }
  EXPECT_GE(escaped, 1) << "no soldier got out of the blast";
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Play(kFrames), run)) << "the second run differs";
}

// Physics objects made and destroyed outside a level, as another level's would be. A
// handle is never given twice, so the level played next gets handles it never had:
// slots made now (generation 0), more than the level holds, freed first to last or last
// to first, so that the level's handles rise or fall in the order it makes its objects.
void UsePhysicsHandles(bool lastFirst) {
  namespace kit = kestrel::physics;
  constexpr int kFreshSlots = 16384;
  constexpr uint32_t kSlotBits = kit::detail::HandleTable<int>::kSlotBits;
  std::vector<kit::ObjectId> fresh, reused;
  while (static_cast<int>(fresh.size()) < kFreshSlots) {
    const kit::ObjectId box = kit::CreateAabbPhantom({0, 0, 0}, {1, 1, 1}, 0);
    ASSERT_NE(box, 0u);
    ((box >> kSlotBits) == 0 ? fresh : reused).push_back(box);
  }
  if (lastFirst) std::reverse(fresh.begin(), fresh.end());
  for (kit::ObjectId box : fresh) kit::DestroyPhantom(box);
  for (kit::ObjectId box : reused) kit::DestroyPhantom(box);
}

// A blast that hurts soldiers reports them to the encounter calls in the order they
// entered the physics world, whatever handles they were given, so the calls and the
// random numbers they draw come alike in a level played again.
TEST(DemoPlayerGrenade, AGrenadeThatHurtsASoldierPlaysAlikeInALevelPlayedAgain) {
  constexpr int kFrames = 800;
  UsePhysicsHandles(false);
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<GrenadeFrame> first = Play(kFrames, kBlastInput);
  ASSERT_EQ(first.size(), static_cast<size_t>(kFrames));
  const int thrown = FirstFrame(first, 0, [](const GrenadeFrame& f) { return f.playersGrenades > 0; });
  ASSERT_GT(thrown, 0) << "the player's grenade never left his hand";
  const int hurt = FirstFrame(first, thrown, [&](const GrenadeFrame& f) {
    for (size_t s = 0; s < f.soldiers.size(); ++s) {
      if (f.soldiers[s].health < first[static_cast<size_t>(thrown)].soldiers[s].health) return true;
    }
    return false;
  });
  ASSERT_GT(hurt, 0) << "the blast hurt no soldier";
  UsePhysicsHandles(true);
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Play(kFrames, kBlastInput), first)) << "the second run differs";
}

}  // namespace
}  // namespace demo_player_grenade_test
