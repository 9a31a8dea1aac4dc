#include "render/PoseMesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <memory>
#include <string>

#include "core/CRC32.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "tests/gfxlib/ConsoleBytes.h"
#include "tests/render/StaticMeshFixture.h"
#include "tests/support/PartModel.h"
#include "tools/writers/ShapeWriter.h"

namespace {

using ORVO::Anim::Pose::Mesh;
using MeshPointer = ORVO::Resource::Pointer<Mesh>;
using testsupport::PartModel;

constexpr uint16_t kOpaqueBit = 1u << Mesh::kOpaquePart;
constexpr uint16_t kTranslucentBit = 1u << Mesh::kTranslucentPart;

// Each pass selects the shown parts of its kind: names without '*' in the opaque
// pass, names with it in the translucent one; hidden parts in neither. Bits of other
// selectors are left as the file has them.
TEST(PoseMeshParts, EachPassSelectsItsShownParts) {
  PartModel model({"bodyShape", "*glassShape", "helmetShape", "*visorShape"}, 0x0100);
  MeshPointer mesh = Mesh::Create(model.model);
  ASSERT_TRUE(mesh);
  EXPECT_TRUE(mesh->HasTranslucentParts());
  mesh->Hide("helmetShape");
  mesh->Hide("visorShape");

  struct Case {
    bool opaquePass;
    std::vector<uint16_t> masks;
  };
  for (const Case& c : {Case{true, {0x0100 | kOpaqueBit, 0x0100, 0x0100, 0x0100}},
                        Case{false, {0x0100, 0x0100 | kTranslucentBit, 0x0100, 0x0100}}}) {
    mesh->DrawSetup(c.opaquePass);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(model.Mask(k), c.masks[k]) << "pass " << c.opaquePass << " part " << k;
  }

  // Shown again, both hidden parts draw in their passes.
  mesh->Show(ZQ::CRC32::CalcString("helmetShape"));
  mesh->Show("visorShape");
  mesh->DrawSetup(true);
  EXPECT_EQ(model.Mask(2), 0x0100 | kOpaqueBit);
  EXPECT_EQ(model.Mask(3), 0x0100);
  mesh->DrawSetup(false);
  EXPECT_EQ(model.Mask(2), 0x0100);
  EXPECT_EQ(model.Mask(3), 0x0100 | kTranslucentBit);

  // HideAll leaves nothing to draw in either pass.
  mesh->HideAll();
  for (bool pass : {true, false}) {
    mesh->DrawSetup(pass);
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(model.Mask(k), 0x0100) << "pass " << pass << " part " << k;
  }
}

// Part ids are the names without their '*'; two parts of one name share an entry
// (the later part's); unknown ids and names are ignored.
TEST(PoseMeshParts, IdsNamesAndSharedEntries) {
  PartModel model({"*insigniaShape", "capShape", "capShape"}, kOpaqueBit | kTranslucentBit);
  MeshPointer mesh = Mesh::Create(model.model);
  ASSERT_TRUE(mesh);

  mesh->Hide("*insigniaShape");  // hashes the '*' too: no such part
  mesh->Hide(0x12345678u);
  mesh->Hide("noSuchShape");
  EXPECT_FALSE(mesh->IsHidden(ZQ::CRC32::CalcString("insigniaShape")));
  mesh->DrawSetup(false);
  EXPECT_EQ(model.Mask(0), kTranslucentBit);

  mesh->Hide("insigniaShape");
  EXPECT_TRUE(mesh->IsHidden(ZQ::CRC32::CalcString("insigniaShape")));
  mesh->DrawSetup(false);
  EXPECT_EQ(model.Mask(0), 0u);

  // The shared entry writes the later part's mask; the earlier one keeps the file's.
  mesh->Hide("capShape");
  mesh->DrawSetup(true);
  EXPECT_EQ(model.Mask(1), kOpaqueBit | kTranslucentBit);
  EXPECT_EQ(model.Mask(2), 0u);
  mesh->Show("capShape");
  mesh->DrawSetup(true);
  EXPECT_EQ(model.Mask(2), kOpaqueBit);
}

// A model file as the level links it: two textures ("skin" with one object, "helm"
// with two) and three adjust vectors, one of them read-only.
const char kUniformModel[] = R"(
section .data
model m sphere=0,0,0,1 textures=texs variables=vars varcount=3
symbol - texs
texentry name_skin tex_skin
texentry name_helm tex_helm0 tex_helm1
texentry -
string name_skin skin
string name_helm helm
texture tex_skin skin
texture tex_helm0 helm
texture tex_helm1 helm
symbol - vars
variable v0 1 adjust0
variable v1 0 adjust1
variable v2 2 adjust2
string v0 QORCoordinate4::treadL::StqAdjust
string v1 QORCoordinate4::fixed::StqAdjust
string v2 QORCoordinate4::treadR::StqAdjust
symbol - adjust0
fill 16 0
symbol - adjust1
fill 16 0
symbol - adjust2
fill 16 0
)";

class PoseMeshModel : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> file = meshtest::ModelFile(kUniformModel);
    uint8_t* placed = m_bytes.Place(file);
    m_loader = std::make_unique<ZQGL::DynamicLoader>(placed, static_cast<uint32_t>(file.size()), nullptr, "uniform.mdl");
    void* address = nullptr;
    ASSERT_TRUE(m_loader->GetAddr("Model", "m", address));
    m_model = static_cast<ZQGL::Model*>(address);
  }
  void TearDown() override {
    m_loader.reset();
    m_bytes.Clear();
  }
  const void* TextureImage(const char* object) const {
    void* address = nullptr;
    EXPECT_TRUE(m_loader->GetAddr("ZQGL::TAR", object, address)) << object;
    return address != nullptr ? static_cast<ZQGL::TAR*>(address)->GetShape() : nullptr;
  }
  // A shape file of 8 x 8 images with these names.
  uint8_t* ShapeFile(const std::vector<std::string>& names) {
    std::vector<kestrel::tools::ShapeEntry> shapes(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      shapes[i].name = names[i];
      shapes[i].width = shapes[i].height = 8;
      shapes[i].pixels.assign(8 * 8 * 4, static_cast<uint8_t>(i));
    }
    return m_bytes.Place(kestrel::tools::WriteShapeFile(shapes));
  }

  meshtest::LinkedMeshes m_linked;  // the device: model and texture types
  gfxtest::ConsoleBytes m_bytes;
  std::unique_ptr<ZQGL::DynamicLoader> m_loader;
  ZQGL::Model* m_model = nullptr;
};

// A bound shape file's images take the place of the textures of their names at every
// draw, whatever changed the texture objects in between; an image named like no
// texture changes nothing; a later binding of the textures wins.
TEST_F(PoseMeshModel, BoundImagesReplaceTheTexturesOfTheirNamesAtEachDraw) {
  MeshPointer mesh = Mesh::Create(m_model);
  ASSERT_TRUE(mesh);
  uint8_t* uniform = ShapeFile({"helm", "none", "skin"});
  const void* helm = SHAPE_fileshape(uniform, 0);
  const void* skin = SHAPE_fileshape(uniform, 2);
  const void* before = TextureImage("tex_skin");
  mesh->Bind(uniform);
  EXPECT_EQ(TextureImage("tex_skin"), before);  // nothing changes until a draw
  mesh->DrawSetup(true);
  EXPECT_EQ(TextureImage("tex_skin"), skin);
  EXPECT_EQ(TextureImage("tex_helm0"), helm);
  EXPECT_EQ(TextureImage("tex_helm1"), helm);

  // Another mesh over the model puts its own image in; this one's next draw takes
  // the texture back.
  MeshPointer other = Mesh::Create(m_model);
  uint8_t* camouflage = ShapeFile({"skin"});
  other->Bind(camouflage);
  other->DrawSetup(true);
  EXPECT_EQ(TextureImage("tex_skin"), SHAPE_fileshape(camouflage, 0));
  mesh->DrawSetup(false);
  EXPECT_EQ(TextureImage("tex_skin"), skin);
  EXPECT_EQ(TextureImage("tex_helm1"), helm);
}

// Adjust vectors are the modifiable "QORCoordinate4::NAME::StqAdjust" variables' four
// floats, written through the pointer; other names, and read-only variables, give none.
TEST_F(PoseMeshModel, AdjustVectorsAreTheModifiableCoordinateVariables) {
  MeshPointer mesh = Mesh::Create(m_model);
  ASSERT_TRUE(mesh);
  kestrel::be_f32* left = mesh->GetAdjustVector("treadL");
  ASSERT_NE(left, nullptr);
  void* adjust = nullptr;
  ASSERT_TRUE(m_loader->GetAddr("", "adjust0", adjust));
  EXPECT_EQ(static_cast<void*>(left), adjust);
  left[0] = 0.25f;
  EXPECT_EQ(kestrel::LoadBE32(static_cast<uint8_t*>(adjust)), 0x3E800000u);  // stored big-endian
  EXPECT_NE(mesh->GetAdjustVector("treadR"), nullptr);
  EXPECT_EQ(mesh->GetAdjustVector("fixed"), nullptr);  // not modifiable
  EXPECT_EQ(mesh->GetAdjustVector("tread"), nullptr);  // the name is followed by "::StqAdjust"
  EXPECT_EQ(mesh->GetAdjustVector("turret"), nullptr);
}

// A mirrored draw turns the model's z axis round before the object's matrix, then
// moves it by the mesh's offset (zero); a plain draw takes the object's matrix.
TEST(PoseMeshDraw, AMirroredDrawTurnsTheZAxisRoundFirst) {
  PartModel model({"bodyShape"}, 0);
  MeshPointer mesh = Mesh::Create(model.model);
  ASSERT_TRUE(mesh);
  MATRIX4 object{};
  const float rows[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}};
  std::memcpy(object.m, rows, sizeof rows);
  const MATRIX4 plain = mesh->DrawMatrix(object, Mesh::kOpaquePass);
  EXPECT_EQ(std::memcmp(&plain, &object, sizeof object), 0);
  const MATRIX4 mirrored = mesh->DrawMatrix(object, Mesh::kOpaquePass | Mesh::kMirrored);
  const float expected[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -2, 0}, {5, 6, 7, 1}};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) EXPECT_EQ(mirrored.m[row][column], expected[row][column]) << row << column;
  }
  EXPECT_EQ(mesh->GetOffset().x, 0.0f);
}

}  // namespace
