// Compartment images: restored and linked in place by a compartment, their partition
// tree prepared, damaged images refused with a message naming the file, and the
// symbol lookup of model variables.

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "core/Serialize.h"
#include "tests/world/CompartmentFixture.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "render/MaterialAnim.h"
#include "tools/writers/ShapeWriter.h"
#include "world/CCompartment.h"

namespace {

using cpttest::Image;
using cpttest::ModelSource;

constexpr char kTwoLeaves[] = R"(
model a.msrc
model none
primer 0 6 0 4
branch 0 0 0 10 10 10
  leaf -5 0 0 5 10 10
    geometry 0 1 1
    geometry 0 9 1    # beyond the model's six geometries
  leaf 5 0 0 5 10 10
    geometry 0 2 0
)";

TEST(Compartment, PartitionNodeClassWordsAreTheSignedOneAtATimeHash) {
  EXPECT_EQ(static_cast<uint32_t>(Serialize::ClassHash("PartitionNode")), 0xD03ADA74u);
  EXPECT_EQ(static_cast<uint32_t>(Serialize::ClassHash("BranchNode")), 0xFDE58C09u);
  EXPECT_EQ(static_cast<uint32_t>(Serialize::ClassHash("LeafNode")), 0x5663B978u);
}

TEST(Compartment, ImageIsRestoredLinkedAndItsTreePrepared) {
  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  const std::vector<uint8_t> bytes = Image(kTwoLeaves, {{"a.msrc", ModelSource()}});
  CPTHeader* image = images.Place(bytes);
  // Class words in the file: the hash of the class name.
  EXPECT_EQ(kestrel::LoadBE32(bytes.data() + kestrel::LoadBE32(bytes.data() + 0x4C)), 0xFDE58C09u);

  CCompartment compartment;
  compartment.Init(2, 3, 2 + 3 * 4 + 1);
  ASSERT_TRUE(compartment.InitVisual(image, static_cast<uint32_t>(bytes.size()), nullptr, "cell_2_3.cpt"));
  EXPECT_EQ(compartment.GetImage(), image);
  EXPECT_EQ(compartment.GetId(), 15);
  ASSERT_EQ(compartment.GetNumModels(), 2);
  ASSERT_NE(compartment.GetModel(0), nullptr);
  EXPECT_FLOAT_EQ(compartment.GetModel(0)->sphereRadius, 1.0f);
  EXPECT_EQ(compartment.GetModel(1), nullptr);  // the empty entry
  EXPECT_TRUE(compartment.IsDrawingEnabled());
  EXPECT_FLOAT_EQ(compartment.GetFadeStart(), 10000.0f);
  EXPECT_FLOAT_EQ(compartment.GetFadeEnd(), 10001.0f);
  EXPECT_EQ(compartment.GetGeometryCount(0), 6);
  EXPECT_EQ(compartment.GetGeometryCount(1), 0);

  // The kinds come from the restored classes, which agree with the kind fields.
  PartitionNode* root = image->root.get();
  ASSERT_NE(root, nullptr);
  BranchNode* branch = Serialize::As<BranchNode>(&root->base);
  ASSERT_NE(branch, nullptr);
  EXPECT_EQ(static_cast<int32_t>(root->kind), PartitionNode::kBranch);
  LeafNode* first = Serialize::As<LeafNode>(&branch->children[0]->base);
  LeafNode* second = Serialize::As<LeafNode>(&branch->children[1]->base);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Visible geometry (flag bit 0) of model 0 marks the leaf and every branch above it.
  EXPECT_EQ(first->base.flags & PartitionNode::kHasVisibleGeometry, PartitionNode::kHasVisibleGeometry);
  EXPECT_EQ(second->base.flags & PartitionNode::kHasVisibleGeometry, 0u);
  EXPECT_EQ(root->flags & PartitionNode::kHasVisibleGeometry, PartitionNode::kHasVisibleGeometry);
  int32_t count = 0;
  CptGeometryRecord* records = first->Records(0, count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(static_cast<int32_t>(records[1].geometryIndex), 9);
  EXPECT_EQ(records[0].lightSlot.address(), 0u);  // no variable gives a value address
  EXPECT_EQ(first->Records(1, count), nullptr);

  // No world render node: drawn by nothing, never visible.
  EXPECT_EQ(compartment.GetRenderNode(), nullptr);
  compartment.DeInit();
  EXPECT_EQ(compartment.GetImage(), nullptr);
  EXPECT_EQ(compartment.GetNumModels(), 0);
}

TEST(Compartment, ImageWithoutModelsOrTreeIsAnEmptyCompartment) {
  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  const std::vector<uint8_t> bytes = Image("");
  CCompartment compartment;
  ASSERT_TRUE(compartment.InitVisual(images.Place(bytes), static_cast<uint32_t>(bytes.size()), nullptr, "empty.cpt"));
  EXPECT_EQ(compartment.GetNumModels(), 0);
  EXPECT_EQ(compartment.GetImage()->root.get(), nullptr);
  EXPECT_TRUE(compartment.IsDrawingEnabled());
}

TEST(Compartment, AnImageWithoutModelsPublishesItsBlobsShapesUntilDeInit) {
  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  std::vector<kestrel::tools::ShapeEntry> shapes(2);
  shapes[0].name = "wall";
  shapes[1].name = "flor";
  for (auto& shape : shapes) shape.pixels.assign(4, 0);
  const std::vector<uint8_t> shapeFile = kestrel::tools::WriteShapeFile(shapes);
  const kestrel::tools::CompartmentFileLoader load = [&](const std::string&, bool, std::vector<uint8_t>& bytes,
                                                         std::string&) {
    bytes = shapeFile;
    return true;
  };
  kestrel::tools::CompartmentSource source;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseCompartmentSource("blob shapes.gsh\n", load, source, error)) << error;
  ASSERT_TRUE(kestrel::tools::WriteCompartmentImage(source, bytes, error)) << error;
  CPTHeader* image = images.Place(bytes);
  CCompartment compartment;
  ASSERT_TRUE(compartment.InitVisual(image, static_cast<uint32_t>(bytes.size()), nullptr, "shapes.cpt"));
  bool found = false;
  EXPECT_EQ(ZQGL::DynamicLoader::GetRegisteredVar("shape_wall", found), SHAPE_fileshape(image->blob.get(), 0));
  EXPECT_TRUE(found);
  compartment.DeInit();
  ZQGL::DynamicLoader::GetRegisteredVar("shape_flor", found);
  EXPECT_FALSE(found);
}

// Damages a written image: a big-endian word at a byte offset (relative to the
// block a pointer field at `field` points to, when `field` is not 0).
struct Damage {
  const char* name;
  uint32_t field;   // header offset of a pointer to follow, or 0
  uint32_t offset;  // byte offset (in the block the field points to)
  uint32_t value;
  int64_t loadedDelta;  // bytes loaded beyond (or short of) the image
  const char* message;
};

TEST(Compartment, DamagedImagesAreRefusedWithAMessageNamingTheFile) {
  const Damage cases[] = {
      {"size beyond the loaded block", 0, 0x04, 0x7FFFFFFF, 0, "does not fit"},
      {"truncated load", 0, 0, 0, -16, "does not fit"},
      {"model table outside", 0, 0x2C, 0x7FFFFF00, 0, "outside the image"},
      {"negative model count", 0x2C, 0, 0xFFFFFFFF, 0, "negative count"},
      {"model module outside", 0x2C, 4, 0x7FFF0000, 0, ""},
      {"model module inside the header", 0x2C, 4, 0x30, 0, "model table entry 0 is a block reached before"},
      {"primer count too big", 0x44, 4, 0x10000000, 0, ""},
      {"root class unknown", 0x4C, 0, 0x12345678, 0, ""},
      {"branch of leaf kind", 0x4C, 4, 1, 0, "BranchNode of kind 1"},
      {"plain partition node", 0x4C, 0, 0xD03ADA74, 0, "no kind"},
      {"child reached twice", 0x4C, 76, 0xFFFFFFFF, 0, "reached twice"},
      {"negative leaf list count", 0x4C, 72, 0xFFFFFFFF, 0, ""},
  };
  meshtest::LinkedMeshes device;
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    cpttest::PlacedImages images;
    std::vector<uint8_t> bytes = Image(kTwoLeaves, {{"a.msrc", ModelSource()}});
    uint32_t at = c.offset;
    if (c.field != 0) at += kestrel::LoadBE32(bytes.data() + c.field);
    if (std::string(c.name) == "child reached twice") {
      // The second child points back at the first.
      const uint32_t root = kestrel::LoadBE32(bytes.data() + 0x4C);
      kestrel::StoreBE32(bytes.data() + root + 76, kestrel::LoadBE32(bytes.data() + root + 72));
    } else if (std::string(c.name) == "negative leaf list count") {
      const uint32_t root = kestrel::LoadBE32(bytes.data() + 0x4C);
      const uint32_t leaf = kestrel::LoadBE32(bytes.data() + root + 72);
      kestrel::StoreBE32(bytes.data() + kestrel::LoadBE32(bytes.data() + leaf + 72), 0xFFFFFFFF);
    } else if (c.loadedDelta == 0) {
      kestrel::StoreBE32(bytes.data() + at, c.value);
    }
    const uint32_t loaded = static_cast<uint32_t>(static_cast<int64_t>(bytes.size()) + c.loadedDelta);
    CPTHeader* image = images.Place(bytes);
    testing::internal::CaptureStdout();
    CCompartment compartment;
    EXPECT_FALSE(compartment.InitVisual(image, loaded, nullptr, "damaged_cell.cpt"));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("damaged_cell.cpt"), std::string::npos) << said;
    EXPECT_NE(said.find(c.message), std::string::npos) << said;
    EXPECT_EQ(compartment.GetImage(), nullptr);
    EXPECT_EQ(compartment.GetNumModels(), 0);
    EXPECT_FALSE(compartment.IsDrawingEnabled());
  }
}

// A model of three named geometries (floor, wall, roof) whose floor and roof each have
// a texture matrix for material animation 1.
constexpr char kAnimatedMatrices[] = R"(section .data
model m sphere=0,0,0,1 variables=vars varcount=3 names=names namecount=3
symbol - vars
variable v0 1 floorMatrix
variable v1 1 roofMatrix
variable v2 0 fixedMatrix
string v0 QORMatrix::floor::MatAnim1
string v1 QORMatrix::roof::MatAnim1
string v2 QORMatrix::wall::MatAnim1
align 4
symbol - names
pointers g0 g1 g2
string g0 floor
string g1 wall
string g2 roof
align 4
symbol - floorMatrix
float 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
symbol - roofMatrix
float 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
symbol - fixedMatrix
float 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1
)";

// Each material-animation record drives the texture matrices of its geometry range
// (the primer entry that starts at its first geometry, to the next entry): the matrix
// of a geometry without a modifiable variable of that name is not driven. The
// compartment's frames advance the animation and write its matrix; an absent record
// is skipped, and DeInit lets the matrices go.
TEST(Compartment, MaterialAnimationsDriveTheTextureMatricesOfTheirGeometryRange) {
  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  std::vector<uint8_t> bytes =
      Image("model a.msrc\nprimer 0 3 0 3\nmaterialanim 0 0 1 mode=loop speed=1 key=0,0,1,1,0,0,0 key=0.5,0,1,1,0,0,0\n"
            "materialanim 0 0 2\n",
            {{"a.msrc", kAnimatedMatrices}});
  const uint32_t table = kestrel::LoadBE32(bytes.data() + offsetof(CPTHeader, materialAnimTable));
  const uint32_t first = kestrel::LoadBE32(bytes.data() + table + 4);
  kestrel::StoreBE32(bytes.data() + first + offsetof(MaterialAnim, variables), 0xDEADBEEF);  // the file's word
  kestrel::StoreBE32(bytes.data() + table + 8, 0);  // the second record is absent
  CPTHeader* image = images.Place(bytes);
  CCompartment compartment;
  ASSERT_TRUE(compartment.InitVisual(image, static_cast<uint32_t>(bytes.size()), nullptr, "anim.cpt"));
  ASSERT_EQ(compartment.GetNumMaterialAnims(), 1);
  const CCompartment::MaterialAnimInstance& anim = compartment.GetMaterialAnim(0);
  const MaterialAnimVariables* list = anim.record->variables.get();
  ASSERT_NE(list, nullptr);
  const ZQGL::Model::Variable* variables = compartment.GetModel(0)->variables.begin();
  ASSERT_EQ(list->Count(), 3u);  // floor, wall, roof
  EXPECT_EQ(list->At(0), variables[0].value.address());
  EXPECT_EQ(list->At(1), 0u);  // the wall's matrix is not modifiable
  EXPECT_EQ(list->At(2), variables[1].value.address());

  // Half a key's worth of ticks (one key each thirtieth of a second): the floor's
  // matrix moves halfway to the second key, a quarter texture along u.
  const auto* floor = kestrel::ToHost<Serialize::Matrix>(list->At(0));
  const auto* roof = kestrel::ToHost<Serialize::Matrix>(list->At(2));
  const float before = floor->Get().m[3][0];
  compartment.BeginUpdate(0.5f * 59.94f / 30.0f);
  EXPECT_NEAR(floor->Get().m[3][0] - before, 0.25f, 1e-4f);
  EXPECT_FLOAT_EQ(roof->Get().m[3][0], floor->Get().m[3][0]);
  compartment.DeInit();
  EXPECT_EQ(anim.record->variables.address(), 0u);
}

// A flip-book texture: the image's shape table holds a file of three frames; the
// model's texture of that name starts on the first frame, follows the animation from
// the compartment's frames and rebinds, and is let go when the compartment goes.
TEST(Compartment, AFlipBookTexturePlaysOnTheModelsTextureOfItsName) {
  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  std::vector<kestrel::tools::ShapeEntry> frames(3);
  for (size_t i = 0; i < frames.size(); ++i) {
    frames[i].name = "wat" + std::to_string(i);
    frames[i].pixels.assign(4, static_cast<uint8_t>(i));
  }
  const std::vector<uint8_t> flipBook = kestrel::tools::WriteShapeFile(frames);
  const kestrel::tools::CompartmentFileLoader load = [&](const std::string& file, bool model,
                                                         std::vector<uint8_t>& bytes, std::string& error) {
    if (!model) {
      bytes = flipBook;
      return true;
    }
    if (file != "a.msrc") return error = "no file " + file, false;
    bytes = meshtest::ModelFile(R"(section .data
model m sphere=0,0,0,1 textures=textures
symbol - textures
texentry name_wat0 tex_wat0
texentry -
string name_wat0 wat0
texture tex_wat0 wat0 wrap wrap
)");
    return true;
  };
  kestrel::tools::CompartmentSource source;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseCompartmentSource("shape water.gsh\nmodel a.msrc\n", load, source, error)) << error;
  ASSERT_TRUE(kestrel::tools::WriteCompartmentImage(source, bytes, error)) << error;
  CPTHeader* image = images.Place(bytes);
  CCompartment compartment;
  ASSERT_TRUE(compartment.InitVisual(image, static_cast<uint32_t>(bytes.size()), nullptr, "water.cpt"));
  ASSERT_EQ(compartment.GetNumAnimShapes(), 1);
  AnimShape& water = compartment.GetAnimShape(0);
  EXPECT_EQ(water.GetFrameCount(), 3);
  ASSERT_EQ(water.GetTARCount(), 1);
  void* file = image->shapeTable->Entries()[0].block.get();
  const ZQGL::TAR* texture = compartment.GetModel(0)->GetTARList("wat0").At(0);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetShape(), SHAPE_fileshape(file, 0));
  bool found = false;
  ZQGL::DynamicLoader::GetRegisteredVar("shape_wat0", found);
  EXPECT_FALSE(found);  // published only while the models linked

  // Frames at 30 a second: each two-tick game frame is one frame of the book. (The
  // world render node rebinds before each draw; the program's frames are in the app
  // tests.)
  const float twoTicks = 2.0f;
  compartment.BeginUpdate(twoTicks);  // the first update shows frame 0 again
  water.RebindTARs();
  compartment.BeginUpdate(twoTicks);
  water.RebindTARs();
  EXPECT_EQ(texture->GetShape(), SHAPE_fileshape(file, 1));
  compartment.BeginUpdate(twoTicks);
  compartment.BeginUpdate(twoTicks);
  water.RebindTARs();
  EXPECT_EQ(texture->GetShape(), SHAPE_fileshape(file, 0));  // looped
  compartment.DeInit();
  EXPECT_EQ(compartment.GetNumAnimShapes(), 0);
}

TEST(Compartment, GeometryBindingNamesAreBoundedByTheirNumberAndTheGeometryCount) {
  const struct {
    const char* name;
    int32_t count;
    bool parsed;
    int32_t number;
    int kind;
  } cases[] = {
      {"ILight_12", 100, true, 12, 0},
      {"ILight_7x", 100, true, 7, 0},
      {"CSelectorSelector__42", 100, true, 42, 1},
      {"ILight_", 100, false, 0, 0},     // no digits
      {"ILig", 100, false, 0, 0},        // ends before the number's start
      {"C", 100, false, 0, 0},
      {"ILight_99", 99, false, 0, 0},    // beyond the geometries
      {"ILight_99999999999999999999", 100, false, 0, 0},
      {"QORMatrix::a", 100, false, 0, 0},
      {"", 100, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t number = -1;
    int kind = -1;
    EXPECT_EQ(CCompartment::ParseGeometryBinding(c.name, c.count, number, kind), c.parsed);
    if (c.parsed) {
      EXPECT_EQ(number, c.number);
      EXPECT_EQ(kind, c.kind);
    }
  }
  int32_t number = 0;
  int kind = 0;
  EXPECT_FALSE(CCompartment::ParseGeometryBinding(nullptr, 10, number, kind));
}

// Two variable names whose lookup keys ("0" and the name) hash alike.
std::pair<std::string, std::string> CollidingNames() {
  std::unordered_map<uint32_t, std::string> seen;
  for (int i = 0; i < 4'000'000; ++i) {
    const std::string name = "QORMx" + std::to_string(i);
    const uint32_t hash = static_cast<uint32_t>(Serialize::ClassHash(("0" + name).c_str()));
    auto [it, added] = seen.emplace(hash, name);
    if (!added) return {it->second, name};
  }
  return {};
}

TEST(Compartment, SymbolLookupComparesNamesWithinABucketAndFallsBackToTheModel) {
  const auto [first, second] = CollidingNames();
  ASSERT_FALSE(first.empty());
  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  const std::vector<uint8_t> bytes =
      Image("model a.msrc\n", {{"a.msrc", ModelSource({{first, 1}, {second, 2}, {"QORMfixed", 0}, {"Other", 1}})}});
  CCompartment compartment;
  ASSERT_TRUE(compartment.InitVisual(images.Place(bytes), static_cast<uint32_t>(bytes.size()), nullptr, "c.cpt"));
  const ZQGL::Model::Variable* variables = compartment.GetModel(0)->variables.begin();
  ASSERT_TRUE(compartment.BuildSymbolLookup());
  EXPECT_EQ(compartment.GetVariableFromSymbolLookup(first.c_str(), 0), &variables[0]);
  EXPECT_EQ(compartment.GetVariableFromSymbolLookup(second.c_str(), 0), &variables[1]);
  EXPECT_EQ(compartment.GetVariableFromSymbolLookup("QORMfixed", 0), nullptr);  // not modifiable
  EXPECT_EQ(compartment.GetVariableFromSymbolLookup("Other", 0), &variables[3]);  // the model's own table
  EXPECT_EQ(compartment.GetVariableFromSymbolLookup("Missing", 0), nullptr);
  EXPECT_EQ(compartment.GetVariableFromSymbolLookup(first.c_str(), 1), nullptr);  // no such model
  compartment.FreeSymbolLookup();
  EXPECT_EQ(compartment.GetVariableFromSymbolLookup(second.c_str(), 0), &variables[1]);  // without a lookup
}

TEST(Compartment, FullSymbolLookupStopsInsertingAndTheRestAreFoundThroughTheModel) {
  std::vector<std::pair<std::string, int>> variables;
  for (int i = 0; i < CCompartment::kSymbolLookupEntries + 8; ++i) variables.push_back({"QORMv" + std::to_string(100000 + i), 1});
  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  const std::vector<uint8_t> bytes = Image("model a.msrc\n", {{"a.msrc", ModelSource(variables)}});
  CCompartment compartment;
  ASSERT_TRUE(compartment.InitVisual(images.Place(bytes), static_cast<uint32_t>(bytes.size()), nullptr, "big.cpt"));
  testing::internal::CaptureStdout();
  ASSERT_TRUE(compartment.BuildSymbolLookup());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("more than 8192"), std::string::npos);
  const ZQGL::Model::Variable* table = compartment.GetModel(0)->variables.begin();
  const std::string last = variables.back().first;
  EXPECT_EQ(compartment.GetVariableFromSymbolLookup(last.c_str(), 0), &table[variables.size() - 1]);
  EXPECT_EQ(compartment.GetVariableFromSymbolLookup("QORMv100000", 0), &table[0]);
  compartment.FreeSymbolLookup();
}

TEST(CompartmentSource, LinesTheWriterCannotReadAreNamed) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"branch\nleaf\n", "a branch lacks its children"},
      {"leaf\nleaf\n", "line 2: the partition tree is already whole"},
      {"geometry 0 1 1\n", "line 1: geometry: no leaf before it"},
      {"branch\ngeometry 0 1 1\n", "line 2: geometry: no leaf before it"},
      {"primer 2 5\n", "line 1: expected: primer"},
      {"none\n", "line 1: none: no branch waits for a child"},
      {"leaf 1 2 3\n", "line 1: expected: leaf"},
      {"model missing.msrc\n", "line 1: no file missing.msrc"},
      {"spline 3\n", "line 1: unknown directive spline"},
  };
  const kestrel::tools::CompartmentFileLoader load = [](const std::string& file, bool, std::vector<uint8_t>&,
                                                        std::string& error) {
    error = "no file " + file;
    return false;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    kestrel::tools::CompartmentSource source;
    std::string error;
    EXPECT_FALSE(kestrel::tools::ParseCompartmentSource(c.text, load, source, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(Compartment, WithoutARenderNodeACompartmentIsNotVisible) {
  CCompartment compartment;
  EXPECT_EQ(compartment.GetCellX(), -1);
  EXPECT_EQ(compartment.GetCellY(), -1);
  compartment.EnableDrawing(true);
  EXPECT_TRUE(compartment.IsDrawingEnabled());
  EXPECT_EQ(compartment.GetRenderNode(), nullptr);
}

}  // namespace
