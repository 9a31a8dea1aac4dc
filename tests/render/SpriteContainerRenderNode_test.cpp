// Team-marker sprite nodes (who sees them, their fade near a zoomed camera) and
// container nodes from their pool (drawing their rigid target at their own transform
// and opacity).

#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "DrawContextFixture.h"
#include "StaticMeshFixture.h"
#include "core/VOP.h"
#include "effects/CSpriteRenderNode.h"
#include "render/CCamera.h"
#include "render/CContainerRenderNode.h"
#include "render/CRigidRenderNode.h"
#include "render/RenderNodeFactory.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"

namespace {

using TestDrawContext = drawtest::ViewTestDrawContext;

// A player's avatar: a node of a team whose camera has the player's index.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  Avatar(int team, uint8_t player) : m_team(team) { m_camera.SetPlayerIndex(player); }
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  CCamera* GetCamera() const override { return const_cast<CCamera*>(&m_camera); }
  int GetTeam() const override { return m_team; }

 private:
  int m_team;
  CCamera m_camera;
};

// A sprite node in console memory, as a character holds it: draw commands carry its
// console address.
struct ArenaMarker {
  ArenaMarker() : node(new (VOP_alloc("test marker", sizeof(CSpriteRenderNode), 0)) CSpriteRenderNode) {}
  ~ArenaMarker() {
    node->~CSpriteRenderNode();
    VOP_free(node);
  }
  CSpriteRenderNode* operator->() const { return node; }
  CSpriteRenderNode* node;
};

class SpriteAndContainerNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    camera.SetPerspective(1.2217305f / 2.0f, 0.4581489f);
    RenderNodeFactory::Init(RenderNodeFactory::Counts{2, 0, 2, 0});
  }
  void TearDown() override {
    RenderNodeFactory::Shutdown();
    CScene::g_scene.Reset();
  }

  CCamera camera;
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  meshtest::LinkedMeshes meshes;
};

TEST_F(SpriteAndContainerNodes, ATeamMarkerShowsOnlyInTheViewsOfItsTeam) {
  // Four players, teams 1, 2, 1, 2; the sprite object is only ever compared with null.
  Avatar avatars[4] = {{1, 0}, {2, 1}, {0x101, 2}, {2, 3}};
  for (Avatar& avatar : avatars) ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar));
  CSprite* sprite = reinterpret_cast<CSprite*>(&avatars[0]);
  ArenaMarker marker;
  marker->Init(nullptr, sprite, 2);
  ArenaMarker everybody;
  everybody->Init(nullptr, sprite, -1);
  ArenaMarker empty;
  empty->Init(nullptr, nullptr, -1);
  EXPECT_EQ(CScene::g_scene.GetNumRenderNodes(), 3);
  for (int view = 0; view < 5; ++view) {
    CViewport viewport{0.0f, 0.0f, 320.0f, 224.0f, view};
    TestDrawContext context(camera, viewport, screen);
    // Player 2's team 0x101 counts by its low 8 bits; view 4 has no player.
    EXPECT_EQ(marker->IsRenderNodeVisible(context), view == 1 || view == 3) << view;
    EXPECT_EQ(everybody->IsRenderNodeVisible(context), true) << view;
    EXPECT_FALSE(empty->IsRenderNodeVisible(context)) << view;
    marker->Draw(context);
    EXPECT_EQ(context.GetBin(CSpriteRenderNode::kRenderBin).count, view == 1 || view == 3 ? 1 : 0) << view;
  }
  everybody->m_drawEnabled = 0;
  CViewport viewport{0.0f, 0.0f, 320.0f, 224.0f, 0};
  TestDrawContext context(camera, viewport, screen);
  EXPECT_FALSE(everybody->IsRenderNodeVisible(context));
  CScene::g_scene.Shutdown();  // the level end empties the avatar slots
}

TEST_F(SpriteAndContainerNodes, TheIconFadesNearAZoomedCamera) {
  struct Case {
    float distance, zoom, fade;
    int upperAlpha, lowerAlpha;
  };
  for (const Case& c : {Case{0.5f, 1.0f, 1.0f, 25, 255}, Case{50.0f, 1.0f, 1.0f, 25, 255},
                        Case{5.0f, 0.5f, 0.25f, 6, 63}, Case{20.0f, 0.5f, 1.0f, 25, 255},
                        Case{15.0f, 0.5f, 0.75f, 18, 191}, Case{1.0f, 2.0f, 1.0f, 25, 255}}) {
    const float f = CSpriteRenderNode::Fade(c.distance, c.zoom);
    EXPECT_FLOAT_EQ(f, c.fade) << c.distance << " " << c.zoom;
    EXPECT_EQ(static_cast<int>(CSpriteRenderNode::kUpperAlpha * f), c.upperAlpha) << c.distance;
    EXPECT_EQ(static_cast<int>(CSpriteRenderNode::kLowerAlpha * f), c.lowerAlpha) << c.distance;
  }
  // With health 0.25 the tinted part covers the bottom 0.1 of the 0.4-unit icon.
  EXPECT_FLOAT_EQ(CSpriteRenderNode::kIconHeight * 0.25f, 0.1f);
}

TEST_F(SpriteAndContainerNodes, AContainerDrawsItsTargetAtItsTransformAndOpacity) {
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  TestDrawContext context(camera, viewport, screen);
  StaticMesh* image = meshes.Place(true, false, 0);
  CStaticMesh mesh(image, static_cast<uint32_t>(image->size), "test mesh");
  auto* target = static_cast<CRigidRenderNode*>(RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kRigidRenderNode));
  ASSERT_NE(target, nullptr);
  target->Init(&mesh);
  target->m_drawEnabled = 1;

  auto* containers = &RenderNodeFactory::GetContainerRenderNodeFactory();
  IRenderNode* first = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kContainerRenderNode);
  IRenderNode* second = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kContainerRenderNode);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kContainerRenderNode), nullptr);
  EXPECT_EQ(containers->GetUsed(), 2);
  CContainerRenderNode* container = first->AsContainerRenderNode();
  ASSERT_NE(container, nullptr);
  // Containers are listed in the scene for their life.
  EXPECT_EQ(CScene::g_scene.GetNumRenderNodes(), 2);
  EXPECT_FALSE(container->IsRenderNodeVisible(context));  // no target set

  CMatrix place(true);
  place.SetPos(CVector3(0.0f, 30.0f, 0.0f));
  container->Update(target, place, 0.5f);
  EXPECT_TRUE(container->IsRenderNodeVisible(context));
  container->Draw(context);
  EXPECT_FLOAT_EQ(target->GetFader().FadeValue(), 0.5f);
  EXPECT_FLOAT_EQ(target->m_transform.GetPos().y, 30.0f);
  // Half opaque: model 0 goes to the translucent bin with the opacity as argument.
  const CDrawContext::RenderBin& bin = context.GetBin(16);
  ASSERT_EQ(bin.count, 1);
  float opacity = 0.0f;
  std::memcpy(&opacity, &bin.first->args[3], sizeof(opacity));
  EXPECT_FLOAT_EQ(opacity, 0.5f);

  RenderNodeFactory::DeallocateRenderNode(second);
  EXPECT_EQ(CScene::g_scene.GetNumRenderNodes(), 1);
  RenderNodeFactory::Reset();
  EXPECT_EQ(containers->GetUsed(), 0);
  EXPECT_EQ(CScene::g_scene.GetNumRenderNodes(), 0);
}

}  // namespace
