// The damage event: the side a hit came from and the two cones behind the victim, the
// hit location a struck bone gives, and what each initialiser records of the attacker.

#include <gtest/gtest.h>

#include <cmath>

#include "core/NameCrc.h"
#include "scene/CBullet.h"
#include "scene/CCollision.h"
#include "scene/DamageEvent.h"
#include "scene/SceneNode.h"
#include "tests/scene/TeamAttacker.h"

namespace {

using Attacker = scene_test::TeamAttacker;

// Feeds DamageEvent with hand-picked dot products, bone names, attackers and bullets, and reads
// back what it derives from them. Two dot products against the victim's axes settle both the side
// of the hit and two separate behind flags, and a bone's CRC together with such flags settles the
// hit location. The initialisers fill an event for one kind of damage and copy the attacker's team
// and soldier mark into it, so those facts survive the attacker, while the reference to him does
// not.
TEST(DamageEventTest, DirectionAndBehindConesFollowTheDotProducts) {
  // Values come in pairs on either side of an edge, such as 0.7071 and 0.7072 around the cosine of
  // 45 degrees, so a change from a strict to an inclusive comparison shows up in a row.
  struct Case {
    float f, r;
    DamageEvent::EHitDirection direction;
    bool narrow, wide;
  };
  // f: victim forward . shot direction; r: victim rightward . shot direction.
  const Case cases[] = {
      {0.0f, -0.7072f, DamageEvent::kRight, false, false},  // travelling to his left: from his right
      {0.0f, -0.7071f, DamageEvent::kBack, false, false},   // on the edge: not from the right
      {0.0f, 0.7072f, DamageEvent::kLeft, true, true},
      {0.0f, 0.7071f, DamageEvent::kBack, true, true},
      {-0.1f, 0.5f, DamageEvent::kFront, true, true},
      {-1.0f, 0.0f, DamageEvent::kFront, false, false},
      {1.0f, 0.0f, DamageEvent::kBack, true, true},
      {0.7072f, -0.5f, DamageEvent::kBack, true, true},     // inside the narrow cone
      {0.7071f, -0.5f, DamageEvent::kBack, false, true},    // narrow edge: the side decides
      {0.31f, -0.5f, DamageEvent::kBack, false, true},      // inside the wide cone only
      {0.30902f, -0.5f, DamageEvent::kBack, false, false},  // wide edge: the side decides
      {-0.30902f, 0.5f, DamageEvent::kFront, true, false},  // opposite wide cone
      {-0.7071f, 0.5f, DamageEvent::kFront, false, false},  // opposite narrow cone
  };
  for (const Case& c : cases) {
    DamageEvent event;
    // The side test on r comes first: below about -0.7071 is right, above 0.7071 is left, and
    // otherwise f picks front when negative and back when not. Each cone flag is true when f is
    // past its edge, false when f is at or past the opposite edge, and in between follows the sign
    // of r. For f = 0.31, r = -0.5 the direction is back, the wide flag is true by f, and the
    // narrow one is false by r.
    event.SetHitDirectionFromDotProducts(c.f, c.r);
    EXPECT_EQ(event.GetHitDirection(), c.direction) << c.f << ", " << c.r;
    EXPECT_EQ(event.GetBehindNarrow(), c.narrow) << c.f << ", " << c.r;
    EXPECT_EQ(event.GetBehindWide(), c.wide) << c.f << ", " << c.r;
  }
}

TEST(DamageEventTest, BonesGiveHitLocationsTurnedByTheConesBehind) {
  // The flags are inputs handed to the call, not the ones an event works out from its own shot
  // direction.
  struct Case {
    const char* bone;
    bool narrow, wide;
    int32_t location;
  };
  const Case cases[] = {
      {"JO_head", false, false, 1},      {"JO_head", true, false, 1},        {"JO_head", false, true, 0},
      {"JO_neck", true, true, 2},        {"JO_wrist_L", false, false, 3},    {"JO_elbow_L", false, false, 4},
      {"JO_shoulder_L", false, false, 5}, {"JO_wrist_R", false, false, 6},   {"JO_elbow_R", false, false, 7},
      {"JO_shoulder_R", false, false, 8}, {"JO_thoracic", false, false, 12}, {"JO_thoracic", true, false, 10},
      {"JO_thoracic", false, true, 12},  {"JO_ankle_L", false, false, 13},   {"JO_knee_L", false, false, 14},
      {"JO_hip_L", false, false, 15},    {"JO_ankle_R", false, false, 16},   {"JO_knee_R", false, false, 17},
      {"JO_hip_R", false, false, 18},    {"JO_pelvis", false, false, 20},    {"JO_pelvis", true, false, 19},
      {"JO_lumbar2", false, false, 20},  {"JO_lumbar2", true, true, 19},     {"JO_spine", true, true, 9},
      {"jo_head", false, false, 9},  // names are case-sensitive
  };
  for (const Case& c : cases) {
    DamageEvent event;
    // With false the case of the name counts: jo_head hashes to another value than JO_head and
    // ends up at 9, the location for bones without one of their own.
    const uint32_t bone = kestrel::core::Crc32OfName(c.bone, false);
    // Only some bones react to the flags. The wide flag turns the head from 1 to 0; the narrow
    // flag turns the thoracic bone from 12 to 10 and the pelvis from 20 to 19. The narrow flag
    // alone leaves the head at 1, and the wide flag alone leaves the thoracic bone at 12.
    EXPECT_EQ(event.SetHitLocationFromBoneCRC(bone, c.narrow, c.wide), c.location) << c.bone;
    EXPECT_EQ(event.GetHitLocation(), c.location) << c.bone;
    // The bone is recorded as given, even when it has no location of its own.
    EXPECT_EQ(event.GetHitBone(), bone) << c.bone;
  }
}

TEST(DamageEventTest, InitialisersRecordTypeAmountWeaponAndTheAttackersTeam) {
  Attacker soldier(2, SceneRole::Soldier);
  // 0x101 has a bit above the low byte, so the recorded team must come out as 0x101 & 0xFF = 1.
  Attacker player(0x101, SceneRole::Player);
  DamageEvent fresh;
  EXPECT_EQ(fresh.GetWeapon(), DamageEvent::kNoWeapon);
  EXPECT_EQ(fresh.GetHitCount(), 1);
  EXPECT_EQ(fresh.GetDamageType(), DamageEvent::kGeneric);

  DamageEvent melee;
  melee.InitializeAsMeleeDamage(&soldier, nullptr, 30.0f, CVector3(1, 2, 3), CVector3(0, 1, 0));
  EXPECT_EQ(melee.GetDamageType(), DamageEvent::kMelee);
  EXPECT_EQ(melee.GetWeapon(), DamageEvent::kMeleeWeapon);
  EXPECT_EQ(melee.GetAmount(), 30.0f);
  EXPECT_EQ(melee.GetSourceTeam(), 2);
  EXPECT_TRUE(melee.GetSourceIsSoldier());
  EXPECT_FALSE(melee.IsSourceAPlayer());
  EXPECT_EQ(melee.GetHitPosition(), CVector3(1, 2, 3));
  EXPECT_EQ(melee.GetMeleeDirection(), CVector3(0, 1, 0));

  // The team is its low 8 bits; a player is no soldier.
  DamageEvent explosion;
  explosion.InitializeAsExplosionDamage(&player, nullptr, 50.0f, CVector3(4, 5, 6));
  EXPECT_EQ(explosion.GetDamageType(), DamageEvent::kExplosion);
  EXPECT_TRUE(explosion.IsExplosion());
  EXPECT_EQ(explosion.GetSourceTeam(), 1);
  EXPECT_FALSE(explosion.GetSourceIsSoldier());
  EXPECT_TRUE(explosion.IsSourceAPlayer());
  EXPECT_EQ(explosion.GetHitPosition(), CVector3(4, 5, 6));

  // Without an attacker the team and soldier mark stay as they were.
  melee.InitializeAsSuicideDamage(40.0f);
  EXPECT_EQ(melee.GetAttacker(), nullptr);
  EXPECT_EQ(melee.GetDamageType(), DamageEvent::kSuicide);
  EXPECT_EQ(melee.GetAmount(), 40.0f);
  // The event is reused on purpose: a fresh one could not show that the 2 and the soldier mark
  // from the melee hit are left in place.
  EXPECT_EQ(melee.GetSourceTeam(), 2);
  EXPECT_TRUE(melee.GetSourceIsSoldier());

  // Vanish and send-back carry no amount; a fall is the faller's own.
  DamageEvent vanish;
  vanish.InitializeAsVanishDamage();
  EXPECT_EQ(vanish.GetDamageType(), DamageEvent::kVanish);
  EXPECT_EQ(vanish.GetAmount(), 0.0f);
  DamageEvent back;
  back.InitializeAsSendBackToSpawnerDamage();
  EXPECT_EQ(back.GetDamageType(), DamageEvent::kSendBackToSpawner);
  DamageEvent fall;
  fall.InitializeAsFallingDamage(&soldier, 12.0f);
  EXPECT_EQ(fall.GetDamageType(), DamageEvent::kFalling);
  EXPECT_EQ(fall.GetAttacker(), &soldier);
}

TEST(DamageEventTest, TheAttackerReferenceClearsWhenTheAttackerGoes) {
  // Declared outside the block so that it outlives both the attacker and the event it is copied
  // from.
  DamageEvent copy;
  {
    Attacker soldier(2, SceneRole::Soldier);
    DamageEvent event;
    event.InitializeAsGenericDamage(&soldier, nullptr, 10.0f);
    // The copy needs a tracked reference of its own. If it took over a bare pointer, it would
    // still name the soldier after the block has ended.
    copy = event;
    EXPECT_EQ(copy.GetAttacker(), &soldier);
  }
  EXPECT_EQ(copy.GetAttacker(), nullptr);
  EXPECT_EQ(copy.GetNotifyReceiver(), nullptr);
  // The team was stored as a value at initialisation, so it can still be read once the attacker is
  // gone.
  EXPECT_EQ(copy.GetSourceTeam(), 2);
}

TEST(DamageEventTest, ABulletTakesItsSideFromTheVictimsAxes) {
  struct Case {
    CVector3 velocity;
    DamageEvent::EHitDirection direction;
    bool narrow, wide;
  };
  // The victim faces +y with his right along +x.
  const Case cases[] = {
      {CVector3(0, -10, 0), DamageEvent::kFront, false, false},
      {CVector3(0, 10, 0), DamageEvent::kBack, true, true},
      {CVector3(10, 0, 0), DamageEvent::kLeft, true, true},
      {CVector3(-10, 0, 0), DamageEvent::kRight, false, false},
  };
  SceneNode victim;
  for (const Case& c : cases) {
    // Bullet and event are made anew for each case, so no side or flag carries over from the one
    // before.
    CBullet bullet;
    bullet.SetVelocity(c.velocity);
    CCollision collision;
    DamageEvent event;
    // The shot direction is the normalised velocity. (10, 0, 0) becomes (1, 0, 0), giving f = 0
    // and r = 1: from the left, with both flags true through the sign of r. (-10, 0, 0) gives r =
    // -1, hence right and both false.
    event.InitializeAsBulletDamage(nullptr, &victim, 25.0f, bullet, collision);
    EXPECT_EQ(event.GetDamageType(), DamageEvent::kBullet);
    EXPECT_EQ(event.GetHitDirection(), c.direction) << c.velocity.x << ", " << c.velocity.y;
    EXPECT_EQ(event.GetBehindNarrow(), c.narrow) << c.velocity.x << ", " << c.velocity.y;
    EXPECT_EQ(event.GetBehindWide(), c.wide) << c.velocity.x << ", " << c.velocity.y;
    // The velocities have length 10, so a length of 1 shows that the stored direction was scaled.
    EXPECT_NEAR(std::sqrt(event.GetBulletDirection().LengthSquared()), 1.0f, 1e-6f);
  }
}

}  // namespace
