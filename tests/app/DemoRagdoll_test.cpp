// The ragdoll on the demo level as the program runs it: the level stream's ragdoll
// records read at the level load, and the player's body dying one unit above the
// floor becoming a ragdoll that falls, settles and fades, ended by a respawn; one
// dying across a crate's side ends at once, one below the level is held at the bottom.

#include <gtest/gtest.h>

#include "anim/Ragdoll.h"
#include "anim/RagdollControlInfo.h"
#include "core/ResourceManager.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CAvatarBody.h"
#include "objects/CAvatarBodyPair.h"
#include "scene/IAvatarContext.h"
#include "scene/CScene.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

// This file's names stay its own when test files are compiled together.
namespace demo_ragdoll_test {

namespace {

uint32_t Id(const char* name) { return Vantor::ResourceManager::Id(name).GetValue(); }

class DemoRagdoll : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }
};

TEST_F(DemoRagdoll, TheLevelCarriesTheRagdollsBodiesAndJoints) {
  const auto* handler = ORVO::Anim::Control::RagdollControlInfo::GetHandler();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->GetNumRigidBodies(), 11u);
  EXPECT_EQ(handler->GetNumRagdollConstraints(), 10u);
  kestrel::physics::RigidBodyCinfo pelvis;
  ASSERT_TRUE(ORVO::Anim::Control::RagdollControlInfo::Instance()->GetRigidBodyInfo(344741708u, pelvis));
  EXPECT_FLOAT_EQ(pelvis.mass, 12.0f);
}

TEST_F(DemoRagdoll, ThePlayersBodyDiesIntoARagdollThatFallsSettlesAndEndsAtRespawn) {
  CAvatarBodyPair pair;
  ASSERT_TRUE(pair.Alloc(0, 1, Id("PlayerBody")));
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  ASSERT_NE(avatar, nullptr);
  pair.InitSkin(SceneNodeCast<IAvatarContext>(avatar), 0);
  pair.Respawn();
  CAvatarBody* body = pair.GetActiveBody();
  ASSERT_NE(body, nullptr);
  // The body stands one unit above the floor, away from the avatar's proxy.
  const CVector3 start(-30.0f, 40.0f, 1.0f);
  CMatrix matrix(true);
  matrix.SetPos(start);
  pair.SetAvatarTMLocalToWorld(matrix);
  Gameloop_Update(&g_StaticScreen);

  pair.TriggerEvent(CAvatarBody::EVENT_DEATH);
  ORVO::Anim::Pose::Choreographer& choreographer = body->GetChoreographer();
  EXPECT_TRUE(choreographer.IsRagdoll());
  ASSERT_NE(choreographer.GetRagdoll(), nullptr);
  int frames = 0;
  while (choreographer.IsRagdoll() && frames < 200) {
    Gameloop_Update(&g_StaticScreen);
    ++frames;
  }
  const ORVO::Anim::Pose::Ragdoll& ragdoll = *choreographer.GetRagdoll();
  EXPECT_FALSE(ragdoll.IsPenetrating());
  EXPECT_GT(frames, 55);
  EXPECT_LE(frames, 111);
  EXPECT_GT(ragdoll.GetFrameCount(), 55u);
  // It lies on the floor where it fell, and the body's root went with it.
  EXPECT_LT(body->m_ragdollRootPosition.z, 0.45f);
  EXPECT_NEAR(body->m_ragdollRootPosition.x, start.x, 1.0f);
  EXPECT_NEAR(body->m_ragdollRootPosition.y, start.y, 1.0f);
  // Its end was heard: the corpse fades.
  EXPECT_EQ(body->m_hidden, 1);

  // The pair brings its other body back; the body itself respawning ends its ragdoll.
  body->Respawn();
  EXPECT_FALSE(choreographer.IsRagdoll());
  EXPECT_EQ(choreographer.GetRagdoll(), nullptr);
  EXPECT_EQ(body->m_ragdoll, 0);
  pair.Release();
}

TEST_F(DemoRagdoll, ABodyDyingAcrossACratesSideEndsAtOnceAndOneBelowTheLevelIsHeldAtTheBottom) {
  struct Case {
    const char* name;
    CVector3 at;
    bool penetrating;
    uint32_t frames;  // simulated when it stops being busy
  };
  const Case cases[] = {
      // The level's collision is a hollow mesh: the body stands across the west face
      // of the crate standing at (10, 10), 2 units wide.
      {"across the crate's side", CVector3(9.0f, 10.0f, 0.0f), true, 1},
      {"below the level, east of its rooms", CVector3(200.0f, 0.0f, -299.5f), false, 56},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    CAvatarBodyPair pair;
    ASSERT_TRUE(pair.Alloc(0, 1, Id("PlayerBody")));
    pair.InitSkin(SceneNodeCast<IAvatarContext>(CScene::g_scene.GetAvatar(0)), 0);
    pair.Respawn();
    CAvatarBody* body = pair.GetActiveBody();
    ASSERT_NE(body, nullptr);
    CMatrix matrix(true);
    matrix.SetPos(test.at);
    pair.SetAvatarTMLocalToWorld(matrix);
    Gameloop_Update(&g_StaticScreen);
    pair.TriggerEvent(CAvatarBody::EVENT_DEATH);
    ORVO::Anim::Pose::Choreographer& choreographer = body->GetChoreographer();
    for (int frame = 0; frame < 200 && choreographer.IsRagdoll(); ++frame) Gameloop_Update(&g_StaticScreen);
    ASSERT_NE(choreographer.GetRagdoll(), nullptr);
    EXPECT_EQ(choreographer.GetRagdoll()->IsPenetrating(), test.penetrating);
    EXPECT_EQ(choreographer.GetRagdoll()->GetFrameCount(), test.frames);
    if (!test.penetrating) {
      EXPECT_GE(body->m_ragdollRootPosition.z, -300.5f);
    }
    pair.Release();
  }
}

}  // namespace

}  // namespace demo_ragdoll_test
