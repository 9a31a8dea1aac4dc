// Bullets striking a multiplayer avatar's body: where they land and what each area
// costs, the helmet knocked off a head, the hit and kill statistics of enemy players
// with their throttle, the one-shot kill, and the bullets that pass through.

#include <gtest/gtest.h>

#include <list>
#include <vector>

#include "StaticObjectFixture.h"
#include "scene/DamageEvent.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/EventReceivers.h"
#include "game/GameplayStatManager.h"
#include "game/Services.h"
#include "objects/BulletFlight.h"
#include "objects/BulletProperties.h"
#include "objects/CAvatarBody.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CThrownObject.h"
#include "player/Player/Player.h"
#include "player/PlayerMP/PlayerMP.h"
#include "scene/CCollision.h"
#include "scene/IAvatarContext.h"
#include "tests/objects/FixedBox.h"
#include "tests/support/CollisionBlock.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

// This file's names stay its own when test files are compiled together.
namespace avatar_hits_test {

namespace {

constexpr int kStatHits = 1;
constexpr int kStatKills = 2;

// The avatar a body stands for: it takes the damage its events carry.
class Avatar : public SceneNode, public IAvatarContext, public IEventReceiver {
 public:
  void Destroy() override {}
  SceneNode* GetAvatarNode() override { return this; }
  float GetHealth() const override { return health; }
  int GetTeamEnum() const override { return team; }
  IEventReceiver* GetEventReceiver() override { return this; }
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.GetUID() != DamageEvent::kUID) return false;
    const auto& damage = static_cast<DamageEvent&>(event);
    amounts.push_back(damage.GetAmount());
    locations.push_back(damage.GetHitLocation());
    health -= damage.GetAmount();
    return true;
  }
  float health = 100.0f;
  int team = 1;
  std::vector<float> amounts;
  std::vector<int32_t> locations;
};

// A body standing at the origin facing +y (x right, z up), its joints placed in its
// frame, with head, chest, left knee and right elbow boxes.
class Body : public CAvatarBody {
 public:
  Body() {
    struct Joint {
      const char* name;
      CVector3 position;
    };
    for (const Joint& joint : {Joint{"character_root", {0, 0, 0}}, Joint{"JO_pelvis", {0, 0, 1}},
                               Joint{"JO_thoracic", {0, 0, 1.3f}}, Joint{"JO_head", {0, 0, 1.7f}},
                               Joint{"JO_knee_L", {0.2f, 0, 0.5f}}, Joint{"JO_elbow_R", {-0.4f, 0, 1.3f}},
                               Joint{"JO_helmet", {0, 0, 1.85f}}}) {
      CMatrix matrix(true);
      matrix.SetPos(joint.position);
      GetSkeleton()->AddJoint(joint.name, matrix);
    }
  }
  // The upper partition's task (held here, so a later task cannot take its place in
  // memory): a new request gives a new task.
  ORVO::Anim::Pose::TaskPointer UpperTask() {
    const auto* context = GetChoreographer().GetContext(&m_partitionUpper);
    return context != nullptr ? context->task : ORVO::Anim::Pose::TaskPointer();
  }
};

// A projectile with its own damage and attenuation, counting the times it is let through.
class TestBullet : public CProjectileBullet {
 public:
  float GetDamage() const override { return damage; }
  float CalculateAttenuation(SceneNode*) override { return attenuation; }
  void Penetrate(const CCollision&) override { ++penetrations; }
  float damage = 10.0f;
  float attenuation = 0.0f;
  int penetrations = 0;
};

// Multipliers of the tests: head x2, arms x0.5, legs and pelvis x0.25, other x1.5.
bool Tuning(kestrel::game::PlayerTuning* tuning) {
  *tuning = kestrel::game::PlayerTuning{};
  tuning->avatarHeadMultiplier = 2.0f;
  tuning->avatarArmMultiplier = 0.5f;
  tuning->avatarLegMultiplier = 0.25f;
  tuning->avatarOtherMultiplier = 1.5f;
  return true;
}

float g_now = 0.0f;
float Now() { return g_now; }

// Shots at the body along -y (from its front) at the height of each box.
const CVector3 kHead(0, 3, 1.7f), kChest(0, 3, 1.3f), kKnee(0.2f, 3, 0.5f), kElbow(-0.4f, 3, 1.3f);

class AvatarHits : public objects_test::StaticObjectLevel {
 protected:
  void SetUp() override {
    StaticObjectLevel::SetUp();
    LoadLevel("mesh crate crate.msh\nobject Helmet mesh=crate\n");
    Physics::Character::CollisionDefinition::InitClass();
    m_savedTuning = kestrel::game::g_services.playerTuning;
    kestrel::game::g_services.playerTuning = &Tuning;
    g_now = 0.0f;
    CScene::SetGameTimeSource(&Now);
    m_core.mpGameFlags |= SCoreGameSettings::kMultiplayer;
    m_core.mpPlayers[0].team = 1;  // the enemy: Axis
    m_core.mpPlayers[1].team = 0;  // the team mate: Allied
    enemy.SetPlayerIndex(0);
    mate.SetPlayerIndex(1);
    body.Init();
    body.BindLocationCollision(m_block.Data());
    body.m_pAvatarContext = &avatar;
    body.Respawn();
    body.m_helmetType = static_cast<int32_t>(ZQ::CRC32::CalcString("Helmet"));
  }
  void TearDown() override {
    CScene::SetGameTimeSource(nullptr);
    kestrel::game::g_services.playerTuning = m_savedTuning;
    EndLevel();
    Physics::Character::CollisionDefinition::ShutdownClass();
    StaticObjectLevel::TearDown();
  }

  // A bullet fired by the shooter whose last step ran from `from` one unit along the
  // direction (-y: towards the body's front).
  TestBullet& Shoot(SceneNode* shooter, const CVector3& from, float damage = 10.0f, float attenuation = 0.0f,
                    const CVector3& step = CVector3(0, -1, 0)) {
    bullets.emplace_back();
    TestBullet& bullet = bullets.back();
    bullet.damage = damage;
    bullet.attenuation = attenuation;
    bullet.SetFiredBy(shooter);
    bullet.ResetPosition(from);
    bullet.SetPosition(from + step);
    bullet.SetVelocity(step * 10.0f);
    CCollision collision;
    collision.m_first = &body;
    body.HandleBulletCollision(bullet, collision);
    return bullet;
  }

  // A fixed box in the physics world with the collision filter info.
  static kestrel::physics::ObjectId AddBox(const CVector3& position, const CVector3& half, uint32_t filterInfo) {
    return objects_test::AddFixedBox(position, half, filterInfo);
  }

  uint32_t Hits(int player) { return g_GameSettings.GetLevelStats(player)->GetTotal(kStatHits); }
  uint32_t Kills(int player) { return g_GameSettings.GetLevelStats(player)->GetTotal(kStatKills); }

  testsupport::CollisionBlock m_block{{{CVector3(0.3f, 0.3f, 0.3f), "JO_head"},
                                       {CVector3(0.5f, 0.3f, 0.4f), "JO_thoracic"},
                                       {CVector3(0.2f, 0.2f, 0.2f), "JO_knee_L"},
                                       {CVector3(0.2f, 0.2f, 0.2f), "JO_elbow_R"}}};
  bool (*m_savedTuning)(kestrel::game::PlayerTuning*) = nullptr;
  Avatar avatar;
  Body body;
  PlayerMP enemy, mate;
  std::list<TestBullet> bullets;
};

TEST(AvatarHitAreas, LocationsTakeTheirAreasMultiplierAndStatisticsValue) {
  kestrel::game::PlayerTuning tuning;
  Tuning(&tuning);
  const struct {
    int32_t location;
    float multiplier;
    int32_t area;
  } cases[] = {
      {0, 2.0f, 0},  {1, 2.0f, 0},   {3, 0.5f, 1},   {5, 0.5f, 1},   {6, 0.5f, 2},  {8, 0.5f, 2},
      {13, 0.25f, 3}, {15, 0.25f, 3}, {16, 0.25f, 4}, {18, 0.25f, 4}, {19, 0.25f, 5}, {20, 0.25f, 5},
      {2, 1.5f, 6},  {9, 1.5f, 6},   {10, 1.5f, 6},  {12, 1.5f, 6},  {21, 1.5f, 6}, {40, 1.5f, 6},
  };
  for (const auto& c : cases) {
    const CAvatarBody::HitArea area = CAvatarBody::GetHitArea(c.location, tuning);
    EXPECT_FLOAT_EQ(area.multiplier, c.multiplier) << c.location;
    EXPECT_EQ(area.statArea, c.area) << c.location;
  }
  // Without tuning every multiplier is 1.
  EXPECT_FLOAT_EQ(CAvatarBody::GetHitArea(1, kestrel::game::PlayerTuning{}).multiplier, 1.0f);
}

TEST_F(AvatarHits, EachBoxDeliversItsScaledDamageAndPlaysTheHitReaction) {
  const struct {
    CVector3 from;
    int32_t location;
    float amount;
  } cases[] = {{kHead, 1, 20.0f}, {kChest, 12, 15.0f}, {kKnee, 14, 2.5f}, {kElbow, 7, 5.0f}};
  for (const auto& c : cases) {
    const ORVO::Anim::Pose::TaskPointer reactions = body.UpperTask();
    body.m_helmetType = 0;  // no helmet draws a difference here
    TestBullet& bullet = Shoot(&enemy, c.from);
    EXPECT_EQ(bullet.penetrations, 0);
    ASSERT_FALSE(avatar.locations.empty());
    EXPECT_EQ(avatar.locations.back(), c.location);
    EXPECT_FLOAT_EQ(avatar.amounts.back(), c.amount);
    EXPECT_FALSE(body.UpperTask() == reactions) << c.location;
    EXPECT_STREQ(body.m_lastStateName[1], "stand_hit");
  }
}

TEST_F(AvatarHits, OwnBulletsAndMissesPassThroughAndTheDeadTakeNothing) {
  EXPECT_EQ(Shoot(&avatar, kHead).penetrations, 1);  // its own
  EXPECT_EQ(Shoot(&enemy, CVector3(3, 3, 1.7f)).penetrations, 1);  // beside the body
  EXPECT_TRUE(avatar.amounts.empty());
  EXPECT_EQ(Hits(0), 0u);
  avatar.health = 0.0f;
  EXPECT_EQ(Shoot(&enemy, kHead).penetrations, 0);  // stops, does nothing
  EXPECT_TRUE(avatar.amounts.empty());
}

TEST_F(AvatarHits, TheSegmentReachesThreeUnitsPastItsEndButNotThroughAWall) {
  // The chest box's front face is at y = 0.25: a step ending at y = 3 reaches it, one
  // ending at y = 3.5 does not.
  EXPECT_EQ(Shoot(&enemy, CVector3(0, 4.5f, 1.3f)).penetrations, 1);
  EXPECT_EQ(Shoot(&enemy, CVector3(0, 4.0f, 1.3f)).penetrations, 0);
  ASSERT_EQ(avatar.locations.size(), 1u);

  const kestrel::physics::ObjectId wall = AddBox(CVector3(0, 1.0f, 1.5f), CVector3(2, 0.05f, 2), 1);
  // The hit is found (and written into the event), but the wall stands before it.
  DamageEvent event;
  CVector3 point, normal;
  EXPECT_FALSE(body.CheckAvatarHitLocation(CVector3(0, 4, 1.3f), CVector3(0, 3, 1.3f), &event, point, normal));
  EXPECT_EQ(event.GetHitLocation(), DamageEvent::kChest);
  EXPECT_NEAR(point.y, 0.25f, 1e-4f);
  EXPECT_EQ(Shoot(&enemy, CVector3(0, 4.0f, 1.3f)).penetrations, 1);
  EXPECT_EQ(avatar.locations.size(), 1u);
  kestrel::physics::RemoveEntity(wall);
}

TEST_F(AvatarHits, AnAttenuatedBulletStillCountsItsHitAndPlaysTheReaction) {
  const ORVO::Anim::Pose::TaskPointer reactions = body.UpperTask();
  Shoot(&enemy, kChest, 10.0f, 12.0f);
  ASSERT_EQ(avatar.amounts.size(), 1u);
  EXPECT_EQ(avatar.amounts[0], 0.0f);
  EXPECT_EQ(Hits(0), 1u);
  EXPECT_FALSE(body.UpperTask() == reactions);
}

TEST_F(AvatarHits, HitStatisticsOfOneShooterAreThrottledForAQuarterSecond) {
  Shoot(&enemy, kChest, 1.0f);
  g_now = 0.2f;
  Shoot(&enemy, kChest, 1.0f);
  EXPECT_EQ(Hits(0), 1u);
  EXPECT_FLOAT_EQ(body.m_lastStatTime, 0.0f);  // a throttled hit leaves the record
  g_now = 0.3f;
  Shoot(&enemy, kChest, 1.0f);
  EXPECT_EQ(Hits(0), 2u);
  // Two shooters in the same frame count one each.
  m_core.mpPlayers[2].team = 1;
  PlayerMP second;
  second.SetPlayerIndex(2);
  Shoot(&second, kChest, 1.0f);
  Shoot(&enemy, kChest, 1.0f);
  EXPECT_EQ(Hits(2), 1u);
  EXPECT_EQ(Hits(0), 3u);
  EXPECT_EQ(avatar.amounts.size(), 5u);  // every hit does its damage
}

TEST_F(AvatarHits, KillsCountForEnemiesOnlyAndTeamMatesAndOthersOnlyHurt) {
  // A team mate's hit is delivered but counts nothing, nor does its kill.
  Shoot(&mate, kChest, 50.0f);
  avatar.health = 5.0f;
  const ORVO::Anim::Pose::TaskPointer reactions = body.UpperTask();
  Shoot(&mate, kChest, 50.0f);
  EXPECT_EQ(avatar.amounts.size(), 2u);
  EXPECT_EQ(Hits(1) + Kills(1), 0u);
  EXPECT_TRUE(body.UpperTask() == reactions);  // no hit reaction once dead

  // A shooter that is no multiplayer player, and none at all: the damage only.
  avatar.health = 100.0f;
  Avatar other;
  Shoot(&other, kChest, 10.0f);
  Shoot(nullptr, kChest, 10.0f);
  EXPECT_EQ(avatar.amounts.size(), 4u);

  // An enemy's killing hit counts the hit and the kill.
  avatar.health = 5.0f;
  Shoot(&enemy, kChest, 50.0f);
  EXPECT_EQ(Hits(0), 1u);
  EXPECT_EQ(Kills(0), 1u);
}

TEST_F(AvatarHits, AOneShotKillTakesTheWholeHealthWhereverItStrikes) {
  enemy.GetRallyModeManager().m_oneShotKills = 1;
  avatar.health = 80.0f;
  Shoot(&enemy, kKnee, 10.0f);
  ASSERT_EQ(avatar.amounts.size(), 1u);
  EXPECT_FLOAT_EQ(avatar.amounts[0], 80.0f);
  EXPECT_EQ(Kills(0), 1u);
  EXPECT_EQ(enemy.GetRallyModeManager().m_oneShotKills, 0);
}

TEST_F(AvatarHits, HeadHitsKnockTheHelmetOffFourInFiveFromBehindAndOneInFiveFromTheFront) {
  MathFunSRandom(22);
  const struct {
    CVector3 from, step;
    int32_t location;
    int low, high;
  } cases[] = {
      {CVector3(0, -3, 1.7f), CVector3(0, 1, 0), 0, 70, 90},  // along the body's front: from behind
      {CVector3(0, 3, 1.7f), CVector3(0, -1, 0), 1, 10, 30},
  };
  for (const auto& c : cases) {
    int thrown = 0;
    for (int shot = 0; shot < 100; ++shot) {
      body.m_helmetLost = 0;
      avatar.health = 100.0f;
      Shoot(&enemy, c.from, 1.0f, 0.0f, c.step);
      ASSERT_EQ(avatar.locations.back(), c.location);
      thrown += body.m_helmetLost;
    }
    EXPECT_GE(thrown, c.low) << c.location;
    EXPECT_LE(thrown, c.high) << c.location;
  }
}

TEST_F(AvatarHits, ALostOrMissingHelmetIsNeverThrown) {
  // Thrown once, the helmet flies from its joint, with the listener that sounds where
  // it strikes, and is not thrown again.
  ASSERT_TRUE(body.EjectHelmet(CVector3(0, -10, 0)));
  const CThrownObject* helmet = nullptr;
  for (SceneNode* node = CScene::g_scene.GetRoot().GetFirstChild(); node != nullptr; node = node->GetNextSibling())
    if (auto* thrown = dynamic_cast<const CThrownObject*>(node)) helmet = thrown;
  ASSERT_NE(helmet, nullptr);
  EXPECT_NE(helmet->GetCollisionListener(), nullptr);
  body.m_helmetLost = 1;
  EXPECT_FALSE(body.EjectHelmet(CVector3(0, -10, 0)));
  // No helmet type, or a type with no definition: nothing, and the flag stays clear.
  body.m_helmetLost = 0;
  for (int32_t type : {0, 0x1234}) {
    body.m_helmetType = type;
    EXPECT_FALSE(body.EjectHelmet(CVector3(0, -10, 0)));
    MathFunSRandom(1);
    for (int shot = 0; shot < 10; ++shot) Shoot(&enemy, CVector3(0, -3, 1.7f), 1.0f, 0.0f, CVector3(0, 1, 0));
    EXPECT_EQ(body.m_helmetLost, 0) << type;
  }
}

// In a multiplayer game a grenade crossing an avatar body's bounds is stopped only
// where its segment touches one of the body's hit shapes.
TEST_F(AvatarHits, AGrenadeStopsAtTheBodysHitShapesNotAtItsBounds) {
  namespace kit = kestrel::physics;
  // Bounds in a group grenades meet and the line-of-sight ray of the hit test passes.
  const kit::ObjectId bounds = AddBox(CVector3(0, 0, 1), CVector3(1, 1, 1), 8);
  kit::AddProperty(bounds, Physics::kPropertyOwner, reinterpret_cast<uintptr_t>(static_cast<SceneNode*>(&body)));
  constexpr uint32_t kGrenadeGroup = 5;  // meets the world (1) and volumes (8)
  ThrownBulletProperties properties;
  properties.flags = 0;  // no gravity, no tumbling, untimed
  const struct {
    float height;
    bool stopped;
  } cases[] = {{1.7f, true}, {0.1f, false}};
  for (const auto& c : cases) {
    auto* grenade = new CThrownBullet;
    grenade->Init(0, 0, &properties, CVector3(-5, 0, c.height), CVector3(1, 0, 0), 10.0f, kGrenadeGroup, 0.0f, nullptr,
                  false);
    grenade->ResetPosition(CVector3(-5, 0, c.height));
    BulletFlight::UpdateThrownBullet(*grenade, 1.0f);
    EXPECT_EQ(grenade->GetPosition().x < 5.0f, c.stopped) << c.height;
    grenade->MarkForDestruction(1);
  }
  kit::RemoveEntity(bounds);
}

}  // namespace

}  // namespace avatar_hits_test
