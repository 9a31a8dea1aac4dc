// Mesh actors: definitions read per level (at most 32, cleared at level end), actors
// joining the scene when executed, their delayed next action and their destruction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimObjectSupport.h"
#include "objects/MeshActorManager.h"
#include "game/IEvent.h"
#include "render/CStaticMesh.h"

namespace {


class MeshActorTest : public anim_test::LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    MeshActor::Manager::InitClass();
  }
  void TearDown() override {
    MeshActor::Manager::Shutdown();
    LevelFixture::TearDown();
  }
  // One mesh image whose instance count says it is used up (the mesh has no
  // models), and the actor definitions that name it.
  static std::string Definitions(int count) {
    std::string text = "resource meshA SpentMesh\nfield data 9 x:0000000000000000FFFFFFFF\n";
    for (int i = 0; i < count; ++i) {
      text += "resource actor" + std::to_string(i) + " MeshActorType\nfield @0x415D9568 1 crc:meshA\n";
    }
    return text;
  }
};

TEST_F(MeshActorTest, DefinitionsAreBoundedAndClearedAtLevelEnd) {
  Parse(Definitions(MeshActor::Manager::kMaxDefinitions + 1));
  EXPECT_EQ(MeshActor::Manager::GetNumDefinitions(), MeshActor::Manager::kMaxDefinitions);
  EXPECT_EQ(MeshActor::Manager::GetStaticMesh(Id("actor3")), nullptr);  // built by PostInit
  MeshActor::Manager::PostInit();
  MeshActor::Manager::PostInit();  // a second pass builds nothing twice
  CStaticMesh* mesh = MeshActor::Manager::GetStaticMesh(Id("actor3"));
  EXPECT_NE(mesh, nullptr);
  EXPECT_EQ(MeshActor::Manager::GetStaticMesh(Id("actor32")), nullptr);  // the 33rd was refused
  EXPECT_EQ(MeshActor::Manager::GetStaticMesh(Id("nobody")), nullptr);

  MeshActor::Manager::Shutdown();
  EXPECT_EQ(MeshActor::Manager::GetNumDefinitions(), 0);
  EXPECT_EQ(MeshActor::Manager::GetStaticMesh(Id("actor3")), nullptr);
  // The next level reads its own.
  Parse(Definitions(2));
  MeshActor::Manager::PostInit();
  EXPECT_EQ(MeshActor::Manager::GetNumDefinitions(), 2);
  EXPECT_NE(MeshActor::Manager::GetStaticMesh(Id("actor1")), nullptr);
}

TEST_F(MeshActorTest, ActorsJoinTheSceneWhenExecutedAndGoThroughDeferredDestruction) {
  Parse(Definitions(1));
  MeshActor::Manager::PostInit();
  GameObjectFactory* pool = MeshActor::Manager::GetPool();
  ASSERT_NE(pool, nullptr);
  MeshActor::GameObjectInstance* shown =
      MeshActor::Manager::AllocateMeshActor(0x1234, MeshActor::kDestroyOnCompletion, MeshActor::kAddToScene);
  MeshActor::GameObjectInstance* hidden =
      MeshActor::Manager::AllocateMeshActor(0x1234, MeshActor::kKeep, MeshActor::kStayOutOfScene);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(pool->GetUsed(), 2);
  EXPECT_FALSE(CScene::g_scene.IsNodeInScene(*shown));
  shown->Link(Id("nobody"));
  EXPECT_EQ(shown->GetMesh(), nullptr);
  shown->Link(Id("actor0"));
  EXPECT_NE(shown->GetMesh(), nullptr);
  shown->Link(Id("nobody"));  // an absent id keeps the mesh
  EXPECT_NE(shown->GetMesh(), nullptr);
  CMatrix untouched(true);
  EXPECT_FALSE(shown->GetAttachPointMatrix(1, untouched));  // a mesh without models

  shown->Execute();
  hidden->Execute();
  EXPECT_TRUE(CScene::g_scene.IsNodeInScene(*shown));
  EXPECT_FALSE(CScene::g_scene.IsNodeInScene(*hidden));
  EXPECT_EQ(shown->GetFlags() & MeshActor::Instance::kNotExecuted, 0);

  // Two delays in a row: the second re-arms the one timer.
  shown->NextActionDelayed(10.0f);
  shown->NextActionDelayed(4.0f);
  EXPECT_TRUE(shown->GetTimer().IsArmed());
  EXPECT_FLOAT_EQ(shown->GetTimer().GetTimeLeft(), 4.0f);
  EXPECT_EQ(shown->GetPendingEvent(), MeshActor::Instance::kNextActionEvent);
  SimpleEvent other(0x55);
  EXPECT_FALSE(shown->HandleEventOrMessage(other));
  shown->StopGag();
  EXPECT_FALSE(shown->GetTimer().IsArmed());
  EXPECT_EQ(shown->GetPendingEvent(), 0u);

  hidden->GagComplete();  // kept
  EXPECT_FALSE(CDestructorQueue::IsQueued(hidden));
  shown->GagComplete();  // destroyed on completion
  EXPECT_TRUE(CDestructorQueue::IsQueued(shown));
  EXPECT_FALSE(CScene::g_scene.IsNodeInScene(*shown));
  MeshActor::Manager::DeallocateMeshActor(hidden);
  CDestructorQueue::Reset();
  EXPECT_EQ(pool->GetUsed(), 0);
}

// Level end while actors still wait on the destructor queue: the manager destroys
// them, and the queue, flushed after, has nothing of theirs left to destroy again.
TEST_F(MeshActorTest, LevelEndTakesItsMarkedActorsOffTheDestructorQueue) {
  MeshActor::GameObjectInstance* marked = MeshActor::Manager::AllocateMeshActor(1, 0, 1);
  MeshActor::GameObjectInstance* kept = MeshActor::Manager::AllocateMeshActor(1, 0, 1);
  ASSERT_NE(marked, nullptr);
  ASSERT_NE(kept, nullptr);
  MeshActor::Manager::DeallocateMeshActor(marked);
  ASSERT_TRUE(CDestructorQueue::IsQueued(marked));
  const int queuedBefore = CDestructorQueue::GetNumQueued();
  MeshActor::Manager::Shutdown();
  EXPECT_EQ(MeshActor::Manager::GetPool()->GetUsed(), 0);
  EXPECT_FALSE(CDestructorQueue::IsQueued(marked));
  EXPECT_EQ(CDestructorQueue::GetNumQueued(), queuedBefore - 1);
  CDestructorQueue::Reset();
  CDestructorQueue::Execute();
  EXPECT_EQ(MeshActor::Manager::GetPool()->GetUsed(), 0);
}

TEST_F(MeshActorTest, AFullPoolGivesNoActor) {
  std::vector<MeshActor::GameObjectInstance*> actors;
  for (int i = 0; i < MeshActor::Manager::kPoolSize; ++i) {
    actors.push_back(MeshActor::Manager::AllocateMeshActor(1, 0, 1));
    ASSERT_NE(actors.back(), nullptr);
  }
  EXPECT_EQ(MeshActor::Manager::AllocateMeshActor(1, 0, 1), nullptr);
  MeshActor::Manager::Shutdown();  // level end frees every actor
  EXPECT_EQ(MeshActor::Manager::GetPool()->GetUsed(), 0);
}

}  // namespace
