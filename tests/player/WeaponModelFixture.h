#pragma once
// A first-person weapon model on a record of its own, as the player makes it, with the
// script its weapon class gives it: a level with a physics world, the script timers,
// the weapon and bullet pools and a few render nodes. The test's records are read by
// ReadRecords; MakeModel builds the model, owned by a bare scene node, holding `count`
// rounds. Everything is undone at tear-down.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "game/Timer.h"
#include "objects/CBulletFactory.h"
#include "objects/CWeaponFactory.h"
#include "player/weapon/PlayerWeaponObject.h"
#include "render/RenderNodeFactory.h"
#include "scene/CDestructorQueue.h"
#include "tests/objects/AnimObjectSupport.h"
#include "tests/objects/WeaponTestSupport.h"
#include "world/HavokBase.h"

namespace player_test {

class WeaponModelFixture : public anim_test::LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    ASSERT_TRUE(CreateHavokWorld());
    ESM::Timer::Init();
    PlayerWeaponObject::InitClass();
    kestrel::test::RegisterWeaponRecords();
    CWeaponFactory::Init();
    CBulletFactory::Init();
    RenderNodeFactory::Init(RenderNodeFactory::Counts{4, 4, 0, 0});
  }
  void TearDown() override {
    Drop();
    ESM::Timer::Shutdown();
    CWeaponFactory::Shutdown();
    CBulletFactory::Shutdown();
    kestrel::test::UnregisterWeaponRecords();
    PlayerWeaponObject::Shutdown();
    LevelFixture::TearDown();
    ReleaseHavokWorld();
  }
  static void ReadRecords(const std::string& text) { Parse(text); }
  // The model of `record` holding `count` rounds; its script object.
  BSObject* MakeModel(const char* record, int count) {
    model_ = std::make_unique<PlayerWeaponObject>(Id(record), 0, 0.0f);
    model_->InitProperties(Id(record));
    model_->Init(Id(record), count, &owner_);
    return model_->GetScriptObject();
  }
  void Send(uint32_t event) { model_->TriggerScriptEvent(static_cast<int>(event), nullptr); }
  void Drop() {
    model_.reset();
    CDestructorQueue::Reset();
  }

  SceneNode owner_;
  std::unique_ptr<PlayerWeaponObject> model_;
};

}  // namespace player_test
