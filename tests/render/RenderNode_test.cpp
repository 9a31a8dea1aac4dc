// Render nodes: the player filter and the scene's render-node list.

#include <gtest/gtest.h>

#include <vector>

#include "tests/scene/SceneTestNodes.h"
#include "render/IRenderNode.h"

namespace {

// Visible in every view. Constructing one does not list it; a test that wants it in the scene
// calls scene.Add.
class ListedNode : public IRenderNode {
 public:
  bool IsRenderNodeVisible(CDrawContext&) const override { return true; }
};

// Unlike ListedNode it is never passed to scene.Add: its base lists it on construction and unlinks
// it on destruction.
class PseudoNode : public CPseudoRenderNode {
 public:
  bool IsRenderNodeVisible(CDrawContext&) const override { return true; }
};

class RenderNodeListTest : public scene_test::SceneFixture {
 protected:
  // Follows m_next from the scene's head to null, so comparing the result checks order as well as
  // membership.
  std::vector<IRenderNode*> Listed() const {
    std::vector<IRenderNode*> nodes;
    for (IRenderNode* node = scene.GetRenderNodeList(); node != nullptr; node = node->m_next) nodes.push_back(node);
    return nodes;
  }
};

TEST(RenderNode, PlayerFilterPicksTheViewsThatSeeTheNode) {
  struct Case {
    uint8_t on, mode, id, viewer;
    bool seen;
  };
  const Case cases[] = {
      {0, 0, 2, 0, true}, {0, 1, 2, 3, true},   // filter off: every view
      {1, 1, 2, 2, true}, {1, 1, 2, 0, false},  // mode 1: only the owner's view
      {1, 0, 2, 2, false}, {1, 0, 2, 1, true},  // mode 0: every view but the owner's
  };
  for (const Case& c : cases) {
    // A new node for each row, so no filter setting carries over.
    ListedNode node;
    node.m_playerFilterOn = c.on;
    node.m_playerFilterMode = c.mode;
    node.m_playerId = c.id;
    // The casts make the values print as numbers, since a streamed uint8_t prints as a character:
    // on 1, mode 1, viewer 0 reads 110.
    EXPECT_EQ(node.IsVisibleByPlayer(c.viewer), c.seen) << int(c.on) << int(c.mode) << int(c.viewer);
  }
}

TEST(RenderNode, DefaultsAreThoseEveryKindStartsFrom) {
  ListedNode node;
  EXPECT_EQ(node.m_playerId, 255);
  EXPECT_EQ(node.m_primaryBin, 5);
  EXPECT_EQ(node.m_translucentBin, 15);
  EXPECT_EQ(node.m_drawEnabled, 1);
  EXPECT_EQ(node.m_inScene, 0);
  EXPECT_EQ(node.GetLightVolumeRn(CVector3(0, 0, 0)), nullptr);
}

TEST_F(RenderNodeListTest, AddAppendsRemoveUnlinksAtOnceEvenWhileLocked) {
  ListedNode a, b, c;
  // The lock is held for the whole test, so each change must show in the list without waiting for
  // Unlock.
  scene.Lock();
  scene.Add(a);
  scene.Add(b);
  scene.Add(c);
  scene.Add(b);  // already listed: stays where it is
  EXPECT_EQ(Listed(), (std::vector<IRenderNode*>{&a, &b, &c}));
  EXPECT_EQ(scene.GetNumRenderNodes(), 3);
  EXPECT_EQ(b.m_inScene, 1);
  scene.Remove(b);
  EXPECT_EQ(Listed(), (std::vector<IRenderNode*>{&a, &c}));
  EXPECT_EQ(b.m_inScene, 0);
  EXPECT_FALSE(scene.IsNodeInScene(b));
  scene.Remove(b);  // not listed: nothing changes
  // With b already gone from the middle, c leaves from the tail and a from the head, so unlinking
  // is tried at all three places.
  scene.Remove(c);
  scene.Remove(a);
  EXPECT_EQ(scene.GetRenderNodeList(), nullptr);
  EXPECT_EQ(scene.GetNumRenderNodes(), 0);
  scene.Unlock();
}

TEST_F(RenderNodeListTest, PseudoNodesListThemselvesForTheirLifeAndResetEmptiesTheList) {
  {
    // On the heap, so that it can be destroyed while second is still listed behind it.
    PseudoNode* first = new PseudoNode;
    PseudoNode second;
    EXPECT_EQ(Listed(), (std::vector<IRenderNode*>{first, &second}));
    delete first;
    EXPECT_EQ(Listed(), (std::vector<IRenderNode*>{&second}));
  }
  EXPECT_EQ(scene.GetNumRenderNodes(), 0);

  ListedNode a, b;
  scene.Add(a);
  scene.Add(b);
  // Both nodes outlive the reset, so it has to clear their in-scene state as well as the list's
  // head and count.
  scene.Reset();
  EXPECT_EQ(scene.GetRenderNodeList(), nullptr);
  EXPECT_EQ(scene.GetNumRenderNodes(), 0);
  EXPECT_EQ(a.m_inScene, 0);
  EXPECT_FALSE(scene.IsNodeInScene(b));
}

}  // namespace
