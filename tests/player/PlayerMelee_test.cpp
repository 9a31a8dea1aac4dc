// The player's melee strike, cross-hair target, line of sight and sticky aim in the
// walking world: a crate within reach takes the weapon's melee damage and is pushed, a
// wall in front of the camera stops the strike, a victim of two bodies is struck once;
// the aim ray finds the node ahead and its distance; the view follows a sticky target
// by the tuning's gains, twice as hard near the view's centre, and a new target starts
// without a correction.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/EventReceivers.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "player/state/PlayerState.h"
#include "render/CCamera.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/player/PlayerWorld.h"
#include "ui/hud/CHudCamera.h"

namespace {

using playertest::PlayerWorld;
namespace kit = kestrel::physics;

constexpr float kMeleeDamage = 40.0f;
constexpr float kEye = Player::kStandingEyeHeight;

// A player whose hands hold the test's weapon.
class ArmedPlayer : public PlayerSP {
 public:
  CWeapon* GetCurrentWeapon() const override { return weapon; }
  CWeapon* weapon = nullptr;
};

// A damageable node of the collision id: it keeps the damage events it is handed and
// the pushes it gets.
class Victim : public SceneNode, public IEventReceiver {
 public:
  explicit Victim(uint32_t id = CLSN_ID_COMMON_TARGET) : m_id(id) {}
  uint32_t GetCollisionId() const override { return m_id; }
  bool CanHandleDamage() const override { return true; }
  IEventReceiver* GetEventReceiver() override { return this; }
  bool HandleEventOrMessage(IEvent& event) override {
    if (const auto* damage = dynamic_cast<const DamageEvent*>(&event)) hits.push_back(*damage);
    return true;
  }
  void ApplyForceTo(const CVector3& direction, float factor, float) override {
    pushes.push_back(direction * factor);
  }
  uint32_t m_id;
  std::vector<DamageEvent> hits;
  std::vector<CVector3> pushes;
};

class PlayerMelee : public PlayerWorld {
 protected:
  void SetUp() override {
    PlayerWorld::SetUp();
    // The scene's first camera lives as long as the program: it keeps its slot.
    static CHudCamera camera;
    if (CScene::g_scene.GetNumCameras() == 0) {
      camera.Initialize(0);
      camera.CalculateAndSetPerspective(0.6108652f);
      CScene::g_scene.AddCamera(&camera);
    }
    CWeaponFactory::Init();
    properties_.weaponId = 0xAA;
    properties_.clipSize = 10;
    properties_.meleeDamage = kMeleeDamage;
    CWeapon::InitStruct init;
    init.weaponId = properties_.weaponId;
    init.properties = &properties_;
    weapon_ = CWeapon::Create(init);
    ASSERT_NE(weapon_, nullptr);
    auto* armed = new ArmedPlayer;
    armed->weapon = weapon_;
    player_.reset(armed);
    player_->Init_Create(0);
    ASSERT_NE(player_->GetCamera(), nullptr);
    StartAt({0.0f, 0.0f, 0.0f});
  }
  void TearDown() override {
    for (kit::ObjectId body : bodies_) kit::RemoveEntity(body);
    player_.reset();
    CScene::g_scene.Reset();
    CWeaponFactory::DestroyWeapon(weapon_);
    // The weapon waits on the destructor queue: it goes before its pool, as at a level end.
    CDestructorQueue::Reset();
    CWeaponFactory::Shutdown();
    PlayerWorld::TearDown();
  }

  // A box of the victim (placed where the box is) or, without one, of the world.
  void Place(const kit::Vec3& half, const kit::Vec3& position, Victim* victim = nullptr) {
    const kit::ObjectId body = playertest::Box(half, position);
    bodies_.push_back(body);
    if (victim == nullptr) return;
    kit::SetCollisionFilterInfo(body, victim->GetCollisionId());
    kit::AddProperty(body, Physics::kPropertyOwner, reinterpret_cast<uintptr_t>(victim));
    CMatrix placement(true);
    placement.SetPos(CVector3(position.x, position.y, position.z));
    victim->SetTMLocalToWorld(placement);
  }
  CVector3 Eye() const { return player_->GetCamera()->GetPosition(); }

  WeaponProperties properties_;
  CWeapon* weapon_ = nullptr;
  std::vector<kit::ObjectId> bodies_;
};

TEST_F(PlayerMelee, ACrateWithinReachTakesTheMeleeDamageAtTheHitMomentAndIsPushedAway) {
  EXPECT_NEAR(Eye().z, kEye, 0.02f);
  Victim crate;
  Place({0.2f, 0.2f, 0.2f}, {0.0f, 1.2f, Eye().z}, &crate);
  player_->TriggerScriptEvent(PlayerEvents::kEventMeleeOpcode, nullptr);
  ASSERT_EQ(crate.hits.size(), 1u);
  EXPECT_EQ(crate.hits[0].GetDamageType(), DamageEvent::kMelee);
  EXPECT_FLOAT_EQ(crate.hits[0].GetAmount(), kMeleeDamage);
  EXPECT_EQ(crate.hits[0].GetAttacker(), player_.get());
  EXPECT_EQ(crate.hits[0].GetWeapon(), DamageEvent::kMeleeWeapon);
  ASSERT_EQ(crate.pushes.size(), 1u);
  CVector3 away = crate.GetPosition() - player_->GetPosition();
  away.SetLength(20.0f * kMeleeDamage);
  EXPECT_NEAR((crate.pushes[0] - away).Length(), 0.0f, 1e-3f);
}

TEST_F(PlayerMelee, AWallInFrontOfTheCameraStopsTheStrike) {
  struct Case {
    float wallY;  // the wall's near face ahead of the camera
    bool struck;
  };
  for (const Case c : {Case{1.25f, false}, Case{1.35f, true}}) {
    Victim crate;
    Place({0.1f, 0.1f, 0.1f}, {0.0f, 1.05f, Eye().z}, &crate);
    Place({2.0f, 0.05f, 2.0f}, {0.0f, c.wallY + 0.05f, 1.0f});
    player_->DoMeleeImpact();
    EXPECT_EQ(crate.hits.size(), c.struck ? 1u : 0u) << c.wallY;
    for (kit::ObjectId body : bodies_) kit::RemoveEntity(body);
    bodies_.clear();
  }
}

TEST_F(PlayerMelee, EachVictimIsStruckOnceHoweverManyOfItsBodiesTheSphereMeets) {
  Victim twoBodies;
  Victim other;
  Place({0.1f, 0.1f, 0.1f}, {-0.1f, 1.05f, Eye().z}, &twoBodies);
  Place({0.1f, 0.1f, 0.1f}, {0.1f, 1.05f, Eye().z + 0.1f}, &twoBodies);
  Place({0.1f, 0.1f, 0.1f}, {0.0f, 1.2f, Eye().z - 0.15f}, &other);
  player_->DoMeleeImpact();
  EXPECT_EQ(twoBodies.hits.size(), 1u);
  EXPECT_EQ(other.hits.size(), 1u);
}

TEST_F(PlayerMelee, TheStrikeIsAskedOfTheHeldModelsScriptOnlyWithAModelInHand) {
  class ModelScript : public IEventReceiver {
   public:
    bool HandleEventOrMessage(IEvent& event) override {
      heard.push_back(event.GetUID());
      return true;
    }
    std::vector<uint32_t> heard;
  } script;
  TriggerObject trigger;
  BSObject object{&trigger, 0x77};
  object.AddStateMachine(&script);
  player_->MeleeAttack();
  EXPECT_TRUE(script.heard.empty());
  auto* model = new PlayerWeaponObject(0x1111, 0x2222, 20.0f);
  model->SetScriptObject(&object);
  ASSERT_TRUE(player_->Inventory().AddModel(model));
  player_->Inventory().SetCurrent(model);
  player_->MeleeAttack();
  ASSERT_EQ(script.heard.size(), 1u);
  EXPECT_EQ(script.heard[0], PlayerEvents::kEventMelee);
  object.RemoveStateMachine(&script);
  model->SetScriptObject(nullptr);
}

TEST_F(PlayerMelee, TheCrossHairFindsTheNodeAheadAndItsDistanceAlongTheAim) {
  // Clear of the low ceiling (x 0 to 4).
  weapon_->SetMuzzlePosition(CVector3(-5.0f, 0.5f, 1.2f));
  weapon_->SetFiringDirection(CVector3(0.0f, 1.0f, 0.0f));
  float offset = -1.0f, distance = -1.0f;
  EXPECT_EQ(player_->Aiming().GetCrossHairTarget(offset, distance), nullptr);
  EXPECT_EQ(distance, 0.0f);
  Victim crate;
  Place({0.5f, 0.5f, 0.5f}, {-4.7f, 10.5f, 1.2f}, &crate);
  EXPECT_EQ(player_->Aiming().GetCrossHairTarget(offset, distance), &crate);
  // The ray starts 0.299 behind the muzzle and reaches 100 beyond it; the crate's face
  // lies 9.5 ahead of the muzzle. A node that is no soldier has no offset.
  EXPECT_NEAR(distance, 100.0f * (9.5f + 0.299f) / 100.299f, 1e-3f);
  EXPECT_EQ(offset, 0.0f);
  // Without a weapon in hand nothing is aimed at.
  static_cast<ArmedPlayer*>(player_.get())->weapon = nullptr;
  EXPECT_EQ(player_->Aiming().GetCrossHairTarget(offset, distance), nullptr);
}

TEST_F(PlayerMelee, ASightLineIsBlockedAtTheFirstWorldSurface) {
  Place({2.0f, 0.1f, 2.0f}, {0.0f, 5.1f, 1.0f});
  CVector3 hit(9.0f, 9.0f, 9.0f);
  EXPECT_TRUE(player_->View().HasLineOfSight({0.0f, 0.0f, 1.0f}, {0.0f, 4.0f, 1.0f}, &hit));
  EXPECT_EQ(hit.x, 9.0f);
  EXPECT_FALSE(player_->View().HasLineOfSight({0.0f, 0.0f, 1.0f}, {0.0f, 10.0f, 1.0f}, &hit));
  EXPECT_NEAR(hit.y, 5.0f, 1e-3f);
  EXPECT_FALSE(player_->View().HasLineOfSight({0.0f, 0.0f, 1.0f}, {0.0f, 10.0f, 1.0f}, nullptr));
}

// The horizontal angle of a point in the camera's view (right of the view is positive).
float ViewYaw(const CCamera& camera, const CVector3& point) {
  CMatrix toView;
  toView.FastInverse(camera.GetTMLocalToWorld());
  const CVector3 v = toView.TransformPoint(point);
  return std::atan2(v.x, v.y);
}

TEST_F(PlayerMelee, TheViewFollowsAStickyTargetByTheGainTwiceAsHardNearTheCentre) {
  g_playerTuning.stickyAimFactors[0] = 0.25f;
  g_playerTuning.stickyAimFactors[1] = 0.75f;
  struct Case {
    float startX, endX;  // the target's sideways place, 10 ahead
  };
  for (const Case c : {Case{1.5f, 2.5f}, Case{0.2f, 0.3f}}) {
    const CCamera& camera = *player_->GetCamera();
    Victim target;
    const float z = Eye().z - 0.6f;
    target.SetTMLocalToWorld(CMatrix(true));
    CMatrix place(true);
    place.SetPos(CVector3(c.startX, 10.0f, z));
    target.SetTMLocalToWorld(place);
    const float yawBefore = player_->GetYaw();
    // The first call takes the target; the second measures it without a correction.
    player_->Aiming().ApplyStickyAim(1.0f, &target);
    EXPECT_EQ(player_->Aiming().GetStickyTarget(), &target);
    EXPECT_EQ(player_->Aiming().GetStickyYaw(), 0.0f);
    player_->Aiming().ApplyStickyAim(1.0f, &target);
    EXPECT_EQ(player_->GetYaw(), yawBefore);
    const float measured = player_->Aiming().GetStickyYaw();
    EXPECT_NEAR(measured, ViewYaw(camera, place.GetPos() + CVector3(0, 0, 0.6f)), 1e-5f);
    // The target moves right: the view turns right by the gain times the pull.
    place.SetPos(CVector3(c.endX, 10.0f, z));
    target.SetTMLocalToWorld(place);
    const float now = ViewYaw(camera, place.GetPos() + CVector3(0, 0, 0.6f));
    const float across = std::fabs(std::sin(now));
    const float pull = across < 0.07f ? 2.0f - across / 0.07f : 1.0f;
    player_->Aiming().ApplyStickyAim(1.0f, &target);
    const float correction = 0.25f * pull * (now - measured);
    EXPECT_NEAR(player_->GetYaw(), yawBefore - correction, 1e-5f) << c.startX;
    EXPECT_NEAR(player_->Aiming().GetStickyYaw(), now - correction, 1e-5f);
    // A new target starts afresh.
    Victim next;
    player_->Aiming().ApplyStickyAim(1.0f, &next);
    EXPECT_EQ(player_->Aiming().GetStickyTarget(), &next);
    EXPECT_EQ(player_->Aiming().GetStickyYaw(), 0.0f);
    EXPECT_EQ(player_->Aiming().GetStickyPitch(), 0.0f);
    player_->Aiming().ApplyStickyAim(1.0f, nullptr);
    EXPECT_EQ(player_->Aiming().GetStickyTarget(), nullptr);
    player_->SetYaw(yawBefore);
    Frames(1);
  }
}

TEST_F(PlayerMelee, StickyAimHoldsStillOnAMountedGunAndIsClearedWhenTheUpdateSkipsIt) {
  Victim target;
  CMatrix place(true);
  place.SetPos(CVector3(1.0f, 10.0f, 0.5f));
  target.SetTMLocalToWorld(place);
  player_->Aiming().ApplyStickyAim(1.0f, &target);
  player_->Enable(IAvatarContext::kMountedGunFlag);
  player_->Aiming().ApplyStickyAim(1.0f, nullptr);
  EXPECT_EQ(player_->Aiming().GetStickyTarget(), &target);
  player_->Disable(IAvatarContext::kMountedGunFlag);
  // Nothing under the cross-hair: the frame's update clears the sticky target.
  Frames(1);
  EXPECT_EQ(player_->Aiming().GetStickyTarget(), nullptr);
  EXPECT_EQ(player_->Aiming().GetCrossHairNode(), nullptr);
}

}  // namespace
