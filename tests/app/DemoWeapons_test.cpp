// Weapons on the demo level as the program runs them: the level's weapon and bullet
// records read by its stream, weapons held by a shooter standing in for a soldier,
// objects made by the static-object factory and placed with bodies as the script
// system's object creation does, and frames run by the game loop. A rifle puts holes
// in the west wall, a pistol hits a post, a shot barrel goes up (its explosion hurts
// what stands within its blast radius and throws debris that falls and comes to
// rest), and a hand grenade bounces, slides and goes off on its fuse. The whole
// scene runs twice from the same seed and ends the same.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "scene/DamageEvent.h"
#include "objects/EncounterManager.h"
#include "core/MathRandom.h"
#include "core/ResourceManager.h"
#include "game/EventReceivers.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/GameLoop.h"
#include "objects/CExplosion.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownBullet.h"
#include "objects/CThrownObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "render/CDecalManagerPrivate.h"
#include "objects/StaticObjectFactory.h"
#include "render/CDecalManager.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/PoolBullets.h"
#include "ui/CStaticScreen.h"
#include "platform/physics/Physics.h"
#include "world/StaticObjectCollision.h"

// This file's names stay its own when test files are compiled together.
namespace demo_weapons_test {

namespace {

using kestrel::test::StartProgramOnDemoDisc;
using Physics::StaticObject::CollisionInstance;

uint32_t Id(const char* name) { return Vantor::ResourceManager::Id(name).GetValue(); }

// The collision group of placed props, which projectiles of soldiers (group 5) meet.
constexpr uint32_t kPropGroup = 2;

// Holds the weapons where a soldier would: its collision id (a soldier's) gives their
// bullets theirs.
class Shooter : public SceneNode {
 public:
  uint32_t GetCollisionId() const override { return 3; }
};

// Something that takes damage where it stands, as the level's destructible smart
// objects do: a fixed box body owned by it.
class Dummy : public SceneNode {
 public:
  bool CanHandleDamage() const override { return true; }
  void HandleDamage(const DamageEvent& event) override {
    damage += event.GetAmount();
    ++events;
  }
  void Place(const CVector3& position) {
    SetPosition(position);
    CollisionInstance::Extents extents;
    m_body.Create(extents, CollisionInstance::Attributes{}, CollisionInstance::kBox, GetTMLocalToWorld(), 0, this);
    m_body.SetMotionType(kestrel::physics::MOTION_FIXED);
    m_body.SetCollisionFilterInfo(kPropGroup);
  }
  void Remove() { m_body.Destroy(); }
  float damage = 0.0f;
  int events = 0;

 private:
  CollisionInstance m_body;
};

// The script side of a placed prop: counts the damage events it is handed.
class PropReceiver : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.GetUID() != DamageEvent::kUID) return false;
    damage += static_cast<DamageEvent&>(event).GetAmount();
    ++hits;
    return true;
  }
  float damage = 0.0f;
  int hits = 0;
};

// A placed object of the type, as the script system's creation makes it: from the
// factory, at the position, with a keyframed box body around its mesh in the props'
// group, the receiver for its damage, initialised and in the scene.
CStaticObject* PlaceObject(const char* type, const CVector3& position, IEventReceiver* receiver) {
  CStaticObject* object = StaticObjectFactory::CreateStaticObject(Id(type), 0, nullptr, nullptr, -1);
  if (object == nullptr) return nullptr;
  object->SetPosition(position);
  CollisionInstance::Extents extents;
  if (CStaticMesh* mesh = object->GetMesh()) {
    mesh->GetCenter(extents.centre);
    mesh->GetBasis(extents.halfAxes[0], extents.halfAxes[1], extents.halfAxes[2]);
  }
  auto* body = new CollisionInstance;
  body->Create(extents, CollisionInstance::Attributes{}, CollisionInstance::kBox, object->GetTMLocalToWorld(), 0,
               object);
  object->SetCollisionInstance(body);
  object->SetEventReceiver(receiver);
  object->Init();
  object->SetCollisionId(kPropGroup);
  CScene::g_scene.Add(*object, nullptr);
  return object;
}

// The barrel's script: the first hit sets off its explosion at the barrel's centre,
// throws its debris and takes the barrel away.
class BarrelReceiver : public PropReceiver {
 public:
  static constexpr float kBlastRadius = 6.0f;
  static constexpr float kFullDamageRadius = 2.0f;
  static constexpr float kDamage = 150.0f;

  bool HandleEventOrMessage(IEvent& event) override {
    if (!PropReceiver::HandleEventOrMessage(event) || barrel == nullptr || exploded) return false;
    exploded = true;
    const CVector3 centre = barrel->GetPosition() + CVector3(0, 0, 0.5f);
    CExplosion explosion(0, centre);
    explosion.m_blastRadius = kBlastRadius;
    explosion.m_fullDamageRadius = kFullDamageRadius;
    explosion.m_damage = kDamage;
    explosion.Activate();
    // Four pieces thrown up and out, as a mesh emitter throws them (the body of a
    // piece of mass 3 weighs 24: its mass is spread over its half-axes' box).
    const CVector3 outward[4] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    for (const CVector3& out : outward) {
      CStaticObject* made = StaticObjectFactory::CreateStaticObject(Id("BarrelPiece"), 0, nullptr, nullptr, -1);
      CThrownObject* piece = made != nullptr ? made->AsThrownObject() : nullptr;
      if (piece == nullptr) continue;
      piece->Init();
      CScene::g_scene.Add(*piece, nullptr);
      CMatrix matrix(true);
      matrix.SetPos(centre + out * 0.4f + CVector3(0, 0, 0.3f));
      piece->SetTMLocalToWorld(matrix);
      piece->SetupHavokBody();
      piece->AddHavokImpulse(out * 24.0f + CVector3(0, 0, 96.0f), CVector3(out.y, -out.x, 0) * 2.0f);
      debris.push_back(piece);
    }
    barrel->MarkForDestruction(1);
    barrel = nullptr;
    return true;
  }
  CStaticObject* barrel = nullptr;
  bool exploded = false;
  std::vector<CThrownObject*> debris;
};

struct Outcome {
  int wallHoles = 0;
  float holeX = 0.0f;            // the newest hole's mean x
  int rifleClip = -1, rifleReserve = -1;
  bool rifleDrawn = false;       // its model bound to its render node
  float rifleFadeFactor = 0.0f;  // its render node's distance fade
  int postHits = 0;
  float postDamage = 0.0f;
  int barrelHits = 0;
  bool barrelGone = false;
  float nearDamage = 0.0f, farDamage = 0.0f;
  int farEvents = 0;
  int debrisMade = 0;
  int debrisResting = 0;         // on the floor and still at the end
  float debrisHighest = 0.0f;    // the highest any piece rose
  int grenadeBounces = 0;
  int grenadeSlideFrames = 0;    // frames on the floor, nothing along its normal, slowed by friction
  float grenadeSlideKept = 0.0f; // the share of its speed along the floor one such frame kept
  float grenadeTicks = 0.0f;     // game ticks from the throw to the blast
  CVector3 grenadeBlast{0, 0, 0};
  float grenadeDummyDamage = 0.0f;
  bool grenadeSpotMade = false;  // a danger spot while it lay still
  int blastNotices = 0;          // sounds the AI was told of while it flew and went off
  std::string digest;
};

void Note(std::string& digest, const char* what, const CVector3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %.5f %.5f %.5f;", what, v.x, v.y, v.z);
  digest += text;
}

// Runs frames the way the game's main loop does, following the debris and the grenade
// after each.
class Play {
 public:
  Play(Outcome& out, BarrelReceiver& barrel) : m_out(out), m_barrel(barrel) {}

  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) {
      Gameloop_Update(&g_StaticScreen);
      FollowDebris();
      FollowGrenade();
    }
  }
  void Throw(CWeapon& weapon) {
    weapon.Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
    Gameloop_Update(&g_StaticScreen);
    // The grenade leaves in this frame's weapon update; its fuse runs from the next.
    m_throwTicks = g_GameTicks;
    m_grenade = testsupport::FirstThrownBullet();
    m_watchGrenade.Set(m_grenade);
    if (m_grenade != nullptr) m_grenadeLast = m_grenade->GetVelocity();
  }
  bool GrenadeLive() { return m_watchGrenade.Get() != nullptr; }

  // Pieces on the floor that did not move over the last frame.
  int RestingPieces() {
    int resting = 0;
    for (size_t i = 0; i < kMostPieces; ++i) {
      SceneNode* piece = m_pieces[i].Get();
      if (piece == nullptr) continue;
      const CVector3 at = piece->GetPosition();
      if (at.z > -0.01f && at.z < 0.4f && at.Distance(m_previous[i]) < 1e-3f) ++resting;
      Note(m_out.digest, "piece", at);
    }
    return resting;
  }

 private:
  static constexpr size_t kMostPieces = 4;

  void FollowDebris() {
    for (size_t i = 0; i < m_barrel.debris.size() && i < kMostPieces; ++i) {
      if (!m_followed[i]) m_pieces[i].Set(m_barrel.debris[i]);
      m_followed[i] = true;
    }
    for (size_t i = 0; i < kMostPieces; ++i) {
      SceneNode* piece = m_pieces[i].Get();
      if (piece == nullptr) continue;
      m_previous[i] = m_current[i];
      m_current[i] = piece->GetPosition();
      m_out.debrisHighest = std::max(m_out.debrisHighest, m_current[i].z);
    }
  }

  void FollowGrenade() {
    if (m_grenade == nullptr) return;
    if (m_watchGrenade.Get() == nullptr) {
      // Gone this frame: it went off where it was last seen.
      m_out.grenadeTicks = g_GameTicks - m_throwTicks;
      m_grenade = nullptr;
      return;
    }
    if (m_grenade->GetHotSpot() != nullptr) m_out.grenadeSpotMade = true;
    m_out.grenadeBounces = m_grenade->GetBounceCount();
    m_out.grenadeBlast = m_grenade->GetPosition();
    const CVector3 v = m_grenade->GetVelocity();
    const float along = std::hypot(v.x, v.y);
    const float before = std::hypot(m_grenadeLast.x, m_grenadeLast.y);
    if (m_out.grenadeBlast.z < 0.01f && v.z == 0.0f && along > 0.0f && along < before) {
      if (m_out.grenadeSlideFrames++ == 0) m_out.grenadeSlideKept = along / before;
    }
    m_grenadeLast = v;
  }

  Outcome& m_out;
  BarrelReceiver& m_barrel;
  WeakPtr<SceneNode, 12> m_pieces[kMostPieces];
  bool m_followed[kMostPieces] = {};
  CVector3 m_previous[kMostPieces];
  CVector3 m_current[kMostPieces];
  CThrownBullet* m_grenade = nullptr;
  WeakPtr<SceneNode, 12> m_watchGrenade;
  CVector3 m_grenadeLast{0, 0, 0};
  float m_throwTicks = 0.0f;
};

Outcome PlayWeaponsScene() {
  Outcome out;
  StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  // The level's first frame: its power-ups make their pickups.
  Gameloop_Update(&g_StaticScreen);
  // The level's start draws random numbers of its own; the scene starts from one seed.
  MathFunSRandom(20);
  CDecalManagerPrivate* decals = CDecalManager::GetSingleton();
  const int holesBefore = decals != nullptr ? decals->GetTotal() : 0;
  // The static objects the level has made itself (its mounted gun's models, the
  // pickups of its power-ups).
  const int levelObjects = StaticObjectFactory::GetStaticObjectPool().GetUsed();

  // The rifleman fires west at the wall from 6 north of the Allied tank, whose hull stops rounds.
  Shooter rifleman, pistolero, grenadier, barrelShooter;
  rifleman.SetPosition(CVector3(-120, 46, 1));
  pistolero.SetPosition(CVector3(-80, 0, 0));
  barrelShooter.SetPosition(CVector3(-78, -30, 0));
  grenadier.SetPosition(CVector3(-110, -55, 1));
  for (Shooter* shooter : {&rifleman, &pistolero, &grenadier, &barrelShooter}) CScene::g_scene.Add(*shooter, nullptr);
  auto arm = [](Shooter& owner, const char* name, int16_t ammo, const CVector3& muzzle, const CVector3& direction) {
    CWeapon::InitStruct init;
    init.weaponId = Id(name);
    init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(init.weaponId));
    init.owner = &owner;
    init.initialAmmo = ammo;
    CWeapon* weapon = CWeapon::Create(init);
    if (weapon != nullptr) {
      weapon->SetMuzzlePosition(muzzle);
      weapon->SetFiringDirection(direction);
    }
    return weapon;
  };
  CWeapon* rifle = arm(rifleman, "Rifle", 40, CVector3(-120, 46, 1.5f), CVector3(-1, 0, 0));
  CWeapon* pistol = arm(pistolero, "Pistol", 16, CVector3(-81, 0, 0.5f), CVector3(-1, 0, 0));
  CWeapon* barrelGun = arm(barrelShooter, "Pistol", 16, CVector3(-80, -30, 0.5f), CVector3(-1, 0, 0));
  CWeapon* grenade = arm(grenadier, "HandGrenade", 4, CVector3(-110, -55, 1.2f), CVector3(-1, 0, 0.2f));
  EXPECT_NE(rifle, nullptr);
  EXPECT_NE(pistol, nullptr);
  EXPECT_NE(barrelGun, nullptr);
  EXPECT_NE(grenade, nullptr);
  if (rifle == nullptr || pistol == nullptr || barrelGun == nullptr || grenade == nullptr) return out;
  out.rifleDrawn = rifle->GetRenderNode() != nullptr && rifle->GetRenderNode()->GetMesh() == rifle->GetMesh() &&
                   rifle->GetMesh() != nullptr;
  if (rifle->GetRenderNode() != nullptr) out.rifleFadeFactor = rifle->GetRenderNode()->GetFadeFactor();

  PropReceiver post;
  BarrelReceiver barrel;
  EXPECT_NE(PlaceObject("ShootingPost", CVector3(-90, 0, 0), &post), nullptr);
  barrel.barrel = PlaceObject("Barrel", CVector3(-90, -30, 0), &barrel);
  EXPECT_NE(barrel.barrel, nullptr);
  Dummy nearBarrel, farFromBarrel, nearGrenade;
  nearBarrel.Place(CVector3(-93, -31.5f, 0.5f));   // 3.4 from the barrel's centre
  farFromBarrel.Place(CVector3(-99, -33, 0.5f));   // 9.5 away, outside its blast
  nearGrenade.Place(CVector3(-120, -57, 0.5f));
  for (Dummy* dummy : {&nearBarrel, &farFromBarrel, &nearGrenade}) CScene::g_scene.Add(*dummy, nullptr);
  Play play(out, barrel);

  // The rifle empties a clip into the wall; the pistol fires two shots at the post, one
  // at the barrel.
  rifle->Shoot(CWeapon::kAutomatic, 0.0f, -1.0f);
  pistol->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  barrelGun->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  play.Frames(20);
  pistol->Shoot(CWeapon::kSingleShot, 0.0f, -1.0f);
  play.Frames(40);
  rifle->StopFiring();

  // The grenade, thrown and followed to its blast; then the debris comes to rest.
  const int noticesBefore = AI::EncounterManager::GetNumSoundNotices();
  play.Throw(*grenade);
  EXPECT_TRUE(play.GrenadeLive());
  for (int frame = 0; frame < 300 && play.GrenadeLive(); ++frame) play.Frames(1);
  out.blastNotices = AI::EncounterManager::GetNumSoundNotices() - noticesBefore;
  play.Frames(60);
  out.debrisMade = static_cast<int>(barrel.debris.size());
  out.debrisResting = play.RestingPieces();

  // What the shots and blasts did.
  out.wallHoles = decals != nullptr ? decals->GetTotal() - holesBefore : 0;
  if (decals != nullptr) {
    for (int i = 0; i < decals->GetSetCount(); ++i) {
      const DecalSet& set = decals->GetSet(i);
      if (set.identifier != Id("BulletHole") || set.last == nullptr) continue;
      float x = 0.0f;
      for (const CVector3& corner : set.last->corners) x += corner.x / 4.0f;
      out.holeX = x;
      Note(out.digest, "hole", set.last->corners[0]);
    }
  }
  out.rifleClip = rifle->GetClip();
  out.rifleReserve = rifle->GetReserve();
  out.postHits = post.hits;
  out.postDamage = post.damage;
  out.barrelHits = barrel.hits;
  // What stays: the post and the rifle's muzzle flash.
  out.barrelGone = barrel.exploded && StaticObjectFactory::GetStaticObjectPool().GetUsed() == 2 + levelObjects;
  out.nearDamage = nearBarrel.damage;
  out.farDamage = farFromBarrel.damage;
  out.farEvents = farFromBarrel.events;
  out.grenadeDummyDamage = nearGrenade.damage;
  Note(out.digest, "blast", out.grenadeBlast);
  char numbers[200];
  std::snprintf(numbers, sizeof numbers, "holes %d post %d %.3f near %.3f grenade %.2f %d %d %.4f %.3f",
                out.wallHoles, out.postHits, out.postDamage, out.nearDamage, out.grenadeTicks, out.grenadeBounces,
                out.grenadeSlideFrames, out.grenadeSlideKept, out.grenadeDummyDamage);
  out.digest += numbers;

  for (Dummy* dummy : {&nearBarrel, &farFromBarrel, &nearGrenade}) dummy->Remove();
  kestrel::test::EndLevelByChangeRequest();
  return out;
}

TEST(DemoWeapons, ShotsHolesABarrelsBlastDebrisAndAGrenadeRunTheSameEveryTime) {
  const Outcome first = PlayWeaponsScene();

  // The rifle's clip of 5 went into the wall: five holes on its plane (x = -150).
  EXPECT_TRUE(first.rifleDrawn);
  EXPECT_FLOAT_EQ(first.rifleFadeFactor, 1.0f / (30.0f * 30.0f - 25.0f * 25.0f));  // fades from 25 to 30
  EXPECT_EQ(first.wallHoles, 5);
  EXPECT_NEAR(first.holeX, -150.0f, 0.05f);
  EXPECT_EQ(first.rifleClip, 0);
  EXPECT_EQ(first.rifleReserve, 35);
  // Two pistol shots hit the post, each for the bullet's 25.
  EXPECT_EQ(first.postHits, 2);
  EXPECT_FLOAT_EQ(first.postDamage, 50.0f);
  // One shot set the barrel off: within its blast the damage falls off linearly from
  // full within 2 to none at 6; beyond it nothing.
  EXPECT_EQ(first.barrelHits, 1);
  EXPECT_TRUE(first.barrelGone);
  const float n = std::hypot(3.0f, 1.5f) / BarrelReceiver::kBlastRadius;
  const float f = BarrelReceiver::kFullDamageRadius / BarrelReceiver::kBlastRadius;
  EXPECT_NEAR(first.nearDamage, BarrelReceiver::kDamage * (1.0f - n) / (1.0f - f), 1.0f);
  EXPECT_EQ(first.farDamage, 0.0f);
  EXPECT_EQ(first.farEvents, 1);  // found by the blast, out of its reach
  // Its four pieces flew up from where they were thrown (0.8 up), fell and lie still
  // on the floor.
  EXPECT_EQ(first.debrisMade, 4);
  EXPECT_GT(first.debrisHighest, 1.0f);
  EXPECT_EQ(first.debrisResting, 4);
  // The grenade bounced, slid on the floor losing a tenth of its speed each frame to its
  // friction of 0.1, and went off on its 2-second fuse (119.88 ticks, run in frames of
  // 2 ticks).
  EXPECT_GE(first.grenadeBounces, 1);
  EXPECT_GT(first.grenadeSlideFrames, 0);
  EXPECT_NEAR(first.grenadeSlideKept, 0.9f, 1e-4f);
  EXPECT_NEAR(first.grenadeTicks, 119.88f, 2.0f);
  EXPECT_LT(first.grenadeBlast.z, 0.3f);
  EXPECT_GT(first.grenadeDummyDamage, 0.0f);
  // Lying still it marked its danger spot, and the AI heard it go off.
  EXPECT_TRUE(first.grenadeSpotMade);
  EXPECT_EQ(first.blastNotices, 1);

  const Outcome second = PlayWeaponsScene();
  EXPECT_EQ(second.digest, first.digest);
}

}  // namespace

}  // namespace demo_weapons_test
