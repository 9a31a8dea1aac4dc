#pragma once
// What the weapon and bullet tests share: a level with a physics world and the weapon
// and bullet pools, the record handlers registered for the time of a test, and a
// level stream read from its text form.

#include "objects/EncounterManager.h"
#include "objects/HotSpotManager.h"
#include "objects/HotSpotPoint.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ResourceManager.h"
#include "core/ResourceStreamSource.h"
#include "objects/CBulletFactory.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "tests/objects/FixedBox.h"
#include "tools/writers/LevelStreamWriter.h"
#include "world/HavokBase.h"

namespace kestrel::test {

namespace RM = Vantor::ResourceManager;

// Reads a level stream built from the text form; the stream must complete.
inline void ReadLevelStream(const std::string& text) {
  std::string error;
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(text, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  RM::MemoryStreamSource source(bytes.data(), static_cast<int32_t>(bytes.size()), "test/level_a.str");
  RM::StreamInstance& stream = RM::ProcessStream(source);
  for (int calls = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && calls < 10000; ++calls) {
    RM::ReadStream(stream);
  }
  EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
  RM::Terminate(stream);
}

// The weapon and bullet record handlers, made and registered for a test's time.
inline void RegisterWeaponRecords() {
  CWeapon::InitClass();
  CProjectileBullet::InitClass(nullptr);
  CThrownBullet::InitClass();
  RM::Register(CWeapon::GetEnemyWeaponHandler(), RM::CreateID("EnemyWeaponType"));
  RM::Register(CWeapon::GetWeaponModifierHandler(), RM::CreateID("WeaponModifierType"));
  RM::Register(CProjectileBullet::GetHandler(), RM::CreateID("ProjectileBulletType"));
  RM::Register(CThrownBullet::GetHandler(), RM::CreateID("ThrownBulletType"));
}
inline void UnregisterWeaponRecords() {
  RM::Unregister(CWeapon::GetEnemyWeaponHandler());
  RM::Unregister(CWeapon::GetWeaponModifierHandler());
  RM::Unregister(CProjectileBullet::GetHandler());
  RM::Unregister(CThrownBullet::GetHandler());
}

// A level: the physics world, the weapon and bullet pools and the record handlers.
// Everything goes at TearDown: the scene's nodes, the pools, the definitions, the
// handlers' registrations and the world.
class WeaponLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    HotSpotManager::Instance()->InitClass();
    ASSERT_TRUE(CreateHavokWorld());
    RegisterWeaponRecords();
    CWeaponFactory::Init();
    CBulletFactory::Init();
  }
  void TearDown() override {
    for (kestrel::physics::ObjectId body : m_bodies) kestrel::physics::RemoveEntity(body);
    m_bodies.clear();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    HotSpotManager::Instance()->Reset();
    AI::EncounterManager::Reset();
    CBulletFactory::Shutdown();
    CWeaponFactory::Shutdown();
    UnregisterWeaponRecords();
    ReleaseHavokWorld();
  }

  // A fixed box in the world (group 1), owned by the node when one is given, which is
  // placed at the box's centre. Removed at TearDown.
  kestrel::physics::ObjectId AddBox(const CVector3& position, const CVector3& half, SceneNode* owner) {
    namespace kit = kestrel::physics;
    const kit::ObjectId body = objects_test::AddFixedBox(position, half, 1);
    if (owner != nullptr) {
      owner->SetPosition(position);
      kit::AddProperty(body, Physics::kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
    }
    m_bodies.push_back(body);
    return body;
  }

  // One projectile definition of the id, filled by the caller.
  static ProjectileBulletProperties* AddProjectileDefinition(uint32_t id) {
    if (CBulletFactory::GetNumProjectileDefs() == 0) CBulletFactory::AnnounceProjectileDefs(4);
    return CBulletFactory::AddProjectileDef(id);
  }
  static ThrownBulletProperties* AddThrownDefinition(uint32_t id) {
    if (CBulletFactory::GetNumThrownDefs() == 0) CBulletFactory::AnnounceThrownDefs(4);
    return CBulletFactory::AddThrownDef(id);
  }

 private:
  std::vector<kestrel::physics::ObjectId> m_bodies;
};

}  // namespace kestrel::test
