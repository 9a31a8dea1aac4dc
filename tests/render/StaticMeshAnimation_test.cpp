// Static meshes over writer-built images with material animations and model
// variables: the animations bind to the model's texture-matrix variables when the image
// is linked, each instance plays its own states, and the draw writes the computation
// index, the animated matrices and the glow mesh's render switches.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrawContextFixture.h"
#include "StaticMeshFixture.h"
#include "core/Registry.h"
#include "core/Serialize.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/Model.h"
#include "gfxlib/RenderContext.h"
#include "platform/arena/ByteSwap.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"
#include "render/RenderNodeFactory.h"
#include "tools/writers/StaticMeshWriter.h"

namespace {

using meshtest::ModelFile;

int32_t g_frame = 0;
int32_t TestFrame() { return g_frame; }

// A model with two geometry names, a texture matrix bound to "QORMatrix::crate::MatAnim1",
// two computation-index values and one more that cannot be written (not modifiable).
std::string ModelSource(const std::string& modelName) {
  return "section .data\n"
         "string crate_name crate\n"
         "string lid_name lid\n"
         "symbol - names\n"
         "pointers crate_name lid_name\n"
         "string anim_var QORMatrix::crate::MatAnim1\n"
         "string index_var ComputationIndex::ComputationIndex\n"
         "align 4\n"
         "symbol - matrix0\n"
         "float 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n"
         "symbol - index0\n"
         "half 9 0\n"
         "symbol - index1\n"
         "half 9 0\n"
         "symbol - index2\n"
         "half 9 0\n"
         "symbol - vars\n"
         "variable index_var 1 index0\n"
         "variable index_var 2 index1\n"
         "variable index_var 0 index2\n"
         "variable anim_var 1 matrix0\n"
         "model " + modelName + " sphere=0,0,0,1 variables=vars varcount=4 names=names namecount=2\n";
}

class StaticMeshAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    System::Registry::Manager::InitClass();
    CStaticMesh::InitClass(nullptr);
    CScene::SetFrameCountSource(TestFrame);
    g_frame = 100;
    camera.SetPerspective(0.6108652f, 0.4581489f);
    context = new drawtest::ViewTestDrawContext(camera, viewport, screen);
    RenderNodeFactory::Init(RenderNodeFactory::Counts{2, 0, 0, 0});
  }
  void TearDown() override {
    RenderNodeFactory::Shutdown();
    delete context;
    CScene::g_scene.Reset();
    CScene::SetFrameCountSource(nullptr);
  }

  StaticMesh* Place(const std::string& meshSource, const std::string& modelName = "crate") {
    kestrel::tools::StaticMeshSource mesh;
    std::string error;
    const std::vector<uint8_t> model = ModelFile(ModelSource(modelName));
    const auto load = [&](const std::string&, std::vector<uint8_t>& out, std::string&) {
      out = model;
      return true;
    };
    EXPECT_TRUE(kestrel::tools::ParseStaticMeshSource(meshSource, load, mesh, error)) << error;
    std::vector<uint8_t> image;
    EXPECT_TRUE(kestrel::tools::WriteStaticMeshImage(mesh, image, error)) << error;
    return meshes.Place(image);
  }

  // Runs one draw of the mesh through a rigid render node's command. The graphics frame
  // is moved away for the draw, so that the model does not look drawn in the current
  // frame when it is let go (no GPU runs to wait for).
  void Draw(CStaticMesh& mesh) {
    IRenderNode* node = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kRigidRenderNode);
    ASSERT_NE(node, nullptr);
    CRigidRenderNode* rigid = node->AsRigidRenderNode();
    rigid->Init(&mesh);
    rigid->m_transform.SetPos(CVector3(0.0f, 10.0f, 0.0f));
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    rigid->Draw(*context);
    const int frame = ZQGL::RenderContext::gCurrentFrameNumber;
    ZQGL::RenderContext::gCurrentFrameNumber = frame + 1000;
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    ZQGL::RenderContext::gCurrentFrameNumber = frame;
    RenderNodeFactory::DeallocateRenderNode(node);
  }

  // The 16-bit values of the model's three computation-index variables.
  static std::vector<int> Indices(const CStaticMesh& mesh) {
    std::vector<int> values;
    const ZQGL::Model::VariableTable& table = mesh.GetModel(0)->variables;
    for (const ZQGL::Model::Variable* v = table.begin(); v != table.begin() + 3; ++v)
      values.push_back(static_cast<int16_t>(kestrel::LoadBE16(v->value.get())));
    return values;
  }

  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  drawtest::ViewTestDrawContext* context = nullptr;
  meshtest::LinkedMeshes meshes;
};

const char kTwoAnimations[] =
    "model 0 crate.model\n"
    "matanim 0 0 1 loop 1 1 fixed zero\n"
    "key 0 0 1 1 0 0 0\nkey 1 0 1 1 0 0 0\nkey 2 0 1 1 0 0 0\nkey 3 0 1 1 0 0 0\n"
    "matanim 0 7 1 loop 1 1 fixed zero\n"  // no geometry 7: drives nothing
    "key 0 0 1 1 0 0 0\n";

TEST_F(StaticMeshAnimationTest, AnimationsBindOnceAndPlayPerInstance) {
  StaticMesh* image = Place(kTwoAnimations);
  CStaticMesh first(image, static_cast<uint32_t>(image->size), "crate.smsh");
  CStaticMesh second(image, static_cast<uint32_t>(image->size), "crate.smsh");
  ASSERT_EQ(CStaticMesh::GetMaterialAnimCount(image), 2u);
  const MaterialAnim* bound = CStaticMesh::GetMaterialAnim(image, 0);
  ASSERT_EQ(bound->variables->Count(), 1u);
  const ZQGL::Model::Variable& animVariable = first.GetModel(0)->variables.begin()[3];
  EXPECT_EQ(bound->variables->At(0), animVariable.value.address());
  EXPECT_EQ(CStaticMesh::GetMaterialAnim(image, 1)->variables->Count(), 0u);
  ASSERT_EQ(first.GetMaterialAnimStateCount(), 2u);
  ASSERT_EQ(second.GetMaterialAnimStateCount(), 2u);

  // 30 × 1 × 0.016683351 × 2 frames: about one key an update, once per game frame.
  first.Update(2.0f);
  first.Update(2.0f);
  EXPECT_NEAR(first.GetMaterialAnimState(0).position, 1.0010011f, 1e-5);
  EXPECT_EQ(second.GetMaterialAnimState(0).position, 0.0f);
  g_frame = 101;
  second.StepMaterialAnimation(0);
  second.StepMaterialAnimation(0);  // once per game frame
  second.StepMaterialAnimation(9);  // no such animation
  EXPECT_EQ(second.GetMaterialAnimState(0).position, 1.0f);

  // Drawing writes the instance's matrix into the model variable's value.
  first.GetMaterialAnimState(0).keyA = 2;
  first.GetMaterialAnimState(0).keyB = 3;
  first.GetMaterialAnimState(0).blend = 0.0f;
  Draw(first);
  const auto* matrix = reinterpret_cast<const Serialize::Matrix*>(animVariable.value.get());
  EXPECT_FLOAT_EQ(matrix->Get().GetPos().x, 2.0f);
}

TEST_F(StaticMeshAnimationTest, LastInstanceLetsTheAnimationsGoAndLaterOnesGetNone) {
  StaticMesh* image = Place(kTwoAnimations);
  { CStaticMesh only(image, static_cast<uint32_t>(image->size), "crate.smsh"); }
  EXPECT_EQ(static_cast<int32_t>(image->instanceCount), -1);
  EXPECT_FALSE(CStaticMesh::GetMaterialAnim(image, 0)->variables);
  CStaticMesh late(image, static_cast<uint32_t>(image->size), "crate.smsh");
  EXPECT_EQ(late.GetMaterialAnimStateCount(), 0u);
  late.Update(1.0f);
  late.StepMaterialAnimation(0);
}

// The computation index goes into every modifiable "ComputationIndex::ComputationIndex"
// variable when it changes; the helmet model always takes 0.
TEST_F(StaticMeshAnimationTest, DrawWritesTheComputationIndexWhenItChanges) {
  const struct {
    const char* model;
    bool lit;
    std::vector<int> expected;
  } cases[] = {
      {"crate", true, {4, 4, 9}},
      {"crate", false, {3, 3, 9}},
      {"CMA001_netHelmet_Art_0", true, {0, 0, 9}},
  };
  for (const auto& c : cases) {
    StaticMesh* image = Place("model 0 crate.model\n", c.model);
    CStaticMesh mesh(image, static_cast<uint32_t>(image->size), "mesh.smsh");
    mesh.EnableLighting(c.lit);
    Draw(mesh);
    EXPECT_EQ(Indices(mesh), c.expected) << c.model << " lit " << c.lit;
    // The same index again is not written again.
    kestrel::StoreBE16(mesh.GetModel(0)->variables.begin()->value.get(), 77);
    Draw(mesh);
    EXPECT_EQ(Indices(mesh)[0], std::string(c.model) == CStaticMesh::kHelmetModelName ? 0 : 77) << c.model;
  }
}

// A glow mesh draws without depth writes and leaves them on afterwards.
TEST_F(StaticMeshAnimationTest, GlowMeshDrawsWithoutDepthWrites) {
  StaticMesh* image = Place("flags 2\nmodel 0 crate.model\n");
  CStaticMesh mesh(image, static_cast<uint32_t>(image->size), "glow.smsh");
  bool writesDuringDraw = true;
  // The model has no primitives; the clean-up hook runs inside its draw.
  static bool* seen = nullptr;
  seen = &writesDuringDraw;
  ZQGL::RenderMethod::gCleanUpFunction = [] { *seen = ZQGL::GeoPrimStateExtension::gZWritesEnable; };
  Draw(mesh);
  ZQGL::RenderMethod::gCleanUpFunction = nullptr;
  EXPECT_FALSE(writesDuringDraw);
  EXPECT_TRUE(ZQGL::GeoPrimStateExtension::gZWritesEnable);
}

TEST(StaticMeshWriter, RefusesBadMaterialAnimationLines) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"key 0 0 1 1 0 0 0\n", "line 1: key before any matanim"},
      {"matanim 2 0 0 loop 1 1\n", "line 1: expected: matanim"},
      {"matanim 0 0 0 sideways 1 1\n", "line 1: matanim: MODE"},
      {"matanim 0 0 0 loop 1 1 backwards\n", "line 1: matanim: unknown option backwards"},
      {"matanim 0 0 0 loop 1 1\nkey 0 0 1\n", "line 2: expected: key"},
  };
  for (const auto& c : cases) {
    kestrel::tools::StaticMeshSource mesh;
    std::string error;
    const auto load = [](const std::string&, std::vector<uint8_t>&, std::string&) { return false; };
    EXPECT_FALSE(kestrel::tools::ParseStaticMeshSource(c.source, load, mesh, error)) << c.source;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

// A damaged animation table or record refuses the whole image: no model, count -1.
TEST_F(StaticMeshAnimationTest, DamagedAnimationRecordsRefuseTheImage) {
  const auto recordAt = [](const StaticMesh* image) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(image);
    return kestrel::LoadBE32(bytes + kestrel::LoadBE32(bytes + 0x44) + 4);
  };
  const struct {
    const char* what;
    uint32_t offsetInRecord;  // of the word changed; ~0u: the table's entry
    uint32_t value;
  } cases[] = {
      {"keys past the image", 0x28, 1000},
      {"negative key count", 0x28, 0xFFFFFFFFu},
      {"record at the header", ~0u, 0x10},
      {"record past the image", ~0u, 0x7FFFFFF0},
  };
  for (const auto& c : cases) {
    StaticMesh* image = Place(kTwoAnimations);
    auto* bytes = reinterpret_cast<uint8_t*>(image);
    const uint32_t table = kestrel::LoadBE32(bytes + 0x44);
    if (c.offsetInRecord == ~0u) kestrel::StoreBE32(bytes + table + 4, c.value);
    else kestrel::StoreBE32(bytes + recordAt(image) + c.offsetInRecord, c.value);
    CStaticMesh mesh(image, static_cast<uint32_t>(image->size), "damaged.smsh");
    EXPECT_EQ(mesh.GetModel(0), nullptr) << c.what;
    EXPECT_EQ(mesh.GetMaterialAnimStateCount(), 0u) << c.what;
    EXPECT_EQ(static_cast<int32_t>(image->instanceCount), -1) << c.what;
  }
}

}  // namespace
