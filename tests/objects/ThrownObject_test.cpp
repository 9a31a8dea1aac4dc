// Physics debris: the simple motion's gravity per update, bullets pushing debris,
// the physics body's impulses, kinds from type names and the end of a life.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/Checksum.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownObject.h"
#include "scene/CCollision.h"
#include "tests/objects/WeaponTestSupport.h"
#include "world/StaticObjectCollision.h"

namespace {

namespace kit = kestrel::physics;
using kestrel::test::WeaponLevel;

class Debris : public WeaponLevel {
 protected:
  void TearDown() override {
    delete piece;
    WeaponLevel::TearDown();
  }
  CThrownObject* Make(float life) {
    piece = new CThrownObject;
    piece->m_lifeTime = life;
    piece->Init();
    return piece;
  }
  CProjectileBullet* Bullet(const CVector3& direction, float speed) {
    if (CBulletFactory::GetNumProjectileDefs() == 0) AddProjectileDefinition(1);
    CBullet* bullet = CBulletFactory::CreateBullet(1, 0, true, CVector3(0, 0, 0), direction, speed, 255, 0.0f,
                                                   nullptr, 0);
    return bullet != nullptr ? bullet->AsProjectile() : nullptr;
  }
  CThrownObject* piece = nullptr;
};

TEST_F(Debris, GravityIsAddedOncePerUpdateWhateverTheFrameLength) {
  CThrownObject* object = Make(100.0f);
  EXPECT_EQ(object->m_mass, 5.0f);
  EXPECT_EQ(object->GetCollisionId(), 19u);
  object->SetVelocity(CVector3(0, 0, 0));
  object->BeginUpdate(1.0f);
  EXPECT_FLOAT_EQ(object->GetVelocity().z, -0.16349687f);
  EXPECT_NEAR(object->GetPosition().z, -0.16349687f / 59.94f, 1e-7f);
  object->BeginUpdate(2.0f);
  EXPECT_FLOAT_EQ(object->GetVelocity().z, -2.0f * 0.16349687f);
  // A resting object (never set moving) does not fall.
  CThrownObject resting;
  resting.m_lifeTime = 10.0f;
  resting.Init();
  resting.BeginUpdate(1.0f);
  EXPECT_EQ(resting.GetVelocity(), CVector3(0, 0, 0));
}

TEST_F(Debris, ASpinTurnsTheObjectAboutItsUnitAxisAndInitClearsIt) {
  CThrownObject* object = Make(100.0f);
  EXPECT_EQ(object->m_spinRate, 0.0f);
  object->SetVelocity(CVector3(0, 0, 0));
  object->m_flags = static_cast<uint8_t>(object->m_flags & ~CThrownObject::kGravity);
  // An axis of length 2 is kept as its direction: the turn stays a pure rotation.
  object->SetSpin(CVector3(2.0f, 0.0f, 0.0f), 35.0f);
  EXPECT_EQ(object->m_spinAxis, CVector3(1.0f, 0.0f, 0.0f));
  object->BeginUpdate(1.0f);
  const float angle = 35.0f / 59.94f;
  const CMatrix& turned = object->GetTMLocalToWorld();
  EXPECT_NEAR(turned.GetUp().Length(), 1.0f, 1e-6f);
  EXPECT_NEAR(turned.GetRight().x, 1.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(turned.GetFront().z), std::sin(angle), 1e-5f);
  EXPECT_EQ(object->GetPosition(), CVector3(0, 0, 0));
  // A zero axis spins nothing; Init clears the spin.
  object->SetSpin(CVector3(0, 0, 0), 35.0f);
  EXPECT_EQ(object->m_spinRate, 0.0f);
  object->SetSpin(CVector3(0, 0, 1), 35.0f);
  object->Init();
  EXPECT_EQ(object->m_spinRate, 0.0f);
  EXPECT_EQ(object->m_spinAxis, CVector3(0, 0, 0));
}

TEST_F(Debris, ABulletAddsItsVelocityTimesTheResponse) {
  CThrownObject* object = Make(100.0f);
  object->m_bulletResponse = 0.1f;
  CProjectileBullet* bullet = Bullet(CVector3(1, 0, 0), 3.0f);
  ASSERT_NE(bullet, nullptr);
  object->HandleBulletCollision(*bullet, CCollision());
  EXPECT_NEAR(object->GetVelocity().x, 0.3f, 1e-6f);
  EXPECT_EQ(object->m_state, CThrownObject::kMoving);
}

TEST_F(Debris, ABodyTakesEightTimesTheBulletAndASpinAcrossTheShot) {
  CThrownObject* object = Make(100.0f);
  // Without a body the impulse is refused; in the simple motion it is ignored.
  object->AddHavokImpulse(CVector3(1, 0, 0), CVector3(0, 0, 0));
  object->SetupHavokBody();
  ASSERT_NE(object->GetCollisionInstance(), nullptr);
  ASSERT_TRUE(object->GetCollisionInstance()->HasBody());
  EXPECT_EQ(object->m_motionMode, CThrownObject::kPhysicsBody);
  const kit::ObjectId body = object->GetCollisionInstance()->GetBody();
  EXPECT_EQ(kit::GetCollisionFilterInfo(body), 19u);
  CProjectileBullet* bullet = Bullet(CVector3(1, 0, 0), 1.0f);
  ASSERT_NE(bullet, nullptr);
  object->HandleBulletCollision(*bullet, CCollision());
  const kit::Vec3 linear = kit::GetLinearVelocity(body);
  const kit::Vec3 angular = kit::GetAngularVelocity(body);
  EXPECT_NEAR(linear.x, 8.0f / kit::GetMass(body), 1e-4f);  // an impulse of 8
  EXPECT_NEAR(angular.x, 0.0f, 1e-5f);
  EXPECT_LT(angular.y, 0.0f);                 // about -Y
  EXPECT_NEAR(angular.z, 0.0f, 1e-5f);
}

TEST_F(Debris, KindsComeFromTheTypeNames) {
  CThrownObject* object = Make(1.0f);
  struct Case {
    const char* name;
    int32_t kind;
  };
  for (const Case& c : {Case{"Helmet", CThrownObject::kHelmet}, Case{"Other", CThrownObject::kOther},
                        Case{"Shell", CThrownObject::kDefault}}) {
    object->SetTypeFromCRC(Vantor::Checksum::CRC32::Compute(c.name, 0, true));
    EXPECT_EQ(object->m_kind, c.kind) << c.name;
  }
}

TEST_F(Debris, AFlyingHelmetSoundsWhereItStrikesAndOtherDebrisIsSilent) {
  AddBox(CVector3(0, 0, -0.5f), CVector3(10, 10, 0.5f), nullptr);  // a floor without materials
  struct Case {
    const char* type;
    bool listener;
    bool sounds;
  };
  for (const Case& c : {Case{"Helmet", true, true}, Case{"Helmet", false, false}, Case{"Shell", true, false}}) {
    CThrownObject* object = Make(1000.0f);
    object->SetTypeFromCRC(Vantor::Checksum::CRC32::Compute(c.type, 0, true));
    CMatrix placed(true);
    placed.SetPos(CVector3(0, 0, 4));  // 3 units of fall onto the floor
    object->SetTMLocalToWorld(placed);
    if (c.listener) {
      object->SetupHavokBodyAndListener();
    } else {
      object->SetupHavokBody();
    }
    const kit::ObjectId body = object->GetCollisionInstance()->GetBody();
    EXPECT_EQ(kit::HasProperty(body, Physics::kPropertyCollisionListener), c.listener) << c.type;
    const int before = GetNumImpactSoundsPlayed();
    for (int i = 0; i < 180; ++i) kit::StepDeltaTime(Physics::g_phkWorld, 1.0f / 59.94f);
    const int played = GetNumImpactSoundsPlayed() - before;
    CMatrix landed;
    object->GetCollisionInstance()->GetTransform(landed);
    EXPECT_LT(landed.GetPos().z, 1.1f) << c.type;  // it landed on the floor
    if (c.sounds) {
      // The impact and perhaps a bounce or two, never a sound per resting step.
      EXPECT_GE(played, 1);
      EXPECT_LE(played, 4);
      EXPECT_EQ(GetLastImpactSoundIndex(), 0);  // the floor has no material table
    } else {
      EXPECT_EQ(played, 0) << c.type;
    }
    delete piece;  // takes its listener off the body with it
    piece = nullptr;
  }
}

TEST_F(Debris, AnObjectWithoutLifeIsMarkedAtItsFirstPostUpdateOnce) {
  CThrownObject* object = Make(0.0f);
  CScene::g_scene.Add(*object, nullptr);
  object->PostUpdate(1.0f);
  EXPECT_NE(object->m_flags & CThrownObject::kMarked, 0);
  object->MarkForDestruction(0);  // the second call does nothing
  CDestructorQueue::Execute();
  piece = nullptr;  // the queue destroyed it
}

}  // namespace
