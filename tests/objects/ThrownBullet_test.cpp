// Thrown bullets: definitions from the level stream, gravity, the bounce off level
// ground, slopes, walls and characters, the bounce sounds, radius edits, and the
// fuse that ends in an explosion.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "scene/DamageEvent.h"
#include "objects/EncounterManager.h"
#include "objects/HotSpotManager.h"
#include "objects/HotSpotPoint.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "audio/GameSoundEvents.h"
#include "objects/CThrownBullet.h"
#include "objects/MeshActorManager.h"
#include "scene/GameObjectFactory.h"
#include "scene/CCollision.h"
#include "scriptobjects/ProximityManagement.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/support/PoolObjects.h"
#include "tests/support/HudWidget.h"
#include "tests/support/SavedHooks.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/GrenadeIndicator.h"
#include "objects/ObjectSteps.h"
#include "ui/UiServices.h"

namespace {

using kestrel::test::ReadLevelStream;
using kestrel::test::WeaponLevel;
using kestrel::tools::LevelStreamId;

// A struck node with a collision group; it may let the bullet through.
class Surface : public SceneNode {
 public:
  explicit Surface(uint32_t group = 1) : m_group(group) {}
  uint32_t GetCollisionId() const override { return m_group; }
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override {
    ++hits;
    if (letThrough) bullet.Penetrate(collision);
  }
  uint32_t m_group;
  bool letThrough = false;
  int hits = 0;
};

class ThrownBullets : public WeaponLevel {
 protected:
  CThrownBullet* Throw(ThrownBulletProperties* definition, const CVector3& velocity) {
    CBullet* bullet = CBulletFactory::CreateBullet(definition->id, 0, false, CVector3(0, 0, 1), CVector3(1, 0, 0),
                                                   0.0f, 5, 0.0f, nullptr, 0);
    if (bullet == nullptr) return nullptr;
    bullet->SetVelocity(velocity);
    return bullet->AsThrown();
  }
  // Hands the bullet a hit on the surface with the contact normal.
  static void Hit(CThrownBullet& bullet, Surface& surface, const CVector3& normal) {
    CCollision record;
    record.m_first = &surface;
    record.m_second = &bullet;
    record.m_fraction = 0.5f;
    SClsnContact contact;
    contact.normal = normal;
    record.AddContact(contact);
    bullet.OnCollision(record);
    bullet.PostUpdate(1.0f);  // allows the next bounce
  }
};

TEST_F(WeaponLevel, ThrownRecordsTakeSecondsAsFramesAndFlagFields) {
  ReadLevelStream(R"(
type ThrownBulletType 2
resource Grenade ThrownBulletType
field @0xC49152DE 1 f:2
field @0x95A01C3B 1 i:0
field @0x58930100 1 i:1
field @0xD28AC85F 1 f:7
resource Empty ThrownBulletType
resource Beyond ThrownBulletType
)");
  EXPECT_EQ(CBulletFactory::GetNumThrownDefs(), 2);
  const ThrownBulletProperties* grenade = CBulletFactory::FindThrown(LevelStreamId("Grenade"));
  ASSERT_NE(grenade, nullptr);
  EXPECT_FLOAT_EQ(grenade->fuse, 119.88f);
  EXPECT_EQ(grenade->flags & ThrownBulletProperties::kGravity, 0);
  EXPECT_NE(grenade->flags & ThrownBulletProperties::kExplodeOnImpact, 0);
  EXPECT_EQ(grenade->blastRadius, 7.0f);
  const ThrownBulletProperties* empty = CBulletFactory::FindThrown(LevelStreamId("Empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_FLOAT_EQ(empty->fuse, 179.82f);
  EXPECT_EQ(empty->flags, 0xB8);
  EXPECT_EQ(empty->friction, 0.45f);
  EXPECT_EQ(empty->restitution, 0.5f);
  EXPECT_EQ(empty->maxSpeed, 100.0f);
  EXPECT_EQ(empty->fullDamageRadius, 2.5f);
  EXPECT_EQ(CBulletFactory::FindThrown(LevelStreamId("Beyond")), nullptr);
}

TEST_F(ThrownBullets, GravityAddsPerFrameOfTheUpdate) {
  ThrownBulletProperties* definition = AddThrownDefinition(1);
  CThrownBullet* bullet = Throw(definition, CVector3(0, 0, 0));
  ASSERT_NE(bullet, nullptr);
  bullet->BeginUpdate(1.0f);
  EXPECT_FLOAT_EQ(bullet->GetVelocity().z, -0.002727675f);
  bullet->BeginUpdate(2.0f);
  EXPECT_FLOAT_EQ(bullet->GetVelocity().z, -3.0f * 0.002727675f);
}

TEST_F(ThrownBullets, BouncesKeepRestitutionAlongTheNormalAndLoseFrictionAlongTheSurface) {
  ThrownBulletProperties* definition = AddThrownDefinition(1);
  definition->flags = ThrownBulletProperties::kTimed;  // no tumbling
  const float slope = std::sqrt(0.5f);
  struct Case {
    uint32_t group;
    CVector3 velocity, normal, expected;
  };
  const Case cases[] = {
      {1, {0, 0, -0.5f}, {0, 0, 1}, {0, 0, 0.25f}},               // straight down onto level ground
      {1, {1, 0, -0.001f}, {0, 0, 1}, {0.55f, 0, 0}},             // sliding: 55 %, the normal part dropped
      {1, {1, 1, 0}, {-1, 0, 0}, {-0.5f, 1, 0}},                 // a wall keeps the sliding part whole
      {3, {0, 0, -0.5f}, {0, 0, 1}, {0, 0, 0.025f}},              // a soldier keeps a tenth
  };
  for (const Case& c : cases) {
    CThrownBullet* bullet = Throw(definition, c.velocity);
    ASSERT_NE(bullet, nullptr);
    Surface surface(c.group);
    Hit(*bullet, surface, c.normal);
    EXPECT_NEAR(bullet->GetVelocity().x, c.expected.x, 1e-5f) << c.group;
    EXPECT_NEAR(bullet->GetVelocity().y, c.expected.y, 1e-5f) << c.group;
    EXPECT_NEAR(bullet->GetVelocity().z, c.expected.z, 1e-5f) << c.group;
    EXPECT_EQ(surface.hits, 1);
  }
  // On a 45-degree slope the sliding part keeps 1 - 0.707^3 x 0.45, about 84 %.
  CThrownBullet* bullet = Throw(definition, CVector3(slope, 0, slope) * 1.0f);
  ASSERT_NE(bullet, nullptr);
  Surface ramp;
  Hit(*bullet, ramp, CVector3(-slope, 0, slope));
  EXPECT_NEAR(bullet->GetVelocity().Length(), 1.0f - slope * slope * slope * 0.45f, 1e-4f);
}

TEST_F(ThrownBullets, OnlyTheFirstSixFirmImpactsSoundAndOneBounceAFrame) {
  ThrownBulletProperties* definition = AddThrownDefinition(1);
  definition->flags = ThrownBulletProperties::kTimed;
  definition->restitution = 1.0f;
  CThrownBullet* bullet = Throw(definition, CVector3(0, 0, -1));
  ASSERT_NE(bullet, nullptr);
  Surface floor;
  const int before = SoundAliasEvent::GetNumSent();
  for (int i = 0; i < 8; ++i) {
    bullet->SetVelocity(CVector3(0, 0, -1));
    Hit(*bullet, floor, CVector3(0, 0, 1));
  }
  EXPECT_EQ(bullet->GetBounceCount(), 8);
  EXPECT_EQ(SoundAliasEvent::GetNumSent() - before, CThrownBullet::kMaxBounceSounds);
  // Without a post-update between them, the second hit of a frame is ignored.
  CCollision record;
  record.m_first = &floor;
  SClsnContact contact;
  contact.normal = CVector3(0, 0, 1);
  record.AddContact(contact);
  bullet->SetVelocity(CVector3(0, 0, -1));
  bullet->OnCollision(record);
  bullet->OnCollision(record);
  EXPECT_EQ(floor.hits, 9);
}

TEST_F(ThrownBullets, ANodeThatLetsTheBulletThroughCausesNoBounce) {
  ThrownBulletProperties* definition = AddThrownDefinition(1);
  definition->flags = ThrownBulletProperties::kTimed;
  CThrownBullet* bullet = Throw(definition, CVector3(0, 0, -1));
  ASSERT_NE(bullet, nullptr);
  Surface glass;
  glass.letThrough = true;
  const CVector3 before = bullet->GetPosition();
  Hit(*bullet, glass, CVector3(0, 0, 1));
  EXPECT_EQ(bullet->GetVelocity(), CVector3(0, 0, -1));
  EXPECT_EQ(bullet->GetBounceCount(), 0);
  EXPECT_NEAR(bullet->GetPosition().z, before.z - 0.02f, 1e-6f);
}

TEST_F(ThrownBullets, RadiusEditsKeepTheRadiiApartAndUntimedFusesStay) {
  ThrownBulletProperties* definition = AddThrownDefinition(1);
  CThrownBullet* bullet = Throw(definition, CVector3(0, 0, 0));
  ASSERT_NE(bullet, nullptr);
  bullet->SetBlastRadius(1.0f);
  EXPECT_FLOAT_EQ(definition->fullDamageRadius, 0.9f);
  definition->blastRadius = 5.0f;
  bullet->SetFullDamageRadius(6.0f);
  EXPECT_FLOAT_EQ(definition->blastRadius, 6.1f);
  bullet->SetDetonationTime(10.0f);
  EXPECT_EQ(bullet->GetFuse(), 10.0f);
  definition->flags = 0;
  bullet->SetDetonationTime(20.0f);
  EXPECT_EQ(bullet->GetFuse(), 10.0f);
}

// A damageable box that records the explosion damage it takes.
class Barrel : public SceneNode {
 public:
  bool CanHandleDamage() const override { return true; }
  void HandleDamage(const DamageEvent& event) override {
    ++hits;
    amount = event.GetAmount();
  }
  int hits = 0;
  float amount = 0.0f;
};

TEST_F(ThrownBullets, TheFuseDetonatesAfterItsFramesAndHurtsWhatIsNear) {
  Barrel barrel;
  AddBox(CVector3(1, 0, 1), CVector3(0.5f, 0.5f, 0.5f), &barrel);

  ThrownBulletProperties* definition = AddThrownDefinition(1);
  definition->flags = ThrownBulletProperties::kTimed;
  definition->fuse = 2.0f * 59.94f;
  CThrownBullet* bullet = Throw(definition, CVector3(0, 0, 0));
  ASSERT_NE(bullet, nullptr);
  EXPECT_TRUE(IsProximityTrackerRegistered(&bullet->GetProximityTracker()));  // the triggers see it in flight
  int frames = 0;
  while (barrel.hits == 0 && frames < 200) {
    CScene::g_scene.Update(1.0f);
    ++frames;
  }
  EXPECT_EQ(frames, 120);  // 119.88 frames
  EXPECT_EQ(barrel.hits, 1);
  EXPECT_FLOAT_EQ(barrel.amount, 100.0f);  // within the full-damage radius
  EXPECT_NE(bullet->GetFlags() & CThrownBullet::kDead, 0);
  EXPECT_FALSE(IsProximityTrackerRegistered(&bullet->GetProximityTracker()));
  ResetProximityManagement();
}

// A definition with an explosion mesh actor plays it at the detonation, placed at the
// bullet; without one the explosion's particle systems are asked for instead.
TEST_F(ThrownBullets, TheDetonationPlaysTheExplosionMeshActorAtTheBullet) {
  MeshActor::Manager::InitClass();
  GameObjectFactory* pool = MeshActor::Manager::GetPool();
  ASSERT_NE(pool, nullptr);
  const int32_t before = pool->GetUsed();
  ThrownBulletProperties* definition = AddThrownDefinition(3);
  definition->explosionMeshActor = 0x1234;
  CThrownBullet* bullet = Throw(definition, CVector3(0, 0, 0));
  ASSERT_NE(bullet, nullptr);
  bullet->Explode();
  ASSERT_EQ(pool->GetUsed(), before + 1);
  const std::vector<IGameObject*> actors = testsupport::LiveObjects(*pool);
  ASSERT_FALSE(actors.empty());
  const SceneNode* actor = static_cast<MeshActor::GameObjectInstance*>(actors.back());
  EXPECT_EQ(actor->GetTMLocalToWorld().GetPos(), CVector3(0, 0, 1));
  MeshActor::Manager::Shutdown();
}

// Hand grenades lying still, with an active display (reached through the front end's
// steps), a player's avatar and the game mode of a private core settings block; all
// put back after each test.
class RestingGrenades : public ThrownBullets {
 protected:
  void SetUp() override {
    ThrownBullets::SetUp();
    FillObjectSteps();
    m_savedHud = CHeadsUpDisplay::sm_pActiveHUD;
    CHeadsUpDisplay::sm_pActiveHUD = &m_hud;
    kestrel::test::AddHudWidget<hud::GrenadeIndicator>(m_hud, &CHeadsUpDisplay::SetGrenadeIndicator);
    m_savedCore = g_GameSettings.GetCoreSettings();
    g_GameSettings.AttachCoreSettings(&m_core);
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&m_avatar));
    m_definition = AddThrownDefinition(7);
    m_definition->flags = ThrownBulletProperties::kTimed;
    m_definition->fuse = 2.0f * 59.94f;
    m_definition->blastRadius = 4.0f;
  }
  void TearDown() override {
    CHeadsUpDisplay::sm_pActiveHUD = m_savedHud;
    g_GameSettings.AttachCoreSettings(m_savedCore);
    ThrownBullets::TearDown();
  }
  // A hand grenade lying still at the position.
  CThrownBullet* Drop(const CVector3& position) {
    CBullet* bullet = CBulletFactory::CreateBullet(m_definition->id, WeaponClass::kThrown, false, position,
                                                   CVector3(1, 0, 0), 0.0f, 5, 0.0f, nullptr, 0);
    if (bullet == nullptr) return nullptr;
    CVector3 still(0, 0, 0);
    bullet->SetVelocity(still);
    return bullet->AsThrown();
  }
  kestrel::test::SavedHooks<kestrel::objects::Steps> m_savedSteps{kestrel::objects::g_steps};
  CHeadsUpDisplay m_hud;
  CHeadsUpDisplay* m_savedHud = nullptr;
  SCoreGameSettings m_core;
  SCoreGameSettings* m_savedCore = nullptr;
  SceneNode m_avatar;  // the player's avatar at the origin
  ThrownBulletProperties* m_definition = nullptr;
};

TEST_F(RestingGrenades, TheDisplayListsAGrenadeAtRestAndTheEncounterHearsOfANearOne) {
  struct Case {
    CVector3 at;
    bool notice;  // the encounter hears of it and the display lists it
  };
  // Within 10 units horizontally of the avatar; height does not count.
  for (const Case& c : {Case{CVector3(6, 0, 50), true}, Case{CVector3(0, 12, 0), false}}) {
    AI::EncounterManager::Reset();
    CThrownBullet* grenade = Drop(c.at);
    ASSERT_NE(grenade, nullptr);
    grenade->PostUpdate(1.0f);
    grenade->PostUpdate(1.0f);  // listed already: no second notice, no second entry
    EXPECT_EQ(m_hud.GetGrenadeIndicator()->GrenadeInList(grenade), c.notice);
    EXPECT_EQ(m_hud.GetGrenadeIndicator()->GetCount(), c.notice ? 1 : 0);
    EXPECT_EQ(AI::EncounterManager::GetNumGrenadeNotices(), c.notice ? 1 : 0);
    if (c.notice) {
      EXPECT_FLOAT_EQ(AI::EncounterManager::GetLastGrenadeDistanceSquared(), 36.0f);
    }
    grenade->Explode();
    EXPECT_EQ(m_hud.GetGrenadeIndicator()->GetCount(), 0);
  }
  // The encounter's own flag keeps further notices back.
  AI::EncounterManager::Reset();
  AI::EncounterManager::m_encounterFlags = AI::EncounterManager::kPlayerGrenadeNearby;
  CThrownBullet* grenade = Drop(CVector3(1, 0, 0));
  ASSERT_NE(grenade, nullptr);
  grenade->PostUpdate(1.0f);
  EXPECT_EQ(AI::EncounterManager::GetNumGrenadeNotices(), 0);
  EXPECT_TRUE(m_hud.GetGrenadeIndicator()->GrenadeInList(grenade));
}

TEST_F(RestingGrenades, ASinglePlayerGrenadeMarksADangerSpotForItsFuseAndIsHeardGoingOff) {
  kestrel::test::SavedHooks hooks(kestrel::game::g_services);
  kestrel::game::g_services.playerTuning = [](kestrel::game::PlayerTuning* tuning) {
    *tuning = kestrel::game::PlayerTuning{};
    tuning->grenadeExplosionHearing = 35.0f;
    return true;
  };
  // Without a path network the grenade's place is its own nearest network point: the
  // spot lies on the ground under it, found within a unit.
  AddBox(CVector3(0, 0, -0.5f), CVector3(20, 20, 0.5f), nullptr);
  CThrownBullet* grenade = Drop(CVector3(3, 0, 0.2f));
  ASSERT_NE(grenade, nullptr);
  grenade->SetFuse(59.94f);  // one second left
  grenade->PostUpdate(1.0f);
  HotSpotPoint* spot = grenade->GetHotSpot();
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(HotSpotManager::Instance()->GetCount(), 1);
  EXPECT_NEAR(spot->GetPosition().z, 0.0f, 1e-4f);
  EXPECT_FLOAT_EQ(spot->GetPosition().x, 3.0f);
  EXPECT_TRUE(spot->GetReactionFlag());
  EXPECT_FLOAT_EQ(spot->GetRadius(), 4.0f);
  EXPECT_EQ(spot->GetType(), HotSpotPoint::kGrenade);
  EXPECT_NEAR(spot->GetLifeTime(), 1.0f, 1e-5f);
  // The spot follows the grenade and is not made twice.
  grenade->SetPosition(CVector3(3, 1, 0));
  grenade->PostUpdate(1.0f);
  EXPECT_EQ(spot->GetPosition(), CVector3(3, 1, 0));
  EXPECT_EQ(HotSpotManager::Instance()->GetCount(), 1);
  // It runs out by itself: 60 frames are a little more than a second.
  HotSpotManager::Instance()->Update(59.0f);
  EXPECT_EQ(HotSpotManager::Instance()->GetCount(), 1);
  HotSpotManager::Instance()->Update(1.0f);
  EXPECT_EQ(HotSpotManager::Instance()->GetCount(), 0);
  EXPECT_EQ(grenade->GetHotSpot(), nullptr);
  // The fuse at 0: the grenade goes off before any new spot, and the AI hears it.
  grenade->SetFuse(0.0f);
  grenade->PostUpdate(1.0f);
  EXPECT_EQ(HotSpotManager::Instance()->GetCount(), 0);
  EXPECT_NE(grenade->GetFlags() & CThrownBullet::kDead, 0);
  EXPECT_EQ(AI::EncounterManager::GetNumSoundNotices(), 1);
  EXPECT_EQ(AI::EncounterManager::GetLastSoundNotice().node, grenade);
  EXPECT_EQ(AI::EncounterManager::GetLastSoundNotice().position, CVector3(3, 1, 0));
  EXPECT_FLOAT_EQ(AI::EncounterManager::GetLastSoundNotice().radius, 35.0f);
}

TEST_F(RestingGrenades, MultiplayerGrenadesMarkNoDangerSpot) {
  m_core.mpGameFlags = SCoreGameSettings::kMultiplayer;
  CThrownBullet* grenade = Drop(CVector3(3, 0, 0));
  ASSERT_NE(grenade, nullptr);
  grenade->PostUpdate(1.0f);
  EXPECT_EQ(grenade->GetHotSpot(), nullptr);
  EXPECT_EQ(HotSpotManager::Instance()->GetCount(), 0);
}

}  // namespace
