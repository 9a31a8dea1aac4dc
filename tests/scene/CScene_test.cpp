// The scene's tree, queue, tables and life cycle, the nodes' transforms, and the render
// services that report none while the level provides none of their data.

#include <gtest/gtest.h>

#include <cmath>

#include "SceneTestNodes.h"
#include "scene/IAvatarContext.h"
#include "render/CShadowManager.h"
#include "render/FreeFlyCamera.h"
#include "render/SharedTextures.h"

namespace {

using scene_test::LoggingNode;

// Exercises the scene through a shared fixture: nodes are added, attached, moved, marked and
// removed, and the tests read back tree order, world matrices and hook logs. Changes made while
// the scene is locked are queued and take effect at the unlock, which Update itself relies on
// between its passes. Avatars live in a table of four slots whose pointers outlast Reset and are
// cleared by Shutdown. Tests that add local nodes as avatars therefore end with Shutdown, before
// those nodes go out of scope.
class SceneTest : public scene_test::SceneFixture {};

// Collects nodes until the iterator runs out. The walk is not confined to the subtree of start:
// begun at a node with later siblings, it goes on to those as well.
std::vector<SceneNode*> PreOrder(SceneNode& start) {
  std::vector<SceneNode*> nodes;
  for (CSceneTreeNodeIter it(&start); it; ++it) nodes.push_back(it.Get());
  return nodes;
}

CMatrix Translation(float x, float y, float z) {
  CMatrix m(true);
  m.SetPos(CVector3(x, y, z));
  return m;
}

TEST_F(SceneTest, ChangesWaitWhileLockedAndRunInOrder) {
  LoggingNode a(nullptr, "a"), b(nullptr, "b");
  scene.Add(a, nullptr);
  EXPECT_TRUE(scene.IsNodeInScene(a));
  scene.Lock();
  scene.Add(b, nullptr);
  EXPECT_FALSE(scene.IsNodeInScene(b));
  // An attach followed by a removal of the same node leaves it out of the tree.
  scene.Attach(a, b, InheritFromParent::All, KeepTransform::World, CMatrix(true));
  // Order matters here: b must enter before a can hang under it, and the removal must come last,
  // or the queued attach would put a back into the tree.
  scene.Remove(a);
  EXPECT_EQ(scene.GetNumQueuedCommands(), 3);
  scene.Unlock();
  EXPECT_TRUE(scene.IsNodeInScene(b));
  EXPECT_FALSE(scene.IsNodeInScene(a));
  EXPECT_EQ(scene.GetNumQueuedCommands(), 0);
}

TEST_F(SceneTest, AFullQueueRefusesFurtherChanges) {
  LoggingNode node(nullptr, "n");
  scene.Lock();
  // One entry fewer than kQueueSize is usable, so six of these adds are dropped. The rest all name
  // the same node, and running such duplicates at the unlock must still leave it in the scene.
  for (int i = 0; i < CScene::kQueueSize + 5; ++i) scene.Add(node, nullptr);
  EXPECT_EQ(scene.GetNumQueuedCommands(), CScene::kQueueSize - 1);
  scene.Unlock();
  EXPECT_TRUE(scene.IsNodeInScene(node));
}

TEST_F(SceneTest, ChildrenAreListedNewestFirstAndRemovalMovesThemUpReversed) {
  LoggingNode parent(nullptr, "p"), older(nullptr, "o");
  LoggingNode c1(nullptr, "1"), c2(nullptr, "2"), c3(nullptr, "3");
  scene.Add(older, nullptr);
  scene.Add(parent, nullptr);
  for (LoggingNode* child : {&c1, &c2, &c3}) scene.Add(*child, &parent);
  // Each add goes to the front of the list, so c1, c2, c3 read back as c3, c2, c1. older follows
  // because it is the next sibling of parent.
  EXPECT_EQ(PreOrder(parent), (std::vector<SceneNode*>{&parent, &c3, &c2, &c1, &older}));
  scene.Remove(parent);
  EXPECT_FALSE(scene.IsNodeInScene(parent));
  // c3, c2, c1 each went to the front in turn: c1 c2 c3 older.
  EXPECT_EQ(PreOrder(scene.GetRoot()), (std::vector<SceneNode*>{&scene.GetRoot(), &c1, &c2, &c3, &older}));
  scene.Remove(parent);  // not in the scene: nothing
}

TEST_F(SceneTest, TransformsFollowTheParentAndInheritPositionKeepsOrientation) {
  LoggingNode parent(nullptr, "p"), child(nullptr, "c"), positionOnly(nullptr, "q");
  scene.Add(parent, nullptr);
  scene.Attach(child, parent, InheritFromParent::All, KeepTransform::Local, Translation(1, 0, 0));
  scene.Attach(positionOnly, parent, InheritFromParent::Position, KeepTransform::Local, Translation(1, 0, 0));
  // A quarter turn about z takes the child's offset (1, 0, 0) to (0, 1, 0) or (0, -1, 0), and the
  // parent's position lifts it to z = 5. The fabs below leaves the sense of rotation open.
  CMatrix turn;
  turn.BuildRotZ(1.5707964f);
  turn.SetPos(CVector3(0, 0, 5));
  parent.SetTMLocalToWorld(turn);
  const CVector3 moved = child.GetPosition();
  EXPECT_NEAR(moved.x, 0.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(moved.y), 1.0f, 1e-5f);
  EXPECT_NEAR(moved.z, 5.0f, 1e-5f);
  // Had the turn been inherited, this element would be cos 90 degrees, about 0. The offset itself
  // is still turned by the parent, so both children end up at the same point.
  EXPECT_FLOAT_EQ(positionOnly.GetTMLocalToWorld().m[0][0], 1.0f);
  EXPECT_NEAR(positionOnly.GetPosition().DistanceSquared(moved), 0.0f, 1e-9f);
  // Move changes only the node's own world matrix.
  parent.Move(CVector3(10, 0, 0));
  EXPECT_NEAR(child.GetPosition().DistanceSquared(moved), 0.0f, 1e-9f);
}

TEST_F(SceneTest, ANanMatrixResetsToIdentityAndStillRunsTheCallbackAndChildren) {
  static int s_calls = 0;
  // The counter is static so that lambdas without captures can reach it, and it is cleared here
  // because a static keeps its value when the test is repeated in one process.
  s_calls = 0;
  LoggingNode parent(nullptr, "p"), child(nullptr, "c");
  scene.Add(parent, nullptr);
  scene.Add(child, &parent);
  parent.SetLocalToWorldUpdatedCallback([](SceneNode&) { ++s_calls; });
  child.SetLocalToWorldUpdatedCallback([](SceneNode&) { ++s_calls; });
  // 1e-40f is a subnormal float, below the smallest normal value of about 1.18e-38, and is
  // rejected like NaN and infinity. One bad element discards the whole matrix, so the position (3,
  // 3, 3) is lost too.
  for (float bad : {NAN, INFINITY, 1e-40f}) {
    CMatrix m(true);
    m.m[0][0] = bad;
    m.SetPos(CVector3(3, 3, 3));
    parent.SetTMLocalToParent(m);
    EXPECT_EQ(parent.GetTMLocalToWorld().m[0][0], 1.0f);
    EXPECT_EQ(parent.GetPosition(), CVector3(0, 0, 0));
  }
  // Three bad matrices, each reporting once for the parent and once for the child.
  EXPECT_EQ(s_calls, 6);
}

TEST_F(SceneTest, MarkingAParentMovesAttachedChildrenUpKeepingTheirWorld) {
  LoggingNode grand(nullptr, "g"), parent(nullptr, "p"), child(nullptr, "c"), top(nullptr, "t"), topChild(nullptr, "tc");
  scene.Add(grand, nullptr);
  scene.Attach(parent, grand, InheritFromParent::All, KeepTransform::Local, Translation(0, 2, 0));
  scene.Attach(child, parent, InheritFromParent::Position, KeepTransform::Local, Translation(0, 0, 3));
  scene.Add(top, nullptr);
  scene.Attach(topChild, top, InheritFromParent::All, KeepTransform::Local, Translation(4, 0, 0));
  const CVector3 childWorld = child.GetPosition();
  // child sits at (0, 2, 3), its own offset on top of the parent's. Marking hands it to grand at
  // once, before the queue runs, with its inherit type kept and its local matrix adjusted to hold
  // that place.
  parent.MarkForDestruction(1);
  EXPECT_EQ(child.GetParent(), &grand);
  EXPECT_EQ(child.GetInheritType(), InheritFromParent::Position);
  EXPECT_EQ(child.GetPosition(), childWorld);
  // top hangs directly under the root, so the root takes over its child.
  top.MarkForDestruction(1);
  EXPECT_EQ(topChild.GetParent(), &scene.GetRoot());
  EXPECT_EQ(topChild.GetPosition(), CVector3(4, 0, 0));
  // Runs the queue while the marked locals are still alive; each should have been destroyed once.
  CDestructorQueue::Execute();
  EXPECT_EQ(parent.destroyed + top.destroyed, 2);
}

// A node destroyed by its owner while still in the tree, unmarked, takes itself out of
// its parent's child list and leaves its children without a parent.
TEST_F(SceneTest, DestroyingALinkedNodeUnlinksItFromParentAndChildren) {
  struct PlainNode : SceneNode {};
  PlainNode sibling, child;
  auto* doomed = new PlainNode;
  scene.Add(sibling, nullptr);
  scene.Add(*doomed, nullptr);
  scene.Attach(child, *doomed, InheritFromParent::All, KeepTransform::Local, Translation(1, 0, 0));
  ASSERT_EQ(child.GetParent(), doomed);
  delete doomed;
  EXPECT_EQ(child.GetParent(), nullptr);
  EXPECT_EQ(PreOrder(scene.GetRoot()), (std::vector<SceneNode*>{&scene.GetRoot(), &sibling}));
  scene.Remove(sibling);
}

TEST_F(SceneTest, AnAttachPointTheParentLacksPlacesTheNodeOnTheParent) {
  LoggingNode parent(nullptr, "p"), child(nullptr, "c");
  scene.Add(parent, nullptr);
  parent.SetPosition(CVector3(1, 2, 3));
  child.SetPosition(CVector3(9, 9, 9));
  // No attach point 7 exists on the parent, so its own origin is used and the child's earlier
  // position (9, 9, 9) is given up.
  child.Attach(parent, InheritFromParent::All, 7u);
  EXPECT_EQ(child.GetPosition(), CVector3(1, 2, 3));
}

TEST_F(SceneTest, AvatarTablesRefuseAFifthAndKeepSlotsAcrossReset) {
  LoggingNode nodes[5] = {{nullptr, "0"}, {nullptr, "1"}, {nullptr, "2"}, {nullptr, "3"}, {nullptr, "4"}};
  EXPECT_EQ(scene.GetAvatar(0), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(scene.AddAvatar(&nodes[i]));
  EXPECT_FALSE(scene.AddAvatar(&nodes[4]));
  EXPECT_TRUE(scene.IsNodeInScene(nodes[3]));
  // With the table full, index 4 equals the count but lies past the last slot, so it gives null
  // like the others.
  for (int index : {-1, 4, 5}) EXPECT_EQ(scene.GetAvatar(index), nullptr) << index;
  scene.Reset();
  EXPECT_EQ(scene.GetNumAvatars(), 0);
  EXPECT_FALSE(scene.IsNodeInScene(nodes[0]));
  // The index equal to the count gives the slot's previous occupant, as a restart
  // needs; above the count, null.
  EXPECT_EQ(scene.GetAvatar(0), &nodes[0]);
  EXPECT_EQ(scene.GetAvatar(1), nullptr);
  // Adding the old occupant of slot 0 raises the count to 1, which makes slot 1 the one equal to
  // the count and so readable again.
  EXPECT_TRUE(scene.AddAvatar(scene.GetAvatar(0)));
  EXPECT_EQ(scene.GetAvatar(1), &nodes[1]);
  // The slots outlive a reset; the level end empties them.
  scene.Shutdown();
  // Only one avatar was counted at this point, yet all four are destroyed: Shutdown goes by the
  // slots, not by the count.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(nodes[i].destroyed, 1);
}

// A reset scene's slot still names its last avatar (for a restart to re-add): the
// first player avatar is looked for among the scene's avatars only.
TEST_F(SceneTest, TheFirstPlayerAvatarIsNoneOnceTheSceneIsReset) {
  struct Player : LoggingNode, IAvatarContext {
    Player() : LoggingNode(nullptr, "player") {}
    // Kinds are told apart by address. The cast is needed because IAvatarContext is a second base:
    // a plain this turned into void* would point at the LoggingNode part instead.
    void* AsKind(const SceneNodeKind& kind) override {
      return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
    }
    bool IsPlayer() const override { return true; }
  };
  LoggingNode other(nullptr, "other");
  Player player;
  EXPECT_EQ(FirstPlayerAvatar(), nullptr);
  scene.AddAvatar(&other);
  scene.AddAvatar(&player);
  EXPECT_EQ(FirstPlayerAvatar(), &player);
  scene.Reset();
  // The count is now 1 while slot 1 still holds player. A search that ran up to the index equal to
  // the count would wrongly find it.
  scene.AddAvatar(&other);
  EXPECT_EQ(FirstPlayerAvatar(), nullptr);
  scene.Shutdown();
}

TEST_F(SceneTest, ClosestAvatarPrefersTheLowerSlotOnATie) {
  LoggingNode a(nullptr, "a"), b(nullptr, "b");
  EXPECT_EQ(scene.FindClosestAvatar(CVector3(0, 0, 0)), nullptr);
  a.SetPosition(CVector3(1, 0, 0));
  b.SetPosition(CVector3(-1, 0, 0));
  scene.AddAvatar(&a);
  EXPECT_EQ(scene.FindClosestAvatar(CVector3(-100, 0, 0)), &a);
  scene.AddAvatar(&b);
  // Both avatars are at distance 1, so slot 0 wins; from x = -0.5 the distances are 1.5 and 0.5,
  // and b wins.
  EXPECT_EQ(scene.FindClosestAvatar(CVector3(0, 0, 0)), &a);
  EXPECT_EQ(scene.FindClosestAvatar(CVector3(-0.5f, 0, 0)), &b);
  scene.Shutdown();
}

TEST_F(SceneTest, UpdateRunsThePassesInOrderAndDefersChangesToTheUnlocks) {
  std::vector<std::string> log;
  LoggingNode parent(&log, "p"), child(&log, "c");
  scene.Add(parent, nullptr);
  scene.Add(child, &parent);
  // A node added during BeginUpdate enters at the unlock after the physics steps:
  // its first hook of the frame is PostUpdate.
  struct Adder : LoggingNode {
    Adder(std::vector<std::string>* log, SceneNode* late) : LoggingNode(log, "adder"), late(late) {}
    void BeginUpdate(float dt) override {
      LoggingNode::BeginUpdate(dt);
      if (late) CScene::g_scene.Add(*late, nullptr);
      // Cleared after the first frame so that the same node is not added again.
      late = nullptr;
    }
    SceneNode* late;
  };
  LoggingNode late(&log, "late");
  Adder adder(&log, &late);
  scene.Add(adder, nullptr);
  // Later adds come first among siblings, so adder precedes p. late enters during this frame and
  // goes ahead of both, which is why its post hook leads.
  scene.Update(1.0f);
  EXPECT_EQ(log, (std::vector<std::string>{"adder.begin", "p.begin", "c.begin", "adder.ai", "p.ai", "c.ai",
                                            "late.post", "adder.post", "p.post", "c.post"}));
  log.clear();
  // A zero frame time runs no hooks at all, and the scene must still come out unlocked.
  scene.Update(0.0f);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(scene.IsLocked());
}

TEST_F(SceneTest, PhysicsStepsGrowWithTheFrameAndStopAtFour) {
  struct Case {
    float dt;
    int steps;
  };
  // The count is not the whole part of dt: 5.9 gives 3 steps and 6.0 gives 4, where it stays. Zero
  // and negative times give none.
  for (const Case& c : {Case{0.0f, 0}, Case{1.0f, 1}, Case{1.9f, 1}, Case{2.0f, 2}, Case{5.9f, 3}, Case{6.0f, 4},
                        Case{10.0f, 4}, Case{-1.0f, 0}}) {
    EXPECT_EQ(CScene::GetNumPhysicsSteps(c.dt), c.steps) << c.dt;
  }
}

TEST_F(SceneTest, ShutdownDestroysTheAvatarsAndCamerasOfTheSlots) {
  LoggingNode avatar(nullptr, "a");
  scene.AddAvatar(&avatar);
  scene.Shutdown();
  EXPECT_EQ(avatar.destroyed, 1);
  // After a mere Reset index 0 would still give the old avatar; null shows that the slot itself
  // was emptied.
  EXPECT_EQ(scene.GetAvatar(0), nullptr);
}

TEST(RenderServices, SingletonsExistAndTheFreeCameraIsOff) {
  EXPECT_NE(SharedTextures::GetSingleton(), nullptr);
  EXPECT_EQ(CShadowManager::GetSingleton(), CShadowManager::GetSingleton());
  EXPECT_FALSE(IsFreeFlyCameraOn());
}

}  // namespace
