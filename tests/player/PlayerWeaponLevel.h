#pragma once
// The walking world's player in a level whose stream holds "PlayerWeaponType"
// records with skeletons and "StaticObjectType" records: the records are read through
// the level's asset table and handlers, then the render-node, static-object and weapon
// pools start as the level load starts them. TearDown ends the level and puts the
// handlers back.

#include <gtest/gtest.h>

#include <string>

#include "anim/Skeleton.h"
#include "core/AssetTable.h"
#include "core/Registry.h"
#include "core/ResourceManager.h"
#include "core/ResourceTypeHandlers.h"
#include "objects/CWeaponFactory.h"
#include "objects/DumpObjects.h"
#include "objects/StaticObjectFactory.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/CStaticMesh.h"
#include "render/RenderNodeFactory.h"
#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/player/PlayerWorld.h"

namespace playertest {

class PlayerWeaponLevel : public PlayerWorld {
 protected:
  void SetUp() override {
    namespace RM = Vantor::ResourceManager;
    PlayerWorld::SetUp();
    System::Registry::Manager::InitClass();
    ASSERT_TRUE(System::AssetTable::InitClass());
    ASSERT_TRUE(Loading::ResourceManager::DefaultType::InitClass());
    savedDefault_ = RM::GetDefaultHandler();
    RM::RegisterDefault(Loading::ResourceManager::g_DefaultHandler);
    StaticObjectFactory::InitClass();
    PlayerWeaponObject::InitClass();
    RM::Register(PlayerWeaponObject::sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
    kestrel::test::RegisterWeaponRecords();
    CScene::g_scene.Reset();
    CDumpObjectContainer::GetSingleton().Reset();
  }
  void TearDown() override {
    namespace RM = Vantor::ResourceManager;
    if (player_ != nullptr) player_->Inventory().DestroyAll();
    player_.reset();
    CScene::g_scene.Reset();
    CDestructorQueue::Reset();
    CDumpObjectContainer::GetSingleton().Reset();
    CWeaponFactory::Shutdown();
    StaticObjectFactory::Shutdown();
    RenderNodeFactory::Shutdown();
    PlayerWeaponObject::Shutdown();
    RM::Unregister(PlayerWeaponObject::sPlayerWeaponHandler);
    kestrel::test::UnregisterWeaponRecords();
    ORVO::Character::Skeleton::Shutdown();
    CStaticMesh::ReleaseAllImages();
    System::AssetTable::Shutdown();
    Loading::ResourceManager::g_DefaultHandler->Shutdown();
    RM::RegisterDefault(savedDefault_);
    PlayerWorld::TearDown();
  }

  // Reads the level's records and starts its pools; the player stands at the origin.
  void Load(const std::string& records) {
    kestrel::test::ReadLevelStream(records);
    RenderNodeFactory::Init(RenderNodeFactory::Counts{8, 8, 0, 0});
    StaticObjectFactory::Init(StaticObjectFactory::Counts{8, 8, 8});
    CWeaponFactory::Init();
    StartAt({0.0f, 0.0f, 0.0f});
  }
  static uint32_t Id(const char* name) { return kestrel::tools::LevelStreamId(name); }

 private:
  Vantor::ResourceManager::Handler* savedDefault_ = nullptr;
};

}  // namespace playertest
