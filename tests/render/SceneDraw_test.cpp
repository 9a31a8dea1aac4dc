// The scene's draw of one view: the lights and projectors in view, the drawables'
// commands run in bin order at the end, tree changes made while drawing wait for its
// end, a listed node that leaves the scene while it draws, a pool shut down at level
// end, the skinned pool's nodes drawn once each while in the scene, and an avatar
// body drawn through its skinned node with its own draw hooks.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "DrawContextFixture.h"
#include "tests/scene/SceneTestNodes.h"
#include "render/PoseMesh.h"
#include "core/CRC32.h"
#include "render/CFog.h"
#include "objects/CAvatarBody.h"
#include "render/CLight.h"
#include "render/CProjector.h"
#include "scene/CScene.h"
#include "render/CShadowManager.h"
#include "render/IRenderNode.h"
#include "render/CSkinnedRenderNode.h"
#include "render/ISkinnedRenderNodeHost.h"
#include "render/RenderNodeFactory.h"
#include "tests/support/PartModel.h"

namespace {

using drawtest::Ran;
using scene_test::LoggingNode;

// A listed render node that files one recording command into its bin when drawn and
// runs a hook of the test meanwhile.
class FilingNode : public CPseudoRenderNode {
 public:
  FilingNode(int bin, uint32_t id) : m_bin(bin), m_id(id) {}
  bool IsRenderNodeVisible(CDrawContext&) const override { return true; }
  void Draw(CDrawContext& drawContext) override {
    ++draws;
    CDrawContext::DrawCommandElement* command = drawContext.AllocateEmptyDrawCommand();
    ASSERT_NE(command, nullptr);
    command->args[0] = m_id;
    command->execute = drawtest::Record;
    drawContext.AddPreAllocatedCommand(static_cast<ERenderBins>(m_bin), command);
    if (whileDrawing) whileDrawing(*this);
  }
  int draws = 0;
  void (*whileDrawing)(FilingNode&) = nullptr;

 private:
  int m_bin;
  uint32_t m_id;
};

class TestLight : public CLight {
 public:
  explicit TestLight(bool visible) : m_visible(visible) {}
  bool IsVisible(CDrawContext&) const override { return m_visible; }

 private:
  bool m_visible;
};

class SceneDrawTest : public scene_test::SceneFixture {
 protected:
  void SetUp() override {
    Ran().clear();
    camera.SetPerspective(0.6108652f, 0.4581489f);
    context = new drawtest::ViewTestDrawContext(camera, viewport, screen);
  }
  void TearDown() override {
    scene_test::SceneFixture::TearDown();
    delete context;
    Ran().clear();
  }

  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  drawtest::ViewTestDrawContext* context = nullptr;
  CFog& fog = g_fog[1];
};

TEST_F(SceneDrawTest, DrawablesFileIntoBinsThatRunInOrderWithTheViewsFogAndLists) {
  FilingNode weapon(34, 340), glow(28, 280), opaque(5, 50);
  LoggingNode late(nullptr, "late");
  // A node added while drawing is in the tree only once the draw is over.
  static LoggingNode* s_late = nullptr;
  static bool s_inTreeWhileDrawing = true;
  s_late = &late;
  glow.whileDrawing = [](FilingNode&) {
    CScene::g_scene.Add(*s_late, nullptr);
    s_inTreeWhileDrawing = CScene::g_scene.IsNodeInScene(*s_late);
  };
  CShadowManager::GetSingleton()->Set(2, reinterpret_cast<CAnimObject*>(&late));

  scene.Draw(*context, fog);

  EXPECT_EQ(Ran(), (std::vector<uint32_t>{50, 280, 340}));
  EXPECT_FALSE(s_inTreeWhileDrawing);
  EXPECT_TRUE(scene.IsNodeInScene(late));
  EXPECT_FALSE(scene.IsLocked());
  EXPECT_EQ(context->GetFog(), &fog);
  EXPECT_EQ(context->GetVisibleLights(), scene.GetVisibleLights());
  EXPECT_EQ(context->GetVisibleProjectors(), scene.GetVisibleProjectors());
  EXPECT_EQ(CShadowManager::GetSingleton()->GetCaster(2), nullptr);

  // Every draw starts from empty bins: a second view runs each command once.
  Ran().clear();
  scene.Draw(*context, fog);
  EXPECT_EQ(Ran(), (std::vector<uint32_t>{50, 280, 340}));
  EXPECT_EQ(opaque.draws, 2);
  scene.Remove(late);
}

TEST_F(SceneDrawTest, ANodeThatLeavesTheListWhileDrawingDoesNotStopTheWalk) {
  FilingNode first(5, 1), leaving(5, 2), last(5, 3);
  leaving.whileDrawing = [](FilingNode& node) { CScene::g_scene.Remove(node); };
  scene.Draw(*context, fog);
  EXPECT_EQ(first.draws, 1);
  EXPECT_EQ(leaving.draws, 1);
  EXPECT_EQ(last.draws, 1);
  EXPECT_FALSE(scene.IsNodeInScene(leaving));
  EXPECT_EQ(scene.GetNumRenderNodes(), 2);
}

TEST_F(SceneDrawTest, OnlyLightsInViewAreListedAndEveryProjectorLosesItsShadowTexture) {
  TestLight seen1(true), hidden(false), seen2(true);
  for (TestLight* light : {&seen1, &hidden, &seen2}) scene.Add(*light, nullptr);
  CProjectorSystemDef definition;
  CProjector projector(definition);
  scene.Add(projector, nullptr);
  auto* stale = reinterpret_cast<ZQGL::TAR*>(&definition);
  projector.SetShadowTexture(stale);

  scene.Draw(*context, fog);

  ASSERT_EQ(scene.GetNumVisibleLights(), 2);
  EXPECT_EQ(scene.GetVisibleLights()[0], &seen1);
  EXPECT_EQ(scene.GetVisibleLights()[1], &seen2);
  EXPECT_EQ(scene.GetVisibleLights()[2], nullptr);  // readers stop at the first null
  ASSERT_EQ(scene.GetNumVisibleProjectors(), 1);
  EXPECT_EQ(scene.GetVisibleProjectors()[0], &projector);
  EXPECT_EQ(projector.GetShadowTexture(), nullptr);

  // The lists are rebuilt for every view.
  scene.Remove(seen1);
  scene.Draw(*context, fog);
  EXPECT_EQ(scene.GetNumVisibleLights(), 1);
  EXPECT_EQ(scene.GetVisibleLights()[0], &seen2);
  for (TestLight* light : {&hidden, &seen2}) scene.Remove(*light);
  scene.Remove(projector);
}

TEST_F(SceneDrawTest, LightsBeyondTheListsRoomAreLeftOut) {
  std::vector<std::unique_ptr<TestLight>> lights;
  for (int i = 0; i < CScene::kMaxVisible + 3; ++i) lights.push_back(std::make_unique<TestLight>(true));
  for (auto& light : lights) scene.Add(*light, nullptr);
  scene.Draw(*context, fog);
  EXPECT_EQ(scene.GetNumVisibleLights(), CScene::kMaxVisible);
  EXPECT_EQ(scene.GetVisibleLights()[CScene::kMaxVisible - 1], lights[CScene::kMaxVisible - 1].get());
  for (auto& light : lights) scene.Remove(*light);
}

TEST_F(SceneDrawTest, APoolShutDownAtLevelEndIsNotWalked) {
  RenderNodeFactory::Init(RenderNodeFactory::Counts{2, 0, 0, 0});
  ASSERT_NE(RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kRigidRenderNode), nullptr);
  RenderNodeFactory::Shutdown();  // the slots' memory goes, the size stays
  FilingNode listed(5, 7);
  scene.Draw(*context, fog);
  EXPECT_EQ(Ran(), std::vector<uint32_t>{7});
}

// A character that counts the draws of its meshes.
class CountingHost : public ISkinnedRenderNodeHost {
 public:
  CVector3 GetWorldPosition() const override { return CVector3(0.0f, 0.0f, 0.0f); }
  CMatrix GetHostWorldMatrix() const override { return CMatrix(true); }
  float FadeValue() const override { return 1.0f; }
  bool IsPlayerWeaponOrArms() const override { return false; }
  SceneNode* AsAnimObject() override { return nullptr; }
  void PreMeshDraw(ORVO::Anim::Pose::Mesh&) override { ++draws; }
  int draws = 0;
};

// Skinned nodes are not in the render-node list: the draw walks their pool and draws
// each node whose in-scene flag is set, once a view; a node taken out of the scene is
// not drawn, and is drawn again once it is back.
TEST_F(SceneDrawTest, EachSkinnedNodeInTheSceneIsDrawnOnceAView) {
  RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 3, 0, 0});
  testsupport::PartModel model({"bodyShape"}, 0);
  model.model->sphereRadius = 2.0f;
  CountingHost hosts[3];
  CSkinnedRenderNode* nodes[3] = {};
  for (int i = 0; i < 3; ++i) {
    IRenderNode* node = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kSkinnedRenderNode);
    ASSERT_NE(node, nullptr);
    nodes[i] = node->AsSkinnedRenderNode();
    nodes[i]->Init(&hosts[i], CSkinnedRenderNode::SHADOW_NONE);
    nodes[i]->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(model.model), CSkinnedRenderNode::SKIN_LOD_0);
  }
  scene.Remove(*nodes[1]);
  for (CSkinnedRenderNode* node : nodes) EXPECT_FALSE(scene.IsNodeInScene(*node));  // never listed

  scene.Draw(*context, fog);
  scene.Draw(*context, fog);
  EXPECT_EQ(hosts[0].draws, 2);
  EXPECT_EQ(hosts[1].draws, 0);
  EXPECT_EQ(hosts[2].draws, 2);

  scene.Add(*nodes[1]);
  scene.Add(*nodes[1]);  // a second add changes nothing
  scene.Draw(*context, fog);
  EXPECT_EQ(hosts[0].draws, 3);
  EXPECT_EQ(hosts[1].draws, 1);
  EXPECT_EQ(hosts[2].draws, 3);
  RenderNodeFactory::Shutdown();
}

// An avatar body is drawn by its skinned body node through the scene's draw, which runs
// the body's hooks around the mesh draw: a lost helmet's shape and its insignia are
// left out of the drawn parts, the class's shoulder insignia is drawn, other classes'
// insignias are not, and after the draw the mesh is as the body left it.
TEST_F(SceneDrawTest, AnAvatarBodyIsDrawnThroughItsSkinnedNodeWithItsHooks) {
  RenderNodeFactory::Init(RenderNodeFactory::Counts{1, 1, 0, 0});
  const char* const kParts[] = {"bodyShape", "helmetShape", "MP01_ShoulderInsigniaRiflemanShape",
                                "MP03_HelmetInsigniaRiflemanShape", "MP01_ShoulderInsigniaSniperShape"};
  testsupport::PartModel model({kParts[0], kParts[1], kParts[2], kParts[3], kParts[4]}, 0);
  model.model->sphereRadius = 2.0f;
  {
    CAvatarBody body;
    body.Init();
    CSkinnedRenderNode* node = body.GetBodyRenderNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(body.GetDrawNode(), node);
    EXPECT_EQ(node->GetHost(), &body);
    CSkinnedRenderNode::MeshPointer mesh = ORVO::Anim::Pose::Mesh::Create(model.model);
    node->BindMeshLOD(mesh, CSkinnedRenderNode::SKIN_LOD_0);
    body.HideInsignias();
    body.m_mpClass = 3;  // rifleman
    node->m_drawEnabled = 1;

    const uint16_t drawn = 1u << ORVO::Anim::Pose::Mesh::kOpaquePart;
    struct Case {
      uint8_t helmetLost;
      uint16_t helmet, helmetInsignia;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{0, drawn, drawn}}) {
      SCOPED_TRACE(c.helmetLost);
      body.m_helmetLost = c.helmetLost;
      scene.Draw(*context, fog);
      EXPECT_EQ(model.Mask(0), drawn);
      EXPECT_EQ(model.Mask(1), c.helmet);
      EXPECT_EQ(model.Mask(2), drawn);
      EXPECT_EQ(model.Mask(3), c.helmetInsignia);
      EXPECT_EQ(model.Mask(4), 0u);
      EXPECT_FALSE(mesh->IsHidden(ZQ::CRC32::CalcString("helmetShape")));
      for (int part = 2; part < 5; ++part) EXPECT_TRUE(mesh->IsHidden(ZQ::CRC32::CalcString(kParts[part])));
    }
  }
  RenderNodeFactory::Shutdown();
}

}  // namespace
