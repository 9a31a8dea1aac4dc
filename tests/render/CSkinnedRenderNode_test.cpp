// Skinned render nodes: their pool, mesh levels with reference counts, the view test,
// the passes a draw queues (bins, flags, fades, the translucent pass, the billboard
// fallback), the shadow-caster draw, the command callback (skinning palette, host
// hooks, computation indices) and the clip-sphere depth.

#include <gtest/gtest.h>

#include <vector>

#include "DrawContextFixture.h"
#include "render/PoseMesh.h"
#include "anim/Skeleton.h"
#include "core/CRC32.h"
#include "core/VOP.h"
#include "gfxlib/Model.h"
#include "gfxlib/ViewPort.h"
#include "scene/CScene.h"
#include "render/CSkinnedRenderNode.h"
#include "render/ISkinnedRenderNodeHost.h"
#include "render/RenderNodeFactory.h"
#include "tests/support/PartModel.h"

// This file's names stay its own when test files are compiled together.
namespace c_skinned_render_node_test {

namespace {

using ORVO::Anim::Pose::Mesh;
using MeshPointer = CSkinnedRenderNode::MeshPointer;
using TestDrawContext = drawtest::ViewTestDrawContext;

// Stands in for the character that owns a node. Getters answer from plain fields a test sets
// between draws, and the hooks append a label to `calls`, so a test can check which hooks ran and
// in what order.
class Host : public ISkinnedRenderNodeHost {
 public:
  Host() {
    world.SetPos(CVector3(0.0f, 10.0f, 0.0f));
    // The order of these calls fixes the joint indices the tests use: the root is joint 0 and the
    // head joint 1, with the head at height 1.7.
    skeleton.AddJoint("character_root", CMatrix{true});
    CMatrix head{true};
    head.SetPos(CVector3(0.0f, 0.0f, 1.7f));
    skeleton.AddJoint("JO_head", head);
  }
  CVector3 GetWorldPosition() const override { return world.GetPos(); }
  CMatrix GetHostWorldMatrix() const override { return world; }
  float FadeValue() const override { return fade; }
  bool IsPlayerWeaponOrArms() const override { return arms; }
  SceneNode* AsAnimObject() override { return nullptr; }
  void PrepareSkinning() override { skeleton.PrepForSkinning(); }
  const CMatrix* GetSkeletonMatrix(int joint) override { return skeleton.GetMatrix(joint); }
  int FindSkeletonJoint(uint32_t name) override { return skeleton.FindJoint(name); }
  float PenetrationFadeValue() const override { return penetration; }
  // Hides the part named by `hideDuringDraw`, and PostMeshDraw shows the same name again. The
  // field must therefore keep its value from the one hook to the other; null leaves the mesh alone
  // in both.
  void PreMeshDraw(Mesh& mesh) override {
    calls.push_back("pre");
    if (hideDuringDraw != nullptr) mesh.Hide(hideDuringDraw);
  }
  void PostMeshDraw(Mesh& mesh) override {
    calls.push_back("post");
    if (hideDuringDraw != nullptr) mesh.Show(hideDuringDraw);
  }
  bool IsPlayerArms() const override { return arms; }
  int GetVisibilityJoint(const CSkinnedRenderNode&) const override { return visibilityJoint; }
  bool HasNPCBillboard() const override { return billboard; }
  void DrawNPCBillboard(CDrawContext&) override { calls.push_back("billboard"); }
  void HideNPCBillboardMesh() override { calls.push_back("hide billboard"); }
  void HideWeapon(bool hide) override { calls.push_back(hide ? "hide weapon" : "show weapon"); }

  CMatrix world{true};
  ORVO::Character::Skeleton skeleton;
  float fade = 1.0f;
  float penetration = 1.0f;
  bool arms = false;
  bool billboard = false;
  int visibilityJoint = -1;
  const char* hideDuringDraw = nullptr;  // a part hidden around each mesh draw
  // Holds pointers to string literals, so nothing is owned. Compare the entries by text, since
  // equal literals need not share an address.
  std::vector<const char*> calls;
};

// A context whose view test records the sphere it was asked about.
class RecordingContext : public TestDrawContext {
 public:
  using TestDrawContext::TestDrawContext;
  // The answer still comes from `inView`, so a test can steer visibility and check the sphere in
  // one call. The recorded values stay from the last query when a later call never reaches the
  // view test.
  bool IsSphereInView(const CVector3& centre, float radius) override {
    lastCentre = centre;
    lastRadius = radius;
    return inView;
  }
  CVector3 lastCentre{0.0f, 0.0f, 0.0f};
  float lastRadius = 0.0f;
};

// A model record in console memory with a bounding sphere, optional geometry names
// and one modifiable computation-index variable.
struct TestModel {
  // Lays everything out in one 512-byte block: the record at 0, three strings at 256, 272 and 288,
  // the name table at 384, the variable at 416 and its value at 448. The longest string takes 35
  // bytes and ends at 322, short of the table; the first two must fit in 16 bytes each with their
  // terminator.
  explicit TestModel(bool translucent, float radius = 2.0f) {
    block = static_cast<uint8_t*>(VOP_alloc("skinned node test model", 512, 0));
    // Fields not set below read as zero, and so does the computation index at 448 until a draw
    // writes it.
    std::memset(block, 0, 512);
    model = reinterpret_cast<ZQGL::Model*>(block);
    model->sphereCentre[0] = 0.0f;
    model->sphereCentre[1] = 0.0f;
    model->sphereCentre[2] = 1.0f;
    model->sphereRadius = radius;
    char* names = reinterpret_cast<char*>(block + 256);
    std::strcpy(names, "bodyShape");
    // The leading asterisk is what makes a geometry translucent: the draw test expects a second
    // pass for this model and none for the one with the plain name.
    std::strcpy(names + 16, translucent ? "*glassShape" : "eyeShape");
    std::strcpy(names + 32, "ComputationIndex::ComputationIndex");
    auto* nameTable = reinterpret_cast<kestrel::ConsolePtr<const char>*>(block + 384);
    nameTable[0] = names;
    nameTable[1] = names + 16;
    model->geometryCount = 2;
    model->geometryNames = nameTable;
    auto* variable = reinterpret_cast<ZQGL::Model::Variable*>(block + 416);
    variable->name = names + 32;
    variable->flags = 1;
    variable->value = block + 448;
    model->variables.array = variable;
    model->variables.count = 1;
  }
  ~TestModel() { VOP_free(block); }
  // Joins the two bytes high byte first, whatever the byte order of the machine running the test:
  // 00 01 gives 1, where a plain little-endian read would give 256.
  uint16_t ComputationIndex() const { return static_cast<uint16_t>(block[448] << 8 | block[449]); }

  uint8_t* block;
  ZQGL::Model* model;
};

// Gives each test a fresh context, node pool and skeleton buffer. The camera, viewport, screen and
// host are members, so they are destroyed only after TearDown has shut the pool down and deleted
// the context that refer to them.
class SkinnedRenderNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera.SetPerspective(0.6108652f, 0.4581489f);
    context = new RecordingContext(camera, viewport, screen);
    // Makes room for three skinned nodes and no other kind. A test that needs more than three in
    // turn has to give each one back.
    RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 3, 0, 0});
    ORVO::Character::Skeleton::Startup();
  }
  void TearDown() override {
    RenderNodeFactory::Shutdown();
    delete context;
    // The scene is a global, so whatever a test left in it would otherwise still be there for the
    // next one.
    CScene::g_scene.Reset();
  }

  // Returns null when the pool is exhausted, so callers assert on the result before using it. The
  // node is given the host's address, not a copy, which lets a test change the host's fields after
  // this call and see the effect at the next draw.
  CSkinnedRenderNode* MakeNode(Host& host) {
    IRenderNode* node = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kSkinnedRenderNode);
    CSkinnedRenderNode* skinned = node != nullptr ? node->AsSkinnedRenderNode() : nullptr;
    if (skinned != nullptr) skinned->Init(&host, CSkinnedRenderNode::SHADOW_NONE);
    return skinned;
  }

  // The commands of a bin in order.
  std::vector<const CDrawContext::DrawCommandElement*> Bin(int bin) const {
    std::vector<const CDrawContext::DrawCommandElement*> commands;
    for (auto* c = context->GetBin(bin).first; c != nullptr; c = c->next) commands.push_back(c);
    return commands;
  }
  // Sums over all bins, so comparing it with the expected total also catches a command filed in a
  // bin the test did not look at.
  int QueuedCommands() const {
    int total = 0;
    for (int bin = 0; bin < CDrawContext::kRenderBinCount; ++bin) total += context->GetBin(bin).count;
    return total;
  }
  // Argument words are integers, and this one carries a float, so it goes through the node's own
  // conversion instead of a numeric cast.
  static float Opacity(const CDrawContext::DrawCommandElement* command) {
    return IRenderNode::ArgumentFloat(command->args[3]);
  }

  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  RecordingContext* context = nullptr;
  Host host;
};

// Takes all three nodes, checks that a fourth request yields null, then follows the reference
// count of a mesh through binding and the return of its node.
TEST_F(SkinnedRenderNodeTest, PoolHandsOutItsCountAndReturnedNodesDropTheirMeshes) {
  TestModel model(false);
  MeshPointer mesh = Mesh::Create(model.model);
  ASSERT_TRUE(mesh);
  CSkinnedRenderNode* nodes[3];
  for (CSkinnedRenderNode*& node : nodes) {
    node = MakeNode(host);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_inScene, 1);
  }
  EXPECT_EQ(MakeNode(host), nullptr);
  // The pool was set up with no world nodes, so even the first request for one fails.
  EXPECT_EQ(RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kWorldRenderNode), nullptr);

  nodes[0]->BindMeshLOD(mesh, CSkinnedRenderNode::SKIN_LOD_0);
  nodes[0]->BindMeshLOD(mesh, CSkinnedRenderNode::SKIN_LOD_1);
  EXPECT_EQ(mesh->GetReferenceCount(), 4);  // ours, two levels, the current mesh
  RenderNodeFactory::DeallocateRenderNode(nodes[0]);
  // Returning the node releases its two levels and its current mesh, 4 - 3 = 1, which leaves the
  // test's own pointer.
  EXPECT_EQ(mesh->GetReferenceCount(), 1);
  // Three were taken and one returned; the two refused requests do not count as used.
  EXPECT_EQ(RenderNodeFactory::GetSkinnedRenderNodeFactory().GetUsed(), 2);
}

TEST_F(SkinnedRenderNodeTest, BindingSelectsTheLevelAndLevelsOfDetailNeedTheFirstThree) {
  TestModel model(false);
  MeshPointer meshes[3] = {Mesh::Create(model.model), Mesh::Create(model.model), Mesh::Create(model.model)};
  CSkinnedRenderNode* node = MakeNode(host);
  ASSERT_NE(node, nullptr);
  node->BindMeshLOD(meshes[0], CSkinnedRenderNode::SKIN_LOD_0);
  // Level 1 is still empty here. Two meshes with a gap between them do not count as levels of
  // detail, and binding moves the selection to the level just bound.
  node->BindMeshLOD(meshes[2], CSkinnedRenderNode::SKIN_LOD_2);
  EXPECT_FALSE(node->HasLevelsOfDetail());
  EXPECT_EQ(node->GetSelectedLOD(), CSkinnedRenderNode::SKIN_LOD_2);
  EXPECT_EQ(node->GetCurrentMesh().Get(), meshes[2].Get());
  node->BindMeshLOD(meshes[1], CSkinnedRenderNode::SKIN_LOD_1);
  EXPECT_TRUE(node->HasLevelsOfDetail());

  // Selecting a level changes the current mesh only at the next draw.
  node->SelectMeshLOD(CSkinnedRenderNode::SKIN_LOD_0);
  EXPECT_EQ(node->GetCurrentMesh().Get(), meshes[1].Get());
  node->Draw(*context);
  EXPECT_EQ(node->GetCurrentMesh().Get(), meshes[0].Get());
}

TEST_F(SkinnedRenderNodeTest, ViewTestUsesTheMeshSphereOrTheVisibilityJoint) {
  TestModel model(false, 3.0f);
  CSkinnedRenderNode* node = MakeNode(host);
  ASSERT_NE(node, nullptr);
  EXPECT_FALSE(node->IsRenderNodeVisible(*context));  // no mesh at all
  // The pointer from Create is a temporary that dies with this statement. The mesh lives on
  // through the references the node took when binding it.
  node->BindMeshLOD(Mesh::Create(model.model), CSkinnedRenderNode::SKIN_LOD_0);
  EXPECT_TRUE(node->IsRenderNodeVisible(*context));
  // The model's sphere centre (0, 0, 1) is carried to the host's position (0, 10, 0), giving (0,
  // 10, 1).
  EXPECT_EQ(context->lastCentre.y, 10.0f);
  EXPECT_EQ(context->lastCentre.z, 1.0f);
  EXPECT_EQ(context->lastRadius, 3.0f);
  // Joint 1 is the head, so the sphere is now centred at its height of 1.7 and not at the mesh
  // sphere's 1.0.
  host.visibilityJoint = 1;
  node->IsRenderNodeVisible(*context);
  EXPECT_EQ(context->lastCentre.z, 1.7f);

  struct Case {
    const char* name;
    uint8_t drawEnabled;
    uint32_t alwaysVisible;
    bool inView;
    bool arms;
    bool filteredOut;
    bool visible;
  };
  // The rows fix which rule wins. A disabled draw beats always visible; always visible beats both
  // the view test and the player filter; arms are drawn though the view test fails; the player
  // filter hides a node that is in view.
  const Case cases[] = {
      {"out of view", 1, 0, false, false, false, false},
      {"always visible", 1, 1, false, false, true, true},
      {"first-person arms", 1, 0, false, true, false, true},
      {"draw disabled", 0, 1, true, false, false, false},
      {"owner's view", 1, 0, true, false, true, false},
  };
  for (const Case& c : cases) {
    node->m_drawEnabled = c.drawEnabled;
    node->SetAlwaysVisible(c.alwaysVisible);
    context->inView = c.inView;
    host.arms = c.arms;
    node->m_playerFilterOn = c.filteredOut ? 1 : 0;
    // The id matches this camera's player in every row, so the filter switch alone decides whether
    // the node is filtered out.
    node->m_playerId = camera.GetPlayerIndex();
    EXPECT_EQ(node->IsRenderNodeVisible(*context), c.visible) << c.name;
  }
  host.arms = false;
}

TEST_F(SkinnedRenderNodeTest, DrawQueuesAnOpaqueAndATranslucentPass) {
  TestModel opaqueModel(false);
  TestModel glassModel(true);
  struct Case {
    const char* name;
    bool glass;
    float hostFade;
    uint8_t alternate;
    float distance;
    int primaryCount;
    int translucentCount;
    uint32_t opaqueFlags;
  };
  // A fading host moves its opaque pass from the primary bin to the translucent one, and the
  // command's flags stay 0x1. Alternate shading adds 0x20, giving 0x21. A fade of 0.005 or a
  // distance of 20000 queues nothing, so the flags in those two rows are not compared.
  const Case cases[] = {
      {"opaque mesh", false, 1.0f, 0, 10.0f, 1, 0, 0x1},
      {"mesh with glass", true, 1.0f, 0, 10.0f, 1, 1, 0x1},
      {"fading host", false, 0.5f, 0, 10.0f, 0, 1, 0x1},
      {"alternate shading", false, 1.0f, 1, 10.0f, 1, 0, 0x21},
      {"host faded out", true, 0.005f, 0, 10.0f, 0, 0, 0},
      {"beyond the far fade", true, 1.0f, 0, 20000.0f, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Empties the bins, so the counts below belong to this case alone.
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    CSkinnedRenderNode* node = MakeNode(host);
    ASSERT_NE(node, nullptr);
    node->BindMeshLOD(Mesh::Create(c.glass ? glassModel.model : opaqueModel.model), CSkinnedRenderNode::SKIN_LOD_0);
    node->m_alternateShading = c.alternate;
    host.fade = c.hostFade;
    // Only the node's own transform moves; the host stays at y = 10. The far fade in the last row
    // therefore follows from the node's transform.
    node->m_transform.SetPos(CVector3(0.0f, c.distance, 0.0f));
    node->Draw(*context);
    const auto primary = Bin(IRenderNode::kDefaultPrimaryBin);
    const auto translucent = Bin(IRenderNode::kDefaultTranslucentBin);
    EXPECT_EQ(static_cast<int>(primary.size()), c.primaryCount) << c.name;
    EXPECT_EQ(static_cast<int>(translucent.size()), c.translucentCount) << c.name;
    EXPECT_EQ(QueuedCommands(), c.primaryCount + c.translucentCount) << c.name;
    const CDrawContext::DrawCommandElement* opaque = !primary.empty() ? primary[0] : nullptr;
    // Looks in the translucent bin only for a fading host. With a full fade, the command there is
    // the glass pass, which has other flags.
    if (opaque == nullptr && c.hostFade < 1.0f && !translucent.empty()) opaque = translucent[0];
    if (opaque != nullptr) {
      EXPECT_EQ(opaque->args[2], c.opaqueFlags) << c.name;
      // Holds for the fading host too: its 0.5 does not show up in this argument, which stays 1.
      EXPECT_FLOAT_EQ(Opacity(opaque), 1.0f) << c.name;
      EXPECT_EQ(opaque->execute, &CSkinnedRenderNode::DrawMesh);
    }
    if (c.glass && !translucent.empty()) {
      EXPECT_EQ(translucent[0]->args[2] & CSkinnedRenderNode::kDrawOpaque, 0u);
    }
    // Six cases share a pool of three, so without this the fourth MakeNode would return null.
    RenderNodeFactory::DeallocateRenderNode(node);
  }
  host.fade = 1.0f;
}

// The shadow draw files one command even though the model has a glass geometry. The three meshes
// share a model but are separate objects, so the mesh address in the command tells which level was
// used.
TEST_F(SkinnedRenderNodeTest, ShadowDrawQueuesTheLevelTwoMeshOnceIntoTheFirstBin) {
  TestModel glassModel(true);
  MeshPointer level0 = Mesh::Create(glassModel.model);
  MeshPointer level2 = Mesh::Create(glassModel.model);
  MeshPointer level4 = Mesh::Create(glassModel.model);
  CSkinnedRenderNode* node = MakeNode(host);
  ASSERT_NE(node, nullptr);
  node->BindMeshLOD(level2, CSkinnedRenderNode::SKIN_LOD_2);
  node->BindMeshLOD(level4, CSkinnedRenderNode::SKIN_LOD_4);
  node->BindMeshLOD(level0, CSkinnedRenderNode::SKIN_LOD_0);
  // With level 0 selected the shadow takes the coarser level 2 mesh; with level 4 selected it
  // keeps level 4 and does not go back to the finer one.
  for (auto [level, expected] : {std::pair{CSkinnedRenderNode::SKIN_LOD_0, level2.Get()},
                                 std::pair{CSkinnedRenderNode::SKIN_LOD_4, level4.Get()}}) {
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->inView = false;  // the shadow draw makes no view test
    node->SelectMeshLOD(level);
    node->DrawAsShadow(*context, 0);
    const auto shadow = Bin(0);
    ASSERT_EQ(shadow.size(), 1u);
    EXPECT_EQ(QueuedCommands(), 1);
    EXPECT_EQ(shadow[0]->args[1], kestrel::ToConsole(expected));
    // 0x15 is the 0x1 of an ordinary opaque pass with 0x4 and 0x10 added.
    EXPECT_EQ(shadow[0]->args[2], 0x15u);
    // The shadow flags must not stay on the node, or they would carry over into its next ordinary
    // draw.
    EXPECT_EQ(node->GetDrawFlags(), 0u);
  }
  context->inView = true;
}

TEST_F(SkinnedRenderNodeTest, BillboardLevelWithoutAMeshDrawsTheCharactersBillboard) {
  host.billboard = true;
  TestModel model(false);
  CSkinnedRenderNode* node = MakeNode(host);
  ASSERT_NE(node, nullptr);
  node->BindMeshLOD(Mesh::Create(model.model), CSkinnedRenderNode::SKIN_LOD_0);
  struct Case {
    CSkinnedRenderNode::SKIN_LOD level;
    std::vector<const char*> calls;
  };
  // Only level 0 has a mesh. The billboard level draws the billboard, level 4 draws nothing and
  // hides it, and both hide the weapon; level 0 shows the weapon again and queues its one pass. No
  // mesh hooks appear in the lists because the queued command is never executed here.
  const Case cases[] = {
      {CSkinnedRenderNode::SKIN_LOD_BILLBOARD, {"billboard", "hide weapon"}},
      {CSkinnedRenderNode::SKIN_LOD_4, {"hide billboard", "hide weapon"}},
      {CSkinnedRenderNode::SKIN_LOD_0, {"hide billboard", "show weapon"}},
  };
  for (const Case& c : cases) {
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    host.calls.clear();
    node->SelectMeshLOD(c.level);
    node->Draw(*context);
    ASSERT_EQ(host.calls.size(), c.calls.size()) << c.level;
    for (size_t i = 0; i < c.calls.size(); ++i) EXPECT_STREQ(host.calls[i], c.calls[i]) << c.level;
    EXPECT_EQ(QueuedCommands(), c.level == CSkinnedRenderNode::SKIN_LOD_0 ? 1 : 0) << c.level;
  }
  host.billboard = false;
}

// Draws the same mesh once normally and once as a shadow and executes the commands. Binding at
// level 2 matters, since that is the level the shadow draw uses as well.
TEST_F(SkinnedRenderNodeTest, CommandSkinsTheBindPoseAndSetsTheShadingVariant) {
  TestModel model(false);
  MeshPointer mesh = Mesh::Create(model.model);
  CSkinnedRenderNode* node = MakeNode(host);
  ASSERT_NE(node, nullptr);
  node->BindMeshLOD(mesh, CSkinnedRenderNode::SKIN_LOD_2);
  auto* buffer = ORVO::Character::Skeleton::s_pAnimationBuffer;
  ASSERT_NE(buffer, nullptr);
  // Puts a wrong value in the head's palette entry, so the 1.7 expected at the end can only come
  // from the executed command.
  buffer[1].m[2][3] = 99.0f;
  // The normal draw runs first and expects index 0, which the zeroed model already holds; the
  // shadow draw's 1 then shows that the command really writes it.
  for (auto [shadow, variant] : {std::pair{false, 0}, std::pair{true, 1}}) {
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    host.calls.clear();
    if (shadow) {
      node->DrawAsShadow(*context, 0);
    } else {
      node->Draw(*context);
    }
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    // Drawing only queues; the hooks run when the command executes, once each around the mesh. The
    // host has no billboard in this test, so no billboard or weapon calls join them.
    ASSERT_EQ(host.calls.size(), 2u) << shadow;
    EXPECT_STREQ(host.calls[0], "pre");
    EXPECT_STREQ(host.calls[1], "post");
    EXPECT_EQ(mesh->m_shadingVariant, static_cast<uint32_t>(variant));
    EXPECT_EQ(model.ComputationIndex(), variant);
  }
  // A joint without skeleton data skins by its current matrix: the head joint's, in
  // the palette's column-vector form.
  EXPECT_EQ(static_cast<float>(buffer[1].m[2][3]), 1.7f);
  // The root joint is the identity, so its first diagonal element is 1.
  EXPECT_EQ(static_cast<float>(buffer[0].m[0][0]), 1.0f);
}

// A part the host hides before the mesh draw is left out of the draw (its selection
// bit cleared when the model is drawn) and is shown again after it.
TEST_F(SkinnedRenderNodeTest, APartHiddenAroundTheDrawIsNotSelectedByIt) {
  testsupport::PartModel model({"bodyShape", "helmetShape"}, 0);
  model.model->sphereRadius = 2.0f;
  MeshPointer mesh = Mesh::Create(model.model);
  CSkinnedRenderNode* node = MakeNode(host);
  ASSERT_NE(node, nullptr);
  node->BindMeshLOD(mesh, CSkinnedRenderNode::SKIN_LOD_0);
  // The second round hides nothing, which shows that the helmet's bit comes back and was not
  // cleared for good by the first.
  for (const char* hidden : {"helmetShape", static_cast<const char*>(nullptr)}) {
    host.hideDuringDraw = hidden;
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    node->Draw(*context);
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    EXPECT_EQ(model.Mask(0), 1u << Mesh::kOpaquePart);
    EXPECT_EQ(model.Mask(1), hidden != nullptr ? 0u : 1u << Mesh::kOpaquePart);
    // Parts are looked up by the CRC of their name. The hook after the draw has already shown the
    // helmet again, so this holds in both rounds.
    EXPECT_FALSE(mesh->IsHidden(ZQ::CRC32::CalcString("helmetShape")));
  }
  // Drops the node's references, so the local pointer is the last one and the mesh goes before the
  // model, which was declared first.
  RenderNodeFactory::DeallocateRenderNode(node);
}

TEST_F(SkinnedRenderNodeTest, ClipSphereGivesTheDepthAndTellsAStraddlingSphere) {
  MATRIX4 projection{};
  // Unit scales put the side planes at x = z and x = -z, and likewise for y, so the distances can
  // be worked out by hand.
  projection.m[0][0] = 1.0f;
  projection.m[1][1] = 1.0f;
  MATRIX4* saved = ZQGL::ViewPort::gpProjectionMatrix;
  ZQGL::ViewPort::gpProjectionMatrix = &projection;
  struct Case {
    CVector3 point;
    float radius;
    bool straddles;
    float depth;
  };
  // At (49.5, 0, 50) the side plane is 0.5 / sqrt(2), about 0.35, away, less than the radius of 1,
  // so the sphere straddles it. At depth 1.5 the side planes are about 1.06 away, so there the
  // near plane alone decides.
  const Case cases[] = {
      {CVector3(0.0f, 0.0f, 50.0f), 1.0f, false, 50.0f},   // well inside
      {CVector3(0.0f, 0.0f, 1.5f), 1.0f, true, 1.5f},      // across the near plane
      {CVector3(49.5f, 0.0f, 50.0f), 1.0f, true, 50.0f},   // across a side plane
      {CVector3(0.0f, -49.5f, 50.0f), 1.0f, true, 50.0f},  // across the bottom plane
  };
  CMatrix identity{true};
  for (const Case& c : cases) {
    float depth = 0.0f;
    EXPECT_EQ(CSkinnedRenderNode::ClipSphere(identity, c.point, 1.0f, c.radius, depth), c.straddles) << c.point.x;
    EXPECT_EQ(depth, c.depth);
  }
  // The matrix is a local, so the global must not point at it after the test. The checks in the
  // loop do not abort on failure, so this line is reached either way.
  ZQGL::ViewPort::gpProjectionMatrix = saved;
}

}  // namespace

}  // namespace c_skinned_render_node_test
