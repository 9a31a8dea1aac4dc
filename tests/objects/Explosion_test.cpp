// Explosions: the fall-off of damage with distance, shielding by solid geometry,
// the attacker's full damage, grenades set off nearby and the shell shock of
// avatars.

#include <gtest/gtest.h>

#include <vector>

#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "scene/DamageEvent.h"
#include "audio/AudioBus.h"
#include "effects/MotionBlur.h"
#include "game/EventReceivers.h"
#include "objects/CExplosion.h"
#include "objects/CThrownBullet.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "tests/objects/WeaponTestSupport.h"

namespace {

using kestrel::test::WeaponLevel;

// A damageable node that records what reaches it.
class Target : public SceneNode {
 public:
  bool CanHandleDamage() const override { return true; }
  void HandleDamage(const DamageEvent& event) override {
    ++events;
    // The last event overwrites amount and kind, so a test that fires several blasts at one Target
    // reads the latest blast, while events keeps the running total.
    amount = event.GetAmount();
    kind = event.GetDamageKind();
  }
  void ApplyForceTo(const CVector3& direction, float magnitude, float) override {
    // Length() of the stored push equals the magnitude when the direction is a unit vector, which
    // the fall-off test relies on when it expects 100.
    push = direction * magnitude;
  }
  int events = 0;
  // The start value of -1 tells a target that got no event apart from one that got an event of 0
  // damage.
  float amount = -1.0f;
  int32_t kind = 0;
  CVector3 push{0, 0, 0};
};

using Explosions = WeaponLevel;

// With full damage up to 2 and a blast radius of 5, the amount falls linearly to zero between
// them. The middle target at 3.5 gets 100 x (5 - 3.5) / (5 - 2) = 50, and the near one at 1 gets
// the whole 100.
TEST_F(Explosions, DamageFallsOffLinearlyBetweenTheRadii) {
  Target near, middle, far;
  AddBox(CVector3(1, 0, 0), CVector3(0.2f, 0.2f, 0.2f), &near);
  AddBox(CVector3(0, 3.5f, 0), CVector3(0.2f, 0.2f, 0.2f), &middle);
  AddBox(CVector3(-6, 0, 0), CVector3(0.2f, 0.2f, 0.2f), &far);
  CExplosion explosion(0, CVector3(0, 0, 0));
  // The radius is set before Activate, which deals the damage at once, so a later change would not
  // reach the targets.
  explosion.m_fullDamageRadius = 2.0f;
  explosion.m_damageKind = 3;
  // Type 0 sets these defaults in the constructor, and the expected amounts below are worked out
  // from them.
  EXPECT_EQ(explosion.m_blastRadius, 5.0f);
  EXPECT_EQ(explosion.m_damage, 100.0f);
  explosion.Activate();
  EXPECT_EQ(near.events, 1);
  EXPECT_FLOAT_EQ(near.amount, 100.0f);
  EXPECT_EQ(near.kind, 3);
  EXPECT_NEAR(middle.amount, 50.0f, 1e-3f);
  // Beyond the blast radius: an event of no damage, and a weaker push.
  EXPECT_EQ(far.amount, 0.0f);
  EXPECT_NEAR(near.push.Length(), 100.0f, 1e-3f);
}

// The target at 4 lies inside the small blast's radius of 5, so distance alone would not spare it.
// Both blasts use the same target, so the count must still be 0 before the large one goes off.
TEST_F(Explosions, AWallShieldsFromASmallBlastButNotFromALargeOne) {
  Target behind;
  AddBox(CVector3(4, 0, 0), CVector3(0.2f, 0.2f, 0.2f), &behind);
  // The wall spans x 1.9 to 2.1 and reaches 10 units to either side, so it cuts the straight line
  // from the origin to the target. It has no node and so takes no damage itself.
  AddBox(CVector3(2, 0, 0), CVector3(0.1f, 10, 10), nullptr);
  CExplosion small(0, CVector3(0, 0, 0));
  small.Activate();
  EXPECT_EQ(behind.events, 0);
  CExplosion large(4, CVector3(0, 0, 0));
  EXPECT_TRUE(large.IsLargeExplosion());
  large.Activate();
  // A shielded target of a large explosion still gets its event, but with an amount of 0, unlike
  // the small blast, which sends nothing at all.
  EXPECT_EQ(behind.events, 1);
  EXPECT_EQ(behind.amount, 0.0f);
}

TEST_F(Explosions, TheAttackerCanTakeFullDamageAndTheCentreIsNeverShielded) {
  Target attacker;
  // At 4.5 of 5 the linear fall-off would leave a small part of the damage for any full-damage
  // radius below 4.5. Getting exactly 100 therefore shows that the attacker's flag overrides the
  // distance.
  AddBox(CVector3(4.5f, 0, 0), CVector3(0.2f, 0.2f, 0.2f), &attacker);
  CExplosion explosion(0, CVector3(0, 0, 0));
  explosion.m_attacker = &attacker;
  explosion.m_attackerTakesFullDamage = true;
  explosion.Activate();
  EXPECT_FLOAT_EQ(attacker.amount, 100.0f);
  Target standing;
  // This node has a position but no body in the world. It stands straight above the blast, away
  // from the attacker's box on the x axis, so nothing lies between it and the centre.
  standing.SetPosition(CVector3(0, 0, 5));
  CExplosion above(0, CVector3(0, 0, 0));
  EXPECT_FALSE(above.CheckForObstructions(standing));
}

// Half of the radius of 5 is 2.5. The first blast is 2 away from the grenade and shortens its fuse
// to 5; the second, at x -1, is 3 away and leaves the fuse alone although the grenade is still
// inside the blast radius.
TEST_F(Explosions, ALiveGrenadeWithinHalfTheRadiusGoesOffFiveFramesLater) {
  ThrownBulletProperties* definition = AddThrownDefinition(1);
  definition->flags = ThrownBulletProperties::kTimed;
  CBullet* bullet = CBulletFactory::CreateBullet(1, 0, false, CVector3(2, 0, 0), CVector3(1, 0, 0), 0.0f, 255, 0.0f,
                                                 nullptr, 0);
  ASSERT_NE(bullet, nullptr);
  CThrownBullet* grenade = bullet->AsThrown();
  // The grenade itself is the node of this box, so the blast finds it through its body.
  AddBox(CVector3(2, 0, 0), CVector3(0.1f, 0.1f, 0.1f), grenade);
  CExplosion explosion(0, CVector3(0, 0, 0));
  explosion.Activate();
  EXPECT_EQ(grenade->GetFuse(), 5.0f);
  // Beyond half the radius the fuse is left alone.
  grenade->SetFuse(100.0f);
  CExplosion distant(0, CVector3(-1, 0, 0));
  distant.Activate();
  EXPECT_EQ(grenade->GetFuse(), 100.0f);
}

TEST(ExplosionShellShock, TypesAndIntensitiesByDistance) {
  struct Case {
    int type;
    // Distance from the centre divided by the blast radius, so 2 units from a blast of radius 5 is
    // 0.4 and values above 1 lie outside the blast.
    float n;
    bool obstructed;
    // The type drops from 2 close by through 1 to 0 further out, and -1 means no shock. An
    // obstruction lowers it too: at 0.8 a type 0 explosion gives 1 in the open and 0 with a weaker
    // intensity behind cover.
    int shockType;
    float intensity;
  };
  const Case cases[] = {
      {0, 0.4f, false, 2, 1.0f},     {0, 0.8f, false, 1, 1.0f},   {0, 0.8f, true, 0, 0.618f},
      {0, 1.2f, false, 0, 1.0f},     {0, 1.6f, false, -1, 0.0f},  {4, 0.3f, false, 2, 1.0f},
      {4, 2.0f, false, 0, 0.0744f},  {4, 2.6f, false, -1, 0.0f},
  };
  for (const Case& c : cases) {
    const CExplosion explosion(c.type, CVector3(0, 0, 0));
    const CExplosion::ShellShock shock = explosion.ShellShockAt(c.n, c.obstructed);
    EXPECT_EQ(shock.type, c.shockType) << c.type << " " << c.n;
    // Without a shock the intensity carries no meaning, so it is compared just for types from 0
    // up.
    if (c.shockType >= 0) {
      EXPECT_NEAR(shock.intensity, c.intensity, 1e-4f) << c.type << " " << c.n;
    }
  }
}

// The last entry of both tables stands for a type out of range: 99 for the radius and -1 for the
// damage. Both fall back to the values of type 0, 5 and 100.
TEST(ExplosionTypes, RadiusAndDamageByType) {
  const float radii[] = {5, 7.5f, 10, 15, 25, 50, 5};
  const float damage[] = {100, 150, 200, 250, 500, 1000, 100};
  for (int type = 0; type < 7; ++type) {
    EXPECT_EQ(CExplosion::GetBlastRadiusForExplosionType(type == 6 ? 99 : type), radii[type]);
    EXPECT_EQ(CExplosion::GetDamageForExplosionType(type == 6 ? -1 : type), damage[type]);
  }
  EXPECT_FALSE(CExplosion(3, CVector3(0, 0, 0)).IsLargeExplosion());
  EXPECT_TRUE(CExplosion(4, CVector3(0, 0, 0)).IsLargeExplosion());
}

// A player's avatar with a body: it counts the damage events and reactions that reach
// it and keeps the last push.
class BlastPlayer : public PlayerSP, public IEventReceiver {
 public:
  using PlayerSP::operator new;
  using PlayerSP::operator delete;
  // The players are elements of a vector that frees them, so Destroy must not release anything.
  void Destroy() override {}
  // The player returns itself, so a damage event sent to its receiver ends in HandleEventOrMessage
  // below.
  IEventReceiver* GetEventReceiver() override { return this; }
  bool HandleEventOrMessage(IEvent& event) override {
    // Other events are accepted but not counted, so events holds damage events alone.
    if (event.GetUID() == DamageEvent::kUID) ++events;
    return true;
  }
  void ReactToExplosion(const CVector3&, const CVector3&, float radius, float n) override {
    ++reactions;
    reactionRadius = radius;
    reactionDistance = n;
  }
  void ApplyForceTo(const CVector3& direction, float magnitude, float) override { push = direction * magnitude; }
  int events = 0;
  int reactions = 0;
  float reactionRadius = 0.0f;
  float reactionDistance = 0.0f;
  CVector3 push{0, 0, 0};
};

// The two blasts are 200 apart, so neither reaches the other's players: the one at x 250 is 50
// from the large blast, n 50 / 25 = 2, but n 50 from the small one. The five around the origin lie
// in different directions, so no box shields another.
TEST_F(Explosions, PlayersFeelTheBlastAsShellShockAndPushWithinIt) {
  struct Case {
    CVector3 at;  // from a blast of radius 5 at the origin, or of radius 25 at x 200
    bool staticCamera;
    bool within;
    int type;
    float intensity;
  };
  const Case cases[] = {
      {CVector3(2, 0, 0), false, true, 2, 1.0f},     // n 0.4
      {CVector3(0, 4, 0), false, true, 1, 1.0f},     // n 0.8
      {CVector3(-7, 0, 0), false, false, 0, 1.0f},   // n 1.4: shock without event or push
      {CVector3(0, -9, 0), false, false, -1, 0.0f},  // n 1.8: nothing
      {CVector3(0, 3, 3), true, true, -1, 0.0f},     // static camera: event and push only
      {CVector3(250, 0, 0), false, false, 0, 0.0744f},
  };
  // The vector gets its full size at once because AddBox is given pointers to its elements;
  // growing it later would leave those pointers dangling.
  std::vector<BlastPlayer> players(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    players[i].SetPosition(cases[i].at);
    players[i].SetStaticCameraInUse(cases[i].staticCamera);
    AddBox(cases[i].at, CVector3(0.2f, 0.2f, 0.2f), &players[i]);
  }
  CExplosion small(0, CVector3(0, 0, 0));
  small.Activate();
  CExplosion large(4, CVector3(200, 0, 0));
  large.Activate();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const BlastPlayer& player = players[i];
    EXPECT_EQ(player.events, c.within ? 1 : 0) << i;
    EXPECT_EQ(player.reactions, c.within ? 1 : 0) << i;
    EXPECT_EQ(player.push.Length() > 0.0f, c.within) << i;
    const ShellShockManager& shock = player.GetShellShockManager();
    // A manager that is not active may still hold a type, so its state is mapped to -1 before the
    // comparison.
    EXPECT_EQ(shock.GetState() == ShellShockManager::kActive ? shock.GetType() : -1, c.type) << i;
    EXPECT_NEAR(shock.GetState() == ShellShockManager::kActive ? shock.GetStrength() : 0.0f, c.intensity, 1e-3f) << i;
  }
  EXPECT_FLOAT_EQ(players[0].reactionRadius, 5.0f);
  EXPECT_FLOAT_EQ(players[0].reactionDistance, 0.4f);
  // The force handed to aiming is the shock's n, 7 / 5 = 1.4, and it is set although this player
  // got no event and no push.
  EXPECT_FLOAT_EQ(players[2].Aiming().GetExplosionForce(), 1.4f);
  EXPECT_NEAR(players[5].Aiming().GetExplosionForce(), 2.0f, 1e-5f);
  // The shocks' screen effects and sound are not left behind.
  CBloomFilter::GetSingleton()->ResetSettings();
  CBlurFilter::GetSingleton()->ResetSettings();
  MotionBlur::StopFrameBlur();
  DeactivateBus(ShellShockManager::kShellShockBus, ShellShockManager::kBusSlot);
}

}  // namespace
