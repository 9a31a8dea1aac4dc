#pragma once
// A test's armed soldier: an Axis soldier at the origin facing +y, of an archetype
// that fires bursts of 5, throws a grenade every 5 s out to 30 m, targets out to 50 m,
// aims with lag rates 1 (at 50 m) to 3 (at 0 m) a second and calls a shot good within
// 5 degrees; with a rifle of the burst-firing class (a shot every 10 frames, recoil
// climb 1 to 2 degrees) and a grenade in his hands and a target standing before him.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ai/agent/ArchetypeFields.h"
#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/WeaponController.h"
#include "core/GameTicks.h"
#include "scene/WeaponClass.h"
#include "tests/ai/StandingTarget.h"
#include "tests/objects/SoldierTestSupport.h"

namespace weapontest {

using namespace soldier_test;

using aitest::StandingTarget;

inline std::string Field(uint32_t id, const char* value) {
  char line[96];
  std::snprintf(line, sizeof line, "field @%u 1 %s\n", id, value);
  return line;
}

constexpr uint32_t kBurstClass = WeaponClass::kBurstGun;
constexpr uint32_t kSingleShotClass = WeaponClass::kSingleShotGun;

class WeaponControllers : public Soldiers {
 protected:
  void SetUp() override {
    Soldiers::SetUp();
    ASSERT_TRUE(AI::Archetype::CArchetypeManager::InitClass());
    // Bursts of 5, a throw every 5 s out to 30 m.
    Parse("resource Grenadier ArchetypeType\n" + Field(ArchetypeField::kBurstMin, "i:5") +
          Field(ArchetypeField::kBurstMax, "i:5") + Field(ArchetypeField::kThrowIntervalMin, "f:5") +
          Field(ArchetypeField::kThrowIntervalMax, "f:5") + Field(ArchetypeField::kThrowRange, "f:30") +
          Field(ArchetypeField::kTargetingRange, "f:50") +
          Field(ArchetypeField::kGoodShotTolerance, "f:5") + Field(ArchetypeField::kAimLagAtRange, "f:1") +
          Field(ArchetypeField::kAimLagAtZeroRange, "f:3") +
          "resource Rifle EnemyWeaponType\nfield ClipSize 1 i:30\nfield FireInterval 1 i:10\n"
          "field AiAimOffsetMin 1 f:1\nfield AiAimOffsetMax 1 f:2\nfield WeaponClass 2 crc:@" +
          std::to_string(kBurstClass) +
          "\nfield ProjectileBulletType 2 crc:Round\n"
          "resource Carbine EnemyWeaponType\nfield ClipSize 1 i:30\nfield AiWeaponFlag 1 i:1\n"
          "field WeaponClass 2 crc:@" +
          std::to_string(kSingleShotClass) +
          "\nfield ProjectileBulletType 2 crc:Round\n"
          "resource Grenade EnemyWeaponType\nfield ClipSize 1 i:1\nfield ThrownBulletType 2 crc:Pineapple\n");
    Prepare(soldier, CSoldierObject::kAxis);
    soldier.SetWeaponSlot(CSoldierObject::kPrimaryWeapon, Id("Rifle"));
    soldier.SetWeaponSlot(CSoldierObject::kGrenade, Id("Grenade"));
    ASSERT_NE(Agent().GetArchetype(), nullptr);
    ASSERT_EQ(Agent().GetArchetype()->burstMax, 5);
    Agent().WeaponSystem().Init(&Agent());
    Agent().Targeting().SetCurrentTarget(&target, 100.0f, true);
  }
  void TearDown() override {
    Agent().Targeting().SetCurrentTarget(nullptr, 0.0f, false);
    Agent().Actions().ClearActionList();
    soldier.RemoveAndDestroyWeapons();
    AI::Archetype::CArchetypeManager::Shutdown();
    Soldiers::TearDown();
  }
  SoldierAI& Agent() { return soldier.GetAgent(); }
  WeaponController& Weapons() { return Agent().WeaponSystem(); }
  CWeapon& Rifle() { return *soldier.GetWeaponSlot(CSoldierObject::kPrimaryWeapon); }
  // Lets the seconds pass for the weapon controller.
  void Wait(float seconds) { Weapons().Update(seconds * kTicksPerSecond); }

  CSoldierObject soldier;
  StandingTarget target{CVector3(0, 20, 0)};
};

}  // namespace weapontest
