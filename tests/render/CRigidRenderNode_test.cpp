// Rigid render nodes and their pool: allocation limits, and the draw's distance fade,
// zoom correction, player filter and bin choice; a static mesh's own draw.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "DrawContextFixture.h"
#include "tests/scene/SceneTestNodes.h"
#include "StaticMeshFixture.h"
#include "core/VOP.h"
#include "gfxlib/Model.h"
#include "scene/GameObjectFactory.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"
#include "render/RenderNodeFactory.h"

namespace {

using TestDrawContext = drawtest::ViewTestDrawContext;

// A fixed-up image (one instance, the holder, already holds it) with the models
// asked for.
struct MeshImage {
  MeshImage(meshtest::LinkedMeshes& meshes, bool model0, bool model1, uint32_t flags)
      : image(meshes.Place(model0, model1, flags)), holder(image, static_cast<uint32_t>(image->size), "test mesh") {}
  StaticMesh* image;
  CStaticMesh holder;
};

class RigidRenderNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera.SetPerspective(0.6108652f, 0.4581489f);
    context = new TestDrawContext(camera, viewport, screen);
    RenderNodeFactory::Init(RenderNodeFactory::Counts{4, 0, 0, 0});
  }
  void TearDown() override {
    RenderNodeFactory::Shutdown();
    delete context;
    CScene::g_scene.Reset();
  }

  CRigidRenderNode* MakeNode(CStaticMesh* mesh, float y) {
    IRenderNode* node = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kRigidRenderNode);
    CRigidRenderNode* rigid = node != nullptr ? node->AsRigidRenderNode() : nullptr;
    if (rigid == nullptr) return nullptr;
    rigid->Init(mesh);
    rigid->m_transform.SetPos(CVector3(0.0f, y, 0.0f));
    return rigid;
  }

  // The single command of a bin, or null.
  const CDrawContext::DrawCommandElement* Only(int bin) const {
    const CDrawContext::RenderBin& b = context->GetBin(bin);
    return b.count == 1 ? b.first : nullptr;
  }
  static float Opacity(const CDrawContext::DrawCommandElement* command) {
    return IRenderNode::ArgumentFloat(command->args[3]);
  }

  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  TestDrawContext* context = nullptr;
  meshtest::LinkedMeshes meshes;
};

TEST_F(RigidRenderNodeTest, PoolHandsOutItsCountAndOnlyRigidNodes) {
  CRigidRenderNode* nodes[4];
  for (CRigidRenderNode*& node : nodes) {
    node = MakeNode(nullptr, 0.0f);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_inScene, 1);
  }
  EXPECT_EQ(MakeNode(nullptr, 0.0f), nullptr);  // full: nothing is recycled
  for (uint32_t kind : {RenderNodeFactory::kSkinnedRenderNode, RenderNodeFactory::kContainerRenderNode,
                        RenderNodeFactory::kWorldRenderNode, 0u}) {
    EXPECT_EQ(RenderNodeFactory::AllocateRenderNode(kind), nullptr) << std::hex << kind;
  }
  // Pooled nodes are flagged, not listed.
  EXPECT_EQ(CScene::g_scene.GetNumRenderNodes(), 0);
  RenderNodeFactory::DeallocateRenderNode(nodes[2]);
  RenderNodeFactory::DeallocateRenderNode(nullptr);
  EXPECT_EQ(RenderNodeFactory::GetRigidRenderNodeFactory().GetUsed(), 3);
  EXPECT_NE(MakeNode(nullptr, 0.0f), nullptr);
  RenderNodeFactory::Reset();
  EXPECT_EQ(RenderNodeFactory::GetRigidRenderNodeFactory().GetUsed(), 0);
}

TEST_F(RigidRenderNodeTest, LevelWithNoRigidCountMakesNoRigidNodes) {
  RenderNodeFactory::Shutdown();
  RenderNodeFactory::Init(RenderNodeFactory::Counts{});
  EXPECT_EQ(RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kRigidRenderNode), nullptr);
}

TEST_F(RigidRenderNodeTest, DistanceFadesOpacityBetweenNearAndFar) {
  MeshImage image(meshes, true, false, 0);
  CStaticMesh mesh(image.image);
  CRigidRenderNode* node = MakeNode(&mesh, 0.0f);
  ASSERT_NE(node, nullptr);
  EXPECT_FLOAT_EQ(node->GetFadeFactor(), 4.975124e-07f);
  camera.SetPerspective(0.6108652f, 0.4581489f);
  struct Case {
    float distance;
    int bin;
    float opacity;
  };
  const float halfway = std::sqrt((10000.0f * 10000.0f + 10100.0f * 10100.0f) / 2.0f);
  for (const Case& c : {Case{9999.0f, 4, 1.0f}, Case{halfway, 16, 0.5f}, Case{10100.0f, -1, 0.0f}}) {
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    node->m_transform.SetPos(CVector3(0.0f, c.distance, 0.0f));
    // The reference view is 70 degrees wide: no zoom correction.
    camera.SetPerspective(1.2217305f / 2.0f, 0.4581489f);
    node->Draw(*context);
    if (c.bin < 0) {
      EXPECT_EQ(context->GetAllocatedCommandCount(), 0) << c.distance;
      continue;
    }
    const CDrawContext::DrawCommandElement* command = Only(c.bin);
    ASSERT_NE(command, nullptr) << c.distance;
    EXPECT_NEAR(Opacity(command), c.opacity, 2e-3f) << c.distance;
  }
}

TEST_F(RigidRenderNodeTest, ZoomedCameraSeesTheNodeFarther) {
  MeshImage image(meshes, true, false, 0);
  CStaticMesh mesh(image.image);
  CRigidRenderNode* node = MakeNode(&mesh, 10050.0f);
  ASSERT_NE(node, nullptr);
  camera.SetPerspective(1.2217305f / 4.0f, 0.4581489f);  // half the reference field of view
  EXPECT_NEAR(camera.GetZoomFactor(), 0.5f, 1e-6f);
  node->Draw(*context);
  ASSERT_NE(Only(4), nullptr);
  EXPECT_FLOAT_EQ(Opacity(Only(4)), 1.0f);
}

TEST_F(RigidRenderNodeTest, BinsFollowTheMeshFlagsAndTheOwnersView) {
  struct Case {
    uint32_t flags;
    uint8_t viewer;
    int model0Bin;
    int model1Bin;
  };
  const Case cases[] = {
      {0, 0, 4, 18},
      {StaticMesh::kRefractive | StaticMesh::kGlow, 0, 23, 23},
      {StaticMesh::kGlow, 0, 29, 29},
      {StaticMesh::kPrimaryBin, 0, 5, 5},
      {StaticMesh::kWeaponCard, 1, 35, 35},  // the owner's view
      {StaticMesh::kWeaponCard, 0, 5, 5},    // any other view
  };
  for (const Case& c : cases) {
    MeshImage image(meshes, true, true, c.flags);
    CStaticMesh mesh(image.image);
    CRigidRenderNode* node = MakeNode(&mesh, 10.0f);
    ASSERT_NE(node, nullptr);
    node->m_playerId = 1;
    camera.SetPlayerIndex(c.viewer);
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    node->Draw(*context);
    ASSERT_EQ(context->GetAllocatedCommandCount(), 2) << c.flags;
    EXPECT_EQ(context->GetBin(c.model0Bin).count + (c.model0Bin == c.model1Bin ? 0 : 1) *
                                                      context->GetBin(c.model1Bin).count,
              2)
        << c.flags;
    RenderNodeFactory::DeallocateRenderNode(node);
  }
  camera.SetPlayerIndex(0);
}

TEST_F(RigidRenderNodeTest, HalfOpaqueNodeGoesToTheFadingBinAndHiddenNodesQueueNothing) {
  MeshImage image(meshes, true, false, 0);
  CStaticMesh mesh(image.image);
  CRigidRenderNode* node = MakeNode(&mesh, 10.0f);
  ASSERT_NE(node, nullptr);
  node->SetBaseOpacity(0.5f);
  node->Draw(*context);
  ASSERT_NE(Only(16), nullptr);
  EXPECT_FLOAT_EQ(Opacity(Only(16)), 0.5f);

  context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
  node->m_drawEnabled = 0;
  node->Draw(*context);
  node->m_drawEnabled = 1;
  context->inView = false;
  node->Draw(*context);
  EXPECT_FALSE(node->IsRenderNodeVisible(*context));
  context->inView = true;
  node->m_playerFilterOn = 1;
  node->m_playerFilterMode = 1;
  node->m_playerId = 2;  // seen only by player 2; the camera is player 0's
  node->Draw(*context);
  EXPECT_EQ(context->GetAllocatedCommandCount(), 0);
  EXPECT_TRUE(node->IsRenderNodeVisible(*context));  // the filter is the draw's, not visibility's
}

// A static mesh's own draw: in view, its models go to the bins its flags and the
// caller choose, model 1 keyed by its centre's squared distance from the camera;
// refractive models go to the refraction bin. The camera's near distance is published.
// An instance in console memory, where the commands that name it can reach it.
struct ArenaMesh {
  explicit ArenaMesh(StaticMesh* image)
      : block(VOP_alloc("test mesh instance", sizeof(CStaticMesh), 0)), mesh(*new (block) CStaticMesh(image)) {}
  ~ArenaMesh() {
    mesh.~CStaticMesh();
    VOP_free(block);
  }
  ArenaMesh(const ArenaMesh&) = delete;
  ArenaMesh& operator=(const ArenaMesh&) = delete;
  void* block;
  CStaticMesh& mesh;
};

TEST_F(RigidRenderNodeTest, AStaticMeshFilesItsModelsInTheBinsItsFlagsChoose) {
  struct Case {
    uint32_t flags;
    bool translucent;
    int model0Bin;
    int model1Bin;
  };
  const Case cases[] = {
      {0, false, 0, 1},
      {0, true, 1, 1},
      {StaticMesh::kGlow, false, 28, 28},
      {StaticMesh::kRefractive | StaticMesh::kGlow, false, 23, 23},
  };
  CMatrix placed(true);
  placed.SetPos(CVector3(0.0f, 10.0f, 0.0f));
  for (const Case& c : cases) {
    MeshImage image(meshes, true, true, c.flags);
    ArenaMesh arena(image.image);
    CStaticMesh& mesh = arena.mesh;
    mesh.SetTranslucent(c.translucent);
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    g_NearClip = 0.0f;
    mesh.Draw(placed, *context, static_cast<ERenderBins>(0), static_cast<ERenderBins>(1),
              static_cast<ERenderBins>(28));
    ASSERT_EQ(context->GetAllocatedCommandCount(), 2) << c.flags;
    EXPECT_EQ(g_NearClip, camera.GetNearPlane());
    const CDrawContext::RenderBin& bin1 = context->GetBin(c.model1Bin);
    ASSERT_GE(bin1.count, 1) << c.flags;
    EXPECT_EQ(context->GetBin(c.model0Bin).count + (c.model0Bin == c.model1Bin ? 0 : bin1.count), 2) << c.flags;
    // Model 1's command: its model index and its distance key (the unit sphere's
    // centre, placed 10 units ahead of the camera at the origin).
    const CDrawContext::DrawCommandElement* model1 = bin1.first;
    while (model1 != nullptr && model1->args[3] != 1) model1 = model1->next;
    ASSERT_NE(model1, nullptr) << c.flags;
    EXPECT_FLOAT_EQ(model1->sortKey1, 100.0f);
  }
  // Out of view: nothing.
  MeshImage image(meshes, true, true, 0);
  ArenaMesh arena(image.image);
  CStaticMesh& mesh = arena.mesh;
  context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
  context->inView = false;
  mesh.Draw(placed, *context, static_cast<ERenderBins>(0), static_cast<ERenderBins>(1), static_cast<ERenderBins>(28));
  context->inView = true;
  EXPECT_EQ(context->GetAllocatedCommandCount(), 0);
}

TEST(StaticMesh, InstancesCountOnTheImageAndTheLastLeavesItRetired) {
  meshtest::LinkedMeshes meshes;
  MeshImage image(meshes, true, false, 0);
  {
    CStaticMesh first(image.image);
    CStaticMesh second(image.image);
    EXPECT_EQ(static_cast<int32_t>(image.image->instanceCount), 3);
    EXPECT_NE(first.GetModel(0), nullptr);
    EXPECT_EQ(first.GetModel(1), nullptr);
  }
  // The holder the image was fixed up for is the test's; its count went with the two.
  EXPECT_EQ(static_cast<int32_t>(image.image->instanceCount), 1);
  image.image->instanceCount = -1;
  CStaticMesh late(image.image);
  EXPECT_EQ(late.GetModel(0), nullptr);  // refused: no models, nothing drawn
  CVector3 centre(7.0f, 7.0f, 7.0f);
  late.GetCenter(centre);
  EXPECT_EQ(centre.x, 7.0f);
}

}  // namespace
