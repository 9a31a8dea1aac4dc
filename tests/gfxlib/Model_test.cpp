// File models: what a draw calls and publishes, draw enable, sphere culling, part
// selection, the three child lists, deletion while the GPU may still read, textures
// by variation, variables by prefix, and damaged model files refused at load.

#include "gfxlib/Model.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GraphicsFrameFixture.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ZQGLMemory.h"
#include "tests/gfxlib/ConsoleBytes.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

using gfxtest::GraphicsFrame;
using kestrel::LoadBE32;
using ZQGL::DynamicLoader;
using ZQGL::Model;

// What the test method saw of each primitive it drew: the count of its one field
// (the test's tag for the primitive), the model matrix's x translation and the
// texture variation in force.
struct DrawnPrimitive {
  uint32_t tag;
  float modelX;
  int32_t variation;
  // Lets a test compare a whole vector of draws at once, which checks order, count and content
  // together.
  bool operator==(const DrawnPrimitive&) const = default;
};
// Filled in draw order by RenderRecorder. SetUp empties it, and tests that draw several models
// empty it again between cases.
std::vector<DrawnPrimitive> gDrawn;

// Reads the globals that Model::Draw has set by the time it calls the method, so each record shows
// the state that primitive was drawn with. It takes only the field's count and does not touch the
// field's data, which lets the model sources below leave the data out.
void RenderRecorder(ZQGL::GeoPrim* primitive) {
  gDrawn.push_back({primitive->fields[0].count, ZQGLInternal::gGlobalModelMatrix.m[3][0],
                    ZQGLInternal::CurrentVariation});
}
// The name list ends with a null pointer, while the size list has one entry per name and no
// terminator, so the two must be kept in step.
const char* const kRecorderFieldNames[] = {"Parameters", nullptr};
// Bytes per element of the field. The load checks multiply it by the primitive's count: a field
// written 2:d needs 32 bytes at d.
const int32_t kRecorderFieldSizes[] = {16};
ZQGL::RenderMethod rm_ModelTestRecorder(RenderRecorder, kRecorderFieldNames, kRecorderFieldSizes,
                                        "ModelTestRecorder");
// A method whose one field is a texture object.
const char* const kTexturedFieldNames[] = {"Texture", nullptr};
// The size of one texture object. The sources below add 8 bytes of fill after a texture to space
// the objects of successive variations 96 bytes apart.
const int32_t kTexturedFieldSizes[] = {88};
ZQGL::RenderMethod rm_ModelTestTextured(RenderRecorder, kTexturedFieldNames, kTexturedFieldSizes,
                                        "ModelTestTextured");

// A variable that lives outside any model file and is published under the name outside. Its 16
// bytes hold exactly one element of the recorder's field, and they stay zero unless a model
// manages to write through a value list.
uint8_t gOutsideTheFile[16];

// Only the tags of the drawn primitives, for tests where the matrix and the variation do not
// matter.
std::vector<uint32_t> Tags() {
  std::vector<uint32_t> tags;
  for (const DrawnPrimitive& d : gDrawn) tags.push_back(d.tag);
  return tags;
}

// A uniform scale with an x translation in row 3, the row-vector layout that RenderRecorder reads
// back. Matrix(1, 0) is the identity.
MATRIX4 Matrix(float scale, float x) {
  MATRIX4 m{};
  m.m[0][0] = m.m[1][1] = m.m[2][2] = scale;
  m.m[3][3] = 1;
  m.m[3][0] = x;
  return m;
}

// Turns model source text into a loaded file and keeps both the file's bytes and its loader alive
// for the length of a test. The render methods and the outside variable are registered in SetUp,
// before any file that names them is loaded.
class ModelTest : public GraphicsFrame {
 protected:
  void SetUp() override {
    GraphicsFrame::SetUp();
    context->SetupFrameBuffers();
    context->SetSyncToVBL(true);
    DynamicLoader::RegisterVar("ModelTestRecorder", &rm_ModelTestRecorder);
    DynamicLoader::RegisterVar("ModelTestTextured", &rm_ModelTestTextured);
    // The argument points to the whole array, so its type carries the size of 16 bytes. The load
    // checks need that size to bound reads from the variable.
    DynamicLoader::RegisterVar("outside", &gOutsideTheFile);
    gDrawn.clear();
  }
  void TearDown() override {
    // The loaders go first because they destroy models that live in the placed bytes. The base
    // class comes last because destroying a recently drawn model waits for the GPU.
    loaders.clear();
    bytes.Clear();
    GraphicsFrame::TearDown();
  }

  // Parses the source, writes it as a model file, places the bytes in console memory and loads
  // them there. The loader is held by a unique_ptr, so the returned reference survives later calls
  // to Load and ends when loaders is cleared. The name test.mdl is the one that load faults print.
  DynamicLoader& Load(const std::string& source) {
    kestrel::tools::ModelSource model;
    std::string error;
    // EXPECT rather than ASSERT, since an ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(kestrel::tools::ParseModelSource(source, model, error)) << error;
    const std::vector<uint8_t> file = kestrel::tools::WriteModelFile(model);
    uint8_t* b = bytes.Place(file);
    loaders.push_back(std::make_unique<DynamicLoader>(b, static_cast<uint32_t>(file.size()), nullptr, "test.mdl"));
    return *loaders.back();
  }
  // Finds a model by its exported type and name. The reference points into the file's own bytes,
  // so it is valid only while the file is loaded.
  static Model& Get(const DynamicLoader& loader, const char* name) {
    void* address = nullptr;
    EXPECT_TRUE(loader.GetAddr("Model", name, address)) << name;
    return *static_cast<Model*>(address);
  }
  // Finds a symbol that the source declares with a dash in place of a type, such as a data word or
  // a model that is not exported as one.
  static void* Symbol(const DynamicLoader& loader, const char* name) {
    void* address = nullptr;
    EXPECT_TRUE(loader.GetAddr("", name, address)) << name;
    return address;
  }

  gfxtest::ConsoleBytes bytes;
  // Declared after bytes, so even without TearDown the loaders would be destroyed before the
  // memory they refer to.
  std::vector<std::unique_ptr<DynamicLoader>> loaders;
};

// Two primitives tagged 1 and 2, a value list and a child tagged 3.
const char* const kSimpleModel = R"(
section .data
model root prims=table values=vals children=child variation=2 sphere=0,0,-50,1 ENABLE
model child prims=childtable sphere=0,0,-50,1
symbol - table
primtable p1 p2
symbol - childtable
primtable p3
primitive p1 ModelTestRecorder - 1:-
primitive p2 ModelTestRecorder - 2:-
primitive p3 ModelTestRecorder - 3:-
symbol - vals
values slot:0x11223344
symbol - slot
word 0
)";

// Puts the given setting in place of the six-letter word ENABLE, so one source serves both enabled
// and disabled models.
std::string SimpleModel(const std::string& enable) {
  std::string text = kSimpleModel;
  text.replace(text.find("ENABLE"), 6, enable);
  return text;
}

TEST_F(ModelTest, DrawCallsPrimitivesInOrderPublishesMatricesAndStoresValues) {
  DynamicLoader& file = Load(SimpleModel("enable=1"));
  // A scale of 2 and a shift of 7 make the order of the product visible: the model's x of 10 is
  // first scaled and then shifted, giving 27.
  ZQGLInternal::gGlobalViewMatrix = Matrix(2, 7);
  Get(file, "root").Draw(Matrix(1, 10), 0);
  // The child draws after its parent's primitives and with the parent's matrix, but with its own
  // variation: its source line sets none, so it shows 0 and not the root's 2.
  const std::vector<DrawnPrimitive> expected = {{1, 10, 2}, {2, 10, 2}, {3, 10, 0}};
  EXPECT_EQ(gDrawn, expected);
  // The slot is zero in the file, so this value can only come from the root's value list being
  // stored during the draw.
  EXPECT_EQ(LoadBE32(Symbol(file, "slot")), 0x11223344u);
  bool found = false;
  const auto* modelView = static_cast<const uint8_t*>(
      DynamicLoader::GetRegisteredVar("ZQGL::ViewPort::gpModelViewMatrix", found));
  ASSERT_TRUE(found);
  // Byte 48 is row 3, column 0 of a matrix of 4-byte floats: 3 x 16 + 0. The published matrix is
  // big-endian, hence the loader function.
  EXPECT_EQ(kestrel::LoadBEFloat(modelView + 48), 10 * 2 + 7.0f);  // model x view: translation row
  // The deletion test further down relies on this stamp: it decides whether destroying the model
  // has to wait.
  EXPECT_EQ(Get(file, "root").lastDrawFrame, static_cast<uint32_t>(ZQGL::RenderContext::gCurrentFrameNumber));
  // The view matrix is a global that outlives the test, so it is put back to the identity for the
  // tests that follow.
  ZQGLInternal::gGlobalViewMatrix = Matrix(1, 0);
}

// The child has its own sphere and no enable setting, so when nothing is drawn it is the root's
// disabling or culling that has stopped the child too.
TEST_F(ModelTest, DrawEnableAndSphereCullingDecideWhetherTheModelAndItsChildrenDraw) {
  struct Case {
    const char* enable;
    int culling;
    // With 0 the sphere stays at z -50 in front of the camera; with 100 it moves to z 50. The last
    // case uses 100 with culling off, which shows that the sphere test, and not the position
    // itself, is what drops the model.
    float modelZ;  // moves the sphere (centre z -50) in or out of view
    std::vector<uint32_t> drawn;
  } cases[] = {
      {"enable=0", 0, 0, {}},
      {"enable=1", 1, 0, {1, 2, 3}},
      {"enable=1", 1, 100, {}},  // behind the camera
      {"enable=1", 0, 100, {1, 2, 3}},
  };
  ZQGL::ViewPort* view = context->NewViewPort();
  view->SetPerspective(90, 1, 1, 1000);
  view->SetShape(0, 0, 640, 448, 0, 1);
  // The view has to be the current one while the models draw, because the culling switch and the
  // view volume belong to it.
  view->BeginView();
  for (const Case& c : cases) {
    gDrawn.clear();
    // A fresh file for each case, since the enable setting is part of the source text.
    DynamicLoader& file = Load(SimpleModel(c.enable));
    view->SetEnableModelSphereCull(c.culling);
    MATRIX4 m = Matrix(1, 0);
    m.m[3][2] = c.modelZ;
    Get(file, "root").Draw(m, 0);
    EXPECT_EQ(Tags(), c.drawn) << c.enable << " culling " << c.culling << " z " << c.modelZ;
  }
  view->EndView();
  context->DeleteViewPort(view);
}

TEST_F(ModelTest, PartsDrawWhenTheirMaskHasTheSelectorBitAndChildrenUseSelectorZero) {
  DynamicLoader& file = Load(R"(
section .data
model root prims=table partcount=2 parts=masks children=child
model child prims=childtable partcount=2 parts=childmasks
symbol - masks
parttable 0x0008 0x0007
symbol - table
primtable p1 | p2
symbol - childmasks
parttable 0x0001 0x0008
symbol - childtable
primtable p3 | p4
primitive p1 ModelTestRecorder - 1:-
primitive p2 ModelTestRecorder - 2:-
primitive p3 ModelTestRecorder - 3:-
primitive p4 ModelTestRecorder - 4:-
)");
  // Selector 3 tests bit 3, which is 0x0008: the root's first mask has it and the second, 0x0007,
  // does not, so p1 draws and p2 does not. The child is drawn with selector 0, bit 0x0001, which
  // picks p3. Had the parent's selector been passed down, p4 would have drawn in its place.
  Get(file, "root").Draw(Matrix(1, 0), 3);
  EXPECT_EQ(Tags(), (std::vector<uint32_t>{1, 3}));
}

// Geometry k of a model is part k: its flag word is the part's mask, its box the
// one the part table names. Boxes that are not six numbers are refused by the writer.
TEST_F(ModelTest, GeometriesAreThePartsWithTheirMasksAndBoxes) {
  // The three entries cover a mask with a box, a mask without one and another mask with a box, so
  // a box offset applied to the wrong part would show.
  DynamicLoader& file = Load(R"(
section .data
model root partcount=3 parts=pt
symbol - pt
parttable 1:-1,-2,-3,4,5,6 0x0E 0x21:0,0,0,1,1,1
)");
  Model& root = Get(file, "root");
  EXPECT_EQ(root.GetGeometryRecordCount(), 3u);
  const Model::Geometry first = root.GetGeometry(0);
  ASSERT_NE(first.flags, nullptr);
  EXPECT_EQ(uint16_t(*first.flags), 1u);
  ASSERT_NE(first.box, nullptr);
  const float box[6] = {-1, -2, -3, 4, 5, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(float(first.box[i]), box[i]);
  EXPECT_EQ(uint16_t(*root.GetGeometry(1).flags), 0x0Eu);
  // A part that names no box gives a null box pointer, while its flag word is still there.
  EXPECT_EQ(root.GetGeometry(1).box, nullptr);
  EXPECT_EQ(float(root.GetGeometry(2).box[3]), 1.0f);
  // An index equal to the count is past the last part and gives null pointers, so callers can test
  // flags before using a geometry.
  EXPECT_EQ(root.GetGeometry(3).flags, nullptr);
  // Writing a flag word changes which selectors draw the part.
  *first.flags = 0x4;
  // Asking for the geometry again returns the new mask, so flags points at the part table in the
  // file and is not a copy.
  EXPECT_EQ(uint16_t(*root.GetGeometry(0).flags), 0x4u);

  for (const char* bad : {"parttable 1:1,2,3\n", "parttable 1:1,2,x,4,5,6\n", "parttable 1:1,2,3,4,5,6,7\n"}) {
    kestrel::tools::ModelSource parsed;
    std::string error;
    EXPECT_FALSE(kestrel::tools::ParseModelSource(std::string("section .data\n") + bad, parsed, error)) << bad;
    EXPECT_NE(error.find("line 2: parttable: a box is six numbers"), std::string::npos) << error;
  }
}

TEST_F(ModelTest, ChildListsDrawWithTheParentsTheirOwnAndTheProductMatrix) {
  DynamicLoader& file = Load(R"(
section .data
model root children=a own=c product=d
model a prims=ta next=b
model b prims=tb
model c prims=tc matrix=3,0,0,0,0,3,0,0,0,0,3,0,100,0,0,1
model d prims=td matrix=3,0,0,0,0,3,0,0,0,0,3,0,100,0,0,1
symbol - ta
primtable p1
symbol - tb
primtable p2
symbol - tc
primtable p3
symbol - td
primtable p4
primitive p1 ModelTestRecorder - 1:-
primitive p2 ModelTestRecorder - 2:-
primitive p3 ModelTestRecorder - 3:-
primitive p4 ModelTestRecorder - 4:-
)");
  // The lists draw in the order children, own, product. a and its next link b take the parent's
  // matrix, c uses only its own matrix and ignores the parent's, and d takes the product. The
  // parent's scale of 2 fixes the order of that product: multiplied the other way round, x would
  // be 100 x 2 + 10 = 210 and not 130.
  Get(file, "root").Draw(Matrix(2, 10), 0);
  // The product is the parent's matrix times the child's: x = 10 x 3 + 100.
  const std::vector<DrawnPrimitive> expected = {{1, 10, 0}, {2, 10, 0}, {3, 100, 0}, {4, 130, 0}};
  EXPECT_EQ(gDrawn, expected);
}

// The GPU may still be reading a model's data up to one frame after its draw. An age of 0 or 1
// frames therefore waits, while an age of 2, or a model that was not drawn at all, does not.
TEST_F(ModelTest, DeletionWaitsForTheGpuOnlyWhenTheModelWasDrawnInThisOrThePreviousFrame) {
  struct Case {
    bool drawn;
    int framesAfterDraw;
    bool waits;
  } cases[] = {{true, 0, true}, {true, 1, true}, {true, 2, false}, {false, 0, false}};
  for (const Case& c : cases) {
    DynamicLoader& file = Load(SimpleModel("enable=1"));
    if (c.drawn) Get(file, "root").Draw(Matrix(1, 0), 0);
    // Ages the draw by moving the global frame number by hand; no real frames are run.
    ZQGL::RenderContext::gCurrentFrameNumber += c.framesAfterDraw;
    const int before = ZQGL::RenderContext::gCurrentFrameNumber;
    loaders.clear();  // destroys the models
    // Waiting for the GPU moves the frame number on by 5.
    EXPECT_EQ(ZQGL::RenderContext::gCurrentFrameNumber - before, c.waits ? 5 : 0)
        << c.drawn << " " << c.framesAfterDraw;
  }
}

// In the source, the star after v0 marks a texture with one object per variation, while single is
// one object shared by all of them. The root has variation 1, so its object is the one 96 bytes
// after v0, which is v1.
TEST_F(ModelTest, SetTextureChangesOnlyTheCurrentVariationsObjectOfAPerVariationTexture) {
  std::vector<kestrel::tools::ShapeEntry> shapes(2);
  // The pixel count must match the size: 8 x 8 = 64.
  for (kestrel::tools::ShapeEntry& s : shapes) s.width = s.height = 8, s.pixels.assign(64, 0);
  shapes[0].name = "oldi";
  shapes[1].name = "newi";
  const std::vector<uint8_t> shapeBytes = kestrel::tools::WriteShapeFile(shapes);
  uint8_t* shapeFile = bytes.Place(shapeBytes);
  // Entry 1 of the shape file, the image named newi; a texture object that shows this address has
  // been changed.
  const void* newImage = SHAPE_fileshape(shapeFile, 1);

  DynamicLoader& file = Load(R"(
section .data
model root textures=texs variation=1
symbol - texs
texentry diffuse v0* single
texentry -
texture v0 ab12
fill 8 0
texture v1 ab12
fill 8 0
texture v2 ab12
fill 8 0
texture single ab12
string diffuse diffuse
)");
  Model& root = Get(file, "root");
  root.SetTexture("diffuse", newImage);
  auto shape = [&](const char* name) {
    void* tar = nullptr;
    EXPECT_TRUE(file.GetAddr("ZQGL::TAR", name, tar)) << name;
    return static_cast<ZQGL::TAR*>(tar)->GetShape();
  };
  // v0 and v2 lie one step to either side of the current variation's object, so a wrong offset in
  // either direction would be caught here.
  EXPECT_NE(shape("v0"), newImage);
  EXPECT_EQ(shape("v1"), newImage);
  EXPECT_NE(shape("v2"), newImage);
  EXPECT_EQ(shape("single"), newImage);
  const ZQGL::TARList list = root.GetTARList("diffuse");
  EXPECT_STREQ(list.name, "diffuse");
  // Both texture objects listed under diffuse are counted; the entry with a dash ends the table
  // and is not. The offset of 96 is the 88-byte texture object plus the 8 bytes of fill.
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(list.variationOffset, 96);
  // A name that is not in the table gives a list with a null texture pointer.
  EXPECT_EQ(root.GetTARList("missing").textures, nullptr);
}

// A draw program's variation entries move a texture field to the variation's own
// texture object, 96 bytes on per variation (two entries of 48 bytes naming the field
// add up): such a model loads and draws.
TEST_F(ModelTest, VariationEntriesMovingATextureFieldOntoItsVariationsObjectLoad) {
  // At variation 1 the two entries move field 0 by (48 + 48) x 1 = 96 bytes, from v0 exactly onto
  // v1. Checked one at a time, the first entry would stop at byte 48, inside v0, so the checks
  // have to judge the sum.
  DynamicLoader& file = Load(R"(
section .data
model root prims=t variation=1
symbol - t
primtable p
primitive p ModelTestTextured prog 1:v0
symbol - prog
pcode variation 0 48 ; variation 0 48 ; end
align 4
texture v0 ab12
fill 8 0
texture v1 ab12
fill 8 0
texture v2 ab12
)");
  Model& root = Get(file, "root");
  // The source sets no enable, so a model that passes the load checks is enabled by default; a
  // refused one would show 0 here.
  EXPECT_EQ(root.drawEnable, 1u);
  root.Draw(Matrix(1, 0), 0);
  EXPECT_EQ(Tags(), std::vector<uint32_t>{1});
}

// A compartment primitive whose draw program moves its texture field, by the model's
// variation, onto bytes that are no texture object (where a texture keeps its image
// address they hold 0x10000) in computation block 3, which binds it: the file is
// refused at load, naming the file and the field, and drawing it binds nothing.
TEST_F(ModelTest, ACompartmentTextureTheVariationMovesOffItsObjectIsRefusedAtLoad) {
  // The fault is printed while the file loads, so the capture has to start before Load and end
  // right after it.
  testing::internal::CaptureStdout();
  // The texture is the tenth entry, field 9. At variation 1 it moves by 256 bytes, which is the
  // 88-byte texture object plus the fill of 168. There the words 0 and 0x10000 plus 80 zero bytes
  // make up 88 bytes, so the read stays inside the file and only the kind of data is wrong.
  DynamicLoader& file = Load(R"(
section .data
model root prims=t variation=1
symbol - t
primtable p
primitive p Qor3_Cpt_Texture1 prog 1:par 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 1:tex 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 1:block
symbol - prog
pcode variation 9 256 ; bind 0 ; end
align 4
symbol - par
word 0 0 0 0
symbol - block
half 3 0
texture tex ab12
fill 168 0
word 0 0x10000
fill 80 0
)");
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Model root in test.mdl: field GeomName_Texture of a Qor3_Cpt_Texture1 primitive at "
                         "variation 1 is not a texture object"),
            std::string::npos)
      << printed;
  Model& root = Get(file, "root");
  // Setting the flag by hand takes the enable test out of the way, so Draw itself must turn the
  // refused model down before the bind entry uses 0x10000 as an image address.
  root.drawEnable = 1;
  root.Draw(Matrix(1, 0), 0);
}

// A model with no variables may carry any word in its array field: nothing reads it.
TEST(ModelVariables, AnEmptyTableIsEmptyWhateverItsArrayWordHolds) {
  Model::VariableTable table;
  kestrel::StoreBE32(reinterpret_cast<uint8_t*>(&table.array), 0xC3);  // not an address
  table.count = 0;
  EXPECT_EQ(table.begin(), table.end());
  // With a count of 0 there is nothing to compare, so both searches give the end of the table, the
  // same answer as for a prefix that is not found.
  EXPECT_EQ(table.find_first("QORM"), table.end());
  EXPECT_EQ(table.find_end("QORM"), table.end());
}

TEST_F(ModelTest, VariablesAreFoundByNamePrefixFromEitherEnd) {
  DynamicLoader& file = Load(R"(
section .data
model root variables=vars varcount=6
symbol - vars
variable n0 0
variable n1 0
variable n2 1
variable n3 2
variable n4 0
variable n5 0
string n0 Light::a
string n1 Light::b
string n2 Comp::a
string n3 Comp::b
string n4 Comp::c
string n5 Fog::a
)");
  const Model::VariableTable& table = Get(file, "root").variables;
  const Model::Variable* first = table.begin();
  // find_first gives the first match and find_end the place just after the last one, so the two
  // bound the range of a prefix. For Comp:: these are entries 2 to 4, hence the offsets 2 and 5.
  EXPECT_EQ(table.find_first("Comp::"), first + 2);
  EXPECT_EQ(table.find_end("Comp::"), first + 5);
  // For a prefix without a match both give the end of the table, so a loop over the range runs
  // zero times.
  EXPECT_EQ(table.find_first("Sky"), table.end());
  EXPECT_EQ(table.find_end("Sky"), table.end());
  // The number after each variable's name decides this: 1 and 2 both count as modifiable, 0 does
  // not.
  EXPECT_TRUE(first[2].IsModifiable());
  EXPECT_TRUE(first[3].IsModifiable());
  EXPECT_FALSE(first[4].IsModifiable());
}

TEST_F(ModelTest, DamagedModelsAreRefusedWithTheFileAndFaultAndDrawNothing) {
  struct Case {
    const char* what;
    // Each source breaks one rule and keeps the rest valid. In the first display list case the
    // strip claims 3 vertices and uses index 2, while the arrays hold 2 elements, 0 and 1. In the
    // second, a valid strip and its padding fill 29 of the 32 bytes, and the last 3 start a strip
    // of 5 vertices with no room for them. The read at outside+8 takes 16 bytes from byte 8 of a
    // 16-byte variable and so ends at 24.
    const char* source;  // the model "root" and what it reaches
    // Part of the text printed at load. It is specific enough that a model refused for some other
    // reason fails the case.
    const char* fault;
  } cases[] = {
      {"method not registered",
       "model root prims=t\nsymbol - t\nprimtable p\nprimitive p NoSuchMethod - 1:-\n",
       "render method is not registered"},
      {"program of kind 9",
       "model root prims=t\nsymbol - t\nprimtable p\nprimitive p ModelTestRecorder prog 1:-\n"
       "symbol - prog\nbytes 0900\n",
       "unknown entry kind"},
      {"field table past the file",
       "model root prims=t\nsymbol - t\nprimtable p\nprimitive p ModelTestRecorder -\n",
       "runs past the file"},
      {"field data past the file",
       "model root prims=t\nsymbol - t\nprimtable p\nprimitive p ModelTestRecorder - 2:d\nsymbol - d\nword 1 2 3 4\n",
       "field Parameters of a ModelTestRecorder primitive runs past the file"},
      {"skinning palette shorter than the palette the skin reads",
       "model root prims=t\nsymbol - t\nprimtable p\nprimitive p Qor3_Skin_LitTextureObjectFog - 0:- 1:d\n"
       "symbol - d\nfill 256 0\n",
       "field PalletMatrix of a Qor3_Skin_LitTextureObjectFog primitive runs past the file"},
      {"compartment light cache shorter than the cache",
       "model root prims=t\nsymbol - t\nprimtable p\nprimitive p Qor3_Cpt_Color - 0:- 0:- 0:- 1:d 0:- 0:- 0:- 0:- "
       "0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:-\nsymbol - d\nfill 32 0\n",
       "field Lights of a Qor3_Cpt_Color primitive runs past the file"},
      {"compartment display list naming a vertex past the arrays",
       "model root prims=t\nsymbol - t\nprimtable p\nprimitive p Qor3_Cpt_Color prog 0:- 0:- 0:- 0:- 2:a 2:a 2:a "
       "0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:-\nsymbol - prog\n"
       "pcode index8 10 ; index8 11 ; index8 14 ; displaylist dl 32 ; end\nalign 32\nsymbol - dl\n"
       "bytes 980003 000000 010101 020202\nfill 20 0\nsymbol - a\nfill 12 0\n",
       "display list of a Qor3_Cpt_Color primitive names a vertex past the primitive's arrays"},
      {"compartment display list running past its size",
       "model root prims=t\nsymbol - t\nprimtable p\nprimitive p Qor3_Cpt_Color prog 0:- 0:- 0:- 0:- 2:a 2:a 2:a "
       "0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:- 0:-\nsymbol - prog\n"
       "pcode index8 10 ; index8 11 ; index8 14 ; displaylist dl 32 ; end\nalign 32\nsymbol - dl\n"
       "bytes 980002 000000 010101\nfill 20 0\nbytes 980005\nsymbol - a\nfill 12 0\n",
       "display list of a Qor3_Cpt_Color primitive runs past its size"},
      {"texture field on bytes that are no texture object",
       "model root prims=t\nsymbol - t\nprimtable p\nprimitive p ModelTestTextured - 1:junk\nsymbol - junk\nfill 88 0\n",
       "field Texture of a ModelTestTextured primitive is not a texture object"},
      {"texture records built over each other",
       "model root\nalign 4\nsymbol ZQGL::TAR first 88\nword 0\nsymbol ZQGL::TAR second 88\nfill 96 0\n",
       "the ZQGL::TAR second is built over the ZQGL::TAR first"},
      {"part bounding box past the file", "model root partcount=1 parts=pt\nsymbol - pt\nword 0\nhalf 500 1\n",
       "a part's bounding box does not lie inside the file"},
      {"part count without a part table beyond what the file holds", "model root partcount=4000000000\n",
       "part counts of the models reached add up to 4000000000"},
      {"children whose part counts together are beyond what the file holds",
       "model root children=a partcount=1000 parts=pt\nmodel a next=b partcount=1000 parts=pt\n"
       "model b partcount=1000 parts=pt\nsymbol - pt\nword 0\nfill 4000 0\n",
       "part counts of the models reached add up to"},
      {"child list that loops", "model root children=a\nmodel a next=b\nmodel b next=a\n", "child list loops"},
      {"child that holds its parent", "model root children=a\nmodel a own=root\n", "form a loop"},
      {"value target outside the file", "extern - outside\nmodel root values=v\nsymbol - v\nvalues outside:5\n",
       "value target lies outside the file"},
      {"field read running past the published variable it names",
       "extern - outside\nmodel root prims=t\nsymbol - t\nprimtable p\nprimitive p ModelTestRecorder - 1:outside+8\n",
       "field Parameters of a ModelTestRecorder primitive reads past the published variable it names"},
      {"texture object built in place over a primitive",
       "model root prims=t\nsymbol - t\nprimtable p\nsymbol ZQGL::TAR tex\nprimitive p ModelTestRecorder - 1:-\n"
       "fill 96 0\n",
       "the ZQGL::TAR tex is built over its data"},
      {"value target on a texture record's image address",
       "model root values=v\nsymbol - v\nvalues tex+4:0x10000\nalign 4\ntexture tex ab12\n",
       "value target lies inside the ZQGL::TAR tex"},
      {"value target on a primitive's render method word",
       "model root prims=t values=v\nsymbol - t\nprimtable p\nprimitive p ModelTestRecorder - 1:-\nsymbol - v\n"
       "values p:0x10000\n",
       "value target lies on the model's own tables or records"},
      {"value target on its own value list",
       "model root values=v\nsymbol - v\nvalues v+4:0x10000\n",
       "value target lies on the model's own tables or records"},
      {"texture field that the model's variation moves off its texture objects",
       "model root prims=t variation=1\nsymbol - t\nprimtable p\nprimitive p ModelTestTextured prog 1:tex\n"
       "symbol - prog\npcode variation 0 256 ; end\nalign 4\ntexture tex ab12\nfill 256 0\nword 0 0x10000\n",
       "field Texture of a ModelTestTextured primitive at variation 1 is not a texture object"},
      {"array field that the model's variation moves off the file",
       "model root prims=t variation=100000\nsymbol - t\nprimtable p\nprimitive p ModelTestRecorder prog 1:d\n"
       "symbol - prog\npcode variation 0 16 ; end\nalign 4\nsymbol - d\nword 0 0 0 0\n",
       "field Parameters of a ModelTestRecorder primitive at variation 100000 "},
      {"vertex count above every field's elements",
       "model root prims=t\nsymbol - t\nprimtable p\nprimitive p ModelTestRecorder - 1:d\nsymbol - d\nword 2 0 0 0\n",
       "vertex count 2 of a ModelTestRecorder primitive exceeds the vertices its fields hold"},
  };
  for (const Case& c : cases) {
    const std::string source = std::string("section .data\n") + c.source;
    kestrel::tools::ModelSource parsed;
    std::string error;
    // The source must be acceptable to the writer, because the fault has to be found by the
    // loader. Parsing it here first stops the test on a mistake in the source text, which could
    // otherwise pass for a refusal.
    ASSERT_TRUE(kestrel::tools::ParseModelSource(source, parsed, error)) << c.what << ": " << error;
    testing::internal::CaptureStdout();
    DynamicLoader& file = Load(source);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The prefix names the model and the file and is checked apart from the fault. The root is the
    // one named even where the fault lies in a child, as in the looping child lists.
    EXPECT_NE(printed.find("Model root in test.mdl: "), std::string::npos) << c.what << ": " << printed;
    EXPECT_NE(printed.find(c.fault), std::string::npos) << c.what << ": " << printed;
    Model& root = Get(file, "root");
    EXPECT_EQ(root.drawEnable, 0u) << c.what;
    // Code that goes through a model's parts without drawing it sees a count of 0, so it does not
    // reach a damaged part table.
    EXPECT_EQ(root.GetGeometryRecordCount(), 0u) << c.what << ": its users walk no part";
    gDrawn.clear();
    root.drawEnable = 1;  // even enabled again, a refused model draws nothing
    root.Draw(Matrix(1, 0), 0);
    EXPECT_TRUE(gDrawn.empty()) << c.what;
    // The case that aims a value list at this variable would store 5 as a big-endian word, which
    // puts the 5 in byte 3.
    EXPECT_EQ(gOutsideTheFile[3], 0) << c.what;
  }
}

// Field data outside the file are read only inside the published variable they name:
// the whole variable, or a part that ends inside it, draws; a variable withdrawn
// from the pool no longer counts.
TEST_F(ModelTest, FieldsOnPublishedVariablesLoadWhileTheReadStaysInsideTheVariable) {
  DynamicLoader::RegisterVar("outside", &gOutsideTheFile);
  const char* const kSource =
      "extern - outside\nsection .data\nmodel root prims=t\nsymbol - t\nprimtable p\n"
      "primitive p ModelTestRecorder - 1:outside\n";
  // One element of 16 bytes starting at the variable's first byte ends exactly at its end, the
  // largest read that is still accepted.
  Model& root = Get(Load(kSource), "root");
  EXPECT_EQ(root.drawEnable, 1u);
  root.Draw(Matrix(1, 0), 0);
  EXPECT_EQ(Tags(), std::vector<uint32_t>{1});

  DynamicLoader::UnRegisterVar("outside");
  // The name still resolves to the same address, but the pool now has no size for it. A read that
  // cannot be bounded is refused, although the same bytes were accepted above.
  DynamicLoader::gSymbolPool.AddSymbol("outside", kestrel::ToConsole(gOutsideTheFile));  // no size known
  testing::internal::CaptureStdout();
  Model& unsized = Get(Load(kSource), "root");
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(unsized.drawEnable, 0u);
  EXPECT_NE(printed.find("reads past the published variable it names"), std::string::npos) << printed;
  // Takes out the entry without a size and registers the variable again, so the symbol pool is
  // left as SetUp made it.
  DynamicLoader::gSymbolPool.RemoveSymbol("outside");
  DynamicLoader::RegisterVar("outside", &gOutsideTheFile);
}

// A file's models are trusted only while it is loaded: unloading forgets every model the
// checks reached, exported or not, so bytes loaded there later are checked afresh.
TEST_F(ModelTest, UnloadingAFileForgetsEveryModelItsChecksReached) {
  // The kid is a plain symbol over 224 zero bytes, not an exported model. Only the root's child
  // link makes it one, so the checks have to follow that link to reach it.
  DynamicLoader& file = Load(R"(
section .data
model root children=kid
symbol - kid
fill 224 0
)");
  const auto* root = &Get(file, "root");
  const auto* kid = static_cast<const Model*>(Symbol(file, "kid"));
  EXPECT_TRUE(ZQGLInternal::IsCheckedModel(root));
  EXPECT_TRUE(ZQGLInternal::IsCheckedModel(kid));
  // From here on the test uses root and kid as addresses only and reads nothing through them. The
  // file's bytes stay placed until TearDown, so what changes is just the record of checked models.
  loaders.clear();
  EXPECT_FALSE(ZQGLInternal::IsCheckedModel(root));
  EXPECT_FALSE(ZQGLInternal::IsCheckedModel(kid));
}

TEST_F(ModelTest, ModelSourceNamesTheLineOfAnUndeclaredSymbol) {
  kestrel::tools::ModelSource model;
  std::string error;
  EXPECT_FALSE(kestrel::tools::ParseModelSource("section .data\nmodel root prims=nowhere\n", model, error));
  EXPECT_EQ(error, "line 2: reloc: symbol nowhere is not declared");
}

}  // namespace
