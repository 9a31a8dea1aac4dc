// Static-mesh images built by the writer: the first instance restores the image and
// links its model modules (one of them continued in the level's relocation archive,
// delivered by the level stream); the model is drawn through a rigid render node's
// command; damaged images are refused without models.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DrawContextFixture.h"
#include "RelocationStream.h"
#include "StaticMeshFixture.h"
#include "core/Registry.h"
#include "gfxlib/Model.h"
#include "gfxlib/RenderContext.h"
#include "platform/arena/ByteSwap.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"
#include "render/RenderNodeFactory.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/RelocatableArchiveWriter.h"
#include "tools/writers/StaticMeshWriter.h"

namespace {

using ViewDrawContext = drawtest::ViewTestDrawContext;

using meshtest::ModelFile;

// Each test builds an image with Image, copies it to console memory with Place and constructs
// CStaticMesh instances on it; the constructor does the restoring and linking that the tests
// check. The instances are locals of the test body, so they are gone before TearDown runs and
// before the fixture's images are released.
class StaticMeshImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    System::Registry::Manager::InitClass();
    CStaticMesh::InitClass(nullptr);
    camera.SetPerspective(0.6108652f, 0.4581489f);
    // Created here and not as a plain member, so that the camera already has its perspective when
    // the context is constructed.
    context = new ViewDrawContext(camera, viewport, screen);
    RenderNodeFactory::Init(RenderNodeFactory::Counts{2, 0, 0, 0});
  }
  void TearDown() override {
    RenderNodeFactory::Shutdown();
    delete context;
    CScene::g_scene.Reset();
  }

  StaticMesh* Place(const std::vector<uint8_t>& bytes) { return meshes.Place(bytes); }

  // Builds an image in memory without reading files: the loader callback hands the given model
  // bytes to each model line of the source. A source without model lines never calls it, so the
  // bytes may then be empty. Failures are recorded with EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  std::vector<uint8_t> Image(const std::string& source, const std::vector<uint8_t>& model) {
    kestrel::tools::StaticMeshSource mesh;
    std::string error;
    const auto load = [&](const std::string& file, std::vector<uint8_t>& out, std::string&) {
      EXPECT_EQ(file, "box.model");
      out = model;
      return true;
    };
    EXPECT_TRUE(kestrel::tools::ParseStaticMeshSource(source, load, mesh, error)) << error;
    std::vector<uint8_t> image;
    EXPECT_TRUE(kestrel::tools::WriteStaticMeshImage(mesh, image, error)) << error;
    return image;
  }

  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  ViewDrawContext* context = nullptr;
  // Declared last, so it is destroyed first of the members, after TearDown has shut down the
  // render nodes.
  meshtest::LinkedMeshes meshes;
};

// The sphere's last number is its radius, 2, which the tests expect back from GetModelRadius.
const char kBox[] = "section .data\nmodel box sphere=1,2,3,2\n";

TEST_F(StaticMeshImageTest, FirstInstanceLinksTheModelAndARigidNodeDrawsIt) {
  // After the id 5 and three more numbers, the attach line gives the rows 2 0 0, 0 1 0 and 0 0 1;
  // the right row is deliberately not of unit length.
  StaticMesh* image = Place(Image("flags 0\nmodel 0 box.model\nattach 5 1 2 3 2 0 0 0 1 0 0 0 1\n", ModelFile(kBox)));
  {
    CStaticMesh first(image, static_cast<uint32_t>(image->size), "box.smsh");
    CStaticMesh second(image, static_cast<uint32_t>(image->size), "box.smsh");
    EXPECT_EQ(static_cast<int32_t>(image->instanceCount), 2);
    ZQGL::Model* model = first.GetModel(0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(second.GetModel(0), model);  // linked once
    EXPECT_EQ(first.GetModel(1), nullptr);
    EXPECT_FLOAT_EQ(first.GetModelRadius(0), 2.0f);
    // The basis spans the bounding sphere, so radius 2 gives length 2 along each axis.
    CVector3 right, front, up;
    first.GetBasis(right, front, up);
    EXPECT_FLOAT_EQ(right.x, 2.0f);
    EXPECT_FLOAT_EQ(front.y, 2.0f);
    EXPECT_FLOAT_EQ(up.z, 2.0f);
    // The attach point's right row is made unit length.
    const CMatrix attach = CStaticMesh::AttachPoints(image)[0].matrix.Get();
    EXPECT_EQ(static_cast<uint32_t>(CStaticMesh::AttachPoints(image)[0].id), 5u);
    EXPECT_NEAR(attach.GetRight().x, 1.0f, 1e-6f);

    IRenderNode* node = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kRigidRenderNode);
    ASSERT_NE(node, nullptr);
    CRigidRenderNode* rigid = node->AsRigidRenderNode();
    rigid->Init(&first);
    rigid->m_transform.SetPos(CVector3(0.0f, 10.0f, 0.0f));
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    rigid->Draw(*context);
    // The draw has only queued a command so far; the model itself is drawn in ExecCommands.
    ASSERT_EQ(context->GetBin(4).count, 1);
    const int frame = ZQGL::RenderContext::gCurrentFrameNumber;
    // The model's draw stamps it with the current frame number, so a distinctive number here and a
    // cleared stamp below prove that the command reached the model.
    ZQGL::RenderContext::gCurrentFrameNumber = 4321;
    model->lastDrawFrame = 0;
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    EXPECT_EQ(static_cast<uint32_t>(model->lastDrawFrame), 4321u);
    // Put back before the instances go: a model stamped with the current frame would look still in
    // use by the GPU when it is released.
    ZQGL::RenderContext::gCurrentFrameNumber = frame;
    RenderNodeFactory::DeallocateRenderNode(node);
  }
  // Both instances ended with the block above. The count goes to -1 and not to 0, which marks the
  // image as let go, so a later instance gets no model instead of linking again.
  EXPECT_EQ(static_cast<int32_t>(image->instanceCount), -1);
  CStaticMesh late(image, static_cast<uint32_t>(image->size), "box.smsh");
  EXPECT_EQ(late.GetModel(0), nullptr);
}

// The level's relocation archive holds the rest of the model module under the id the
// image names: the mesh links the module from both parts.
TEST_F(StaticMeshImageTest, ModelContinuedInTheLevelsRelocationArchiveLinks) {
  kestrel::tools::ModelFileLayout layout;
  kestrel::tools::ModelSource source;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseModelSource(kBox, source, error)) << error;
  const std::vector<uint8_t> file = kestrel::tools::WriteModelFile(source, &layout);
  // Cutting at the symbol table leaves everything before it in the image and moves the table and
  // what follows into the archive.
  const size_t split = layout.symbolTable;
  ASSERT_GT(split, 0u);
  ASSERT_LT(split, file.size());
  const std::vector<uint8_t> head(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(split));
  const std::vector<uint8_t> rest(file.begin() + static_cast<std::ptrdiff_t>(split), file.end());
  std::vector<uint8_t> archive;
  ASSERT_TRUE(kestrel::tools::WriteRelocatableArchive({{12, rest}}, 32, archive, error)) << error;
  // The stream must be loaded before the mesh is constructed, since the constructor looks up the
  // rest of the module by its id, here 12.
  ASSERT_TRUE(render_test::LoadLevelStream(render_test::StreamWithArchive(archive)));

  StaticMesh* image = Place(Image("model 0 box.model\nrelocation 0 12\n", head));
  CStaticMesh mesh(image, static_cast<uint32_t>(image->size), "split.smsh");
  ASSERT_NE(mesh.GetModel(0), nullptr);
  EXPECT_FLOAT_EQ(mesh.GetModelRadius(0), 2.0f);

  // Under an id the archive lacks, the head alone is refused by the loader.
  StaticMesh* orphan = Place(Image("model 0 box.model\nrelocation 0 13\n", head));
  CStaticMesh headOnly(orphan, static_cast<uint32_t>(orphan->size), "orphan.smsh");
  EXPECT_EQ(headOnly.GetModel(0), nullptr);
}

TEST_F(StaticMeshImageTest, MeshWithoutModelsHasNoBoundsAndIsNeverVisible) {
  StaticMesh* image = Place(Image("flags 2\n", {}));
  CStaticMesh mesh(image, static_cast<uint32_t>(image->size), "empty.smsh");
  // An image without models is still accepted and counted, unlike a damaged one, whose count
  // becomes -1.
  EXPECT_EQ(static_cast<int32_t>(image->instanceCount), 1);
  CVector3 right, front, up;
  mesh.GetBasis(right, front, up);
  EXPECT_LT(right.x, -1e38f);
  EXPECT_FALSE(mesh._IsVisible(*context, CMatrix(true)));
  // GetCenter leaves its argument untouched when there is no model, so the 7 must survive.
  CVector3 centre(7.0f, 7.0f, 7.0f);
  mesh.GetCenter(centre);
  EXPECT_EQ(centre.x, 7.0f);
}

TEST_F(StaticMeshImageTest, DamagedImagesAreRefusedWithoutModels) {
  const std::vector<uint8_t> good = Image("model 0 box.model\nattach 1 0 0 0\n", ModelFile(kBox));
  // Each case spoils one thing in a fresh copy of the good image. Offset 0 means that no word is
  // overwritten: the truncated case only tells the constructor that 0x40 bytes were loaded.
  struct Case {
    const char* what;
    uint32_t offset;  // a big-endian word to overwrite
    uint32_t value;
    uint32_t loaded;  // bytes loaded; 0: the image's size
  } cases[] = {
      {"size beyond the loaded block", 0x04, 0x7FFFFFF0, 0},
      {"model blob outside the image", 0x14, 0x7FFFFF00, 0},
      {"model blob size beyond the image", 0x18, 0x00FFFFFF, 0},
      {"attach points beyond the image", 0x34, 0x10000000, 0},
      {"material table outside the image", 0x44, 0x7FFFFFF0, 0},
      {"truncated load", 0x00, 0, 0x40},
      {"instance count from the file", 0x08, 5, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (c.offset != 0) kestrel::StoreBE32(bytes.data() + c.offset, c.value);
    StaticMesh* image = Place(bytes);
    // The size comes from the vector and not from image->size, because the first case overwrites
    // that very field.
    CStaticMesh mesh(image, c.loaded != 0 ? c.loaded : static_cast<uint32_t>(bytes.size()), c.what);
    EXPECT_EQ(mesh.GetModel(0), nullptr) << c.what;
    // Refusal sets the count to -1 whatever the file held, even in the last case, where it held 5.
    EXPECT_EQ(static_cast<int32_t>(image->instanceCount), -1) << c.what;
  }
}

}  // namespace
