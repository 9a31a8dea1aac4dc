// Compartments drawn through their world render node: the main-view cull with plane
// masks handed down the tree, the light cache, the distance fade and the fade
// texture, and the projector passes.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "render/CLight.h"
#include "render/CProjector.h"
#include "scene/CScene.h"
#include "render/CShadowManager.h"
#include "render/CWorldRenderNode.h"
#include "render/RenderNodeFactory.h"
#include "tests/render/DrawContextFixture.h"
#include "tests/world/CompartmentFixture.h"
#include "world/CCompartment.h"
#include "world/SphericalCardOccluder.h"

namespace {

// Model 0: four geometries (parts) with boxes along x; geometry 3's box lies beyond
// its leaf's. Geometries 0 to 2 have binding variables for their light indices
// ("ILights" + g) and their selector ("C" + 18 characters + g); 3 has none.
constexpr char kRoomModel[] = R"(
section .data
model m sphere=0,0,0,30 partcount=4 parts=pt variables=vars varcount=6
symbol - pt
parttable 0:-16,-4,-4,-12,4,4 0:-8,-4,-4,-4,4,4 0:4,-4,-4,8,4,4 0:30,-4,-4,34,4,4
symbol - vars
variable n0 1 l0
variable n1 1 s0
variable n2 1 l1
variable n3 1 s1
variable n4 1 l2
variable n5 1 s2
string n0 ILights0
string n1 CComputationIndex__0
string n2 ILights1
string n3 CComputationIndex__1
string n4 ILights2
string n5 CComputationIndex__2
symbol - l0
word 7 7 7 7
symbol - s0
word 0
symbol - l1
word 7 7 7 7
symbol - s1
word 0
symbol - l2
word 7 7 7 7
symbol - s2
word 0
)";

// Two leaves of a branch along x: geometries 0 and 1 (receiving projections; 1 takes
// the lit selector) in the left leaf, 2 and 3 in the right.
constexpr char kRoom[] = R"(
model room.msrc
model extra.msrc
model extra.msrc
primer 0 4 0
branch 0 0 0 20 10 10
  leaf -10 0 0 10 10 10
    geometry 0 0 1
    geometry 0 1 3
  leaf 10 0 0 10 10 10
    geometry 0 2 1
    geometry 0 3 0
)";

// A plane through `point` whose normal (unit) points out of the volume.
CPlane PlaneAt(const CVector3& normal, const CVector3& point) { return CPlane(normal, normal.Dot(point)); }

// Planes far away on every side: nothing is outside, nothing straddles.
void OpenFrustum() {
  const CVector3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
  for (int i = 0; i < CCompartment::kFrustumPlanes; ++i)
    CCompartment::g_Frustum[i] = CPlane(normals[i % 6], 1000.0f);
}

class TestLight : public CLight {
 public:
  TestLight(const CVector3& position, float radius, uint32_t priority, float red = 100.0f) {
    CMatrix matrix(true);
    matrix.SetPos(position);
    SetTMLocalToWorld(matrix);
    SetRadius(radius);
    SetPriority(priority);
    SetColor(CColor4f{red, 300.0f, -5.0f, 1.0f});
  }
};

class Avatar : public SceneNode {};

class CompartmentDrawTest : public drawtest::DrawContextTest {
 protected:
  void SetUp() override {
    drawtest::DrawContextTest::SetUp();
    savedFrame = ZQGL::RenderContext::gCurrentFrameNumber;
    CCompartment::InitClass(nullptr);
    RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 0, 0, 4});
    OpenFrustum();
    for (uint8_t& triggered : g_AntiFrustumTriggered) triggered = 0;
  }
  void TearDown() override {
    // Back to the frame before the test, so that no model counts as just drawn.
    ZQGL::RenderContext::gCurrentFrameNumber = savedFrame;
    compartments.clear();
    RenderNodeFactory::Shutdown();
    CScene::g_scene.Shutdown();
    CCompartment::Shutdown();
    CShadowManager::Clear();
    drawtest::DrawContextTest::TearDown();
  }

  // A compartment of the room image; detail cell (x, y) unless x is -1.
  CCompartment& Load(int x = 0, int y = 0) {
    const std::vector<uint8_t> bytes =
        cpttest::Image(kRoom, {{"room.msrc", kRoomModel}, {"extra.msrc", cpttest::ModelSource()}});
    auto compartment = std::make_unique<CCompartment>();
    compartment->Init(x, y, 1);
    EXPECT_TRUE(compartment->InitVisual(images.Place(bytes), static_cast<uint32_t>(bytes.size()), nullptr, "room.cpt"));
    compartments.push_back(std::move(compartment));
    return *compartments.back();
  }

  static ZQGL::Model::Geometry Geometry(CCompartment& compartment, int index) {
    return compartment.GetModel(0)->GetGeometry(static_cast<uint32_t>(index));
  }
  static bool Drawn(CCompartment& compartment, int index, int pass = 0) {
    return (*Geometry(compartment, index).flags & (1u << pass)) != 0;
  }
  static CptGeometryRecord& Record(CCompartment& compartment, int leaf, int index) {
    BranchNode* branch = Serialize::As<BranchNode>(&compartment.GetImage()->root->base);
    int32_t count = 0;
    return Serialize::As<LeafNode>(&branch->children[leaf]->base)->Records(0, count)[index];
  }
  static std::array<int32_t, 4> LightIndices(CptGeometryRecord& record) {
    std::array<int32_t, 4> out{};
    for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<int32_t>(kestrel::LoadBE32(record.lightSlot.get() + 4 * i));
    return out;
  }
  static uint16_t Selector(CptGeometryRecord& record) { return kestrel::LoadBE16(record.selectorSlot.get()); }
  static PartitionNode* Root(CCompartment& compartment) { return compartment.GetImage()->root.get(); }
  static PartitionNode* Leaf(CCompartment& compartment, int leaf) {
    return Serialize::As<BranchNode>(&Root(compartment)->base)->children[leaf].get();
  }

  // A camera a little wider than the reference field of view (70 degrees across)
  // looking along +y.
  void PlaceCamera(const CVector3& position, float halfAngle = 0.62f) {
    camera.CalculateAndSetPerspective(halfAngle);
    CMatrix matrix(true);
    matrix.SetPos(position);
    camera.SetTMLocalToWorld(matrix);
    camera.GetCameraFrustum().Set(camera, screen, viewport);
  }

  meshtest::LinkedMeshes device;
  cpttest::PlacedImages images;
  std::vector<std::unique_ptr<CCompartment>> compartments;
  int savedFrame = 0;
};

TEST_F(CompartmentDrawTest, FadeTextureColumnsFollowTheSquaredRamp) {
  const uint8_t expected[16] = {255, 254, 251, 245, 237, 227, 215, 200, 183, 164, 142, 118, 92, 64, 33, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(CCompartment::FadeAlpha(i), expected[i]) << "column " << i;
  // The published texture holds them in every row, white, in the tiled layout: alpha
  // and red of a tile's 16 texels first, then green and blue.
  bool found = false;
  auto* texture = static_cast<ZQGL::TAR*>(ZQGL::DynamicLoader::GetRegisteredVar("Compartment::FadeTexture", found));
  ASSERT_TRUE(found);
  EXPECT_EQ(texture, CCompartment::GetFadeTexture().GetTexture());
  void* shape = CCompartment::GetFadeTexture().GetShape();
  const uint8_t* texels = SHAPE_getpixeladr(shape, 0, 0, 0);
  ASSERT_NE(texels, nullptr);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 16; ++column) {
      const uint8_t* tile = texels + 64 * (column / 4);
      const int inTile = 4 * row + column % 4;
      EXPECT_EQ(tile[2 * inTile], expected[column]) << row << "," << column;
      EXPECT_EQ(tile[2 * inTile + 1], 255);
      EXPECT_EQ(tile[32 + 2 * inTile], 255);
      EXPECT_EQ(tile[33 + 2 * inTile], 255);
    }
}

TEST_F(CompartmentDrawTest, FadeParametersOfDetailCellsAndOfBaseCompartments) {
  struct Case {
    int cellX;
    float start, end, offset;
    float expected[4];
  };
  const float kept = 9.0f;  // what the base compartment leaves in the first three
  const Case cases[] = {
      {0, 10.0f, 30.0f, 0.0f, {-0.05f, -0.5f, 0.0f, 0.0f}},
      {0, 10.0f, 30.0f, 10.0f, {-0.05f, -1.0f, 0.0f, 0.0f}},
      {0, 0.0f, 0.002f, 0.0f, {-500.0f, 0.0f, 0.0f, 0.0f}},
      {0, 0.0f, 0.001f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},  // range 0.001 or less
      {0, 10.0f, 5.0f, 0.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
      {-1, 10.0f, 30.0f, 0.0f, {kept, kept, kept, 1.0f}},
  };
  CCompartment& detail = Load(0, 0);
  CCompartment& base = Load(-1, -1);
  for (const Case& c : cases) {
    for (kestrel::be_f32& value : CCompartment::g_FadeParams) value = kept;
    CCompartment& compartment = c.cellX == -1 ? base : detail;
    compartment.SetFadeParameters(c.start, c.end);
    compartment.SetFadeOffset(c.offset);
    compartment.CommitFadeParameters();
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(float(CCompartment::g_FadeParams[i]), c.expected[i]) << c.start << ".." << c.end;
  }
}

TEST_F(CompartmentDrawTest, NodesStraddlingNoPlaneLetTheirChildrenSkipThePlaneTests) {
  CCompartment& room = Load();
  struct Case {
    float limit;  // the plane keeps x <= limit
    bool drawn[4];
    bool leafVisible[2];
  };
  const Case cases[] = {
      // Both leaves straddle x = 0: each geometry is tested.
      {0.0f, {true, true, false, false}, {true, false}},
      // The whole tree is inside x <= 25: no plane is handed down, so geometry 3 is
      // drawn although its own box (x 30..34) lies beyond the plane.
      {25.0f, {true, true, true, true}, {true, true}},
      // The root and the right leaf straddle x = 15: geometry 3 is tested and culled.
      {15.0f, {true, true, true, false}, {true, true}},
      // The tree is outside: what was drawn is hidden in one walk.
      {-40.0f, {false, false, false, false}, {false, false}},
  };
  for (const Case& c : cases) {
    CCompartment::g_Frustum[3] = PlaneAt({1, 0, 0}, {c.limit, 0, 0});
    room.CullTreeNodes(Root(room), 0x8, 0);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(Drawn(room, g), c.drawn[g]) << "x <= " << c.limit << ", geometry " << g;
    for (int leaf = 0; leaf < 2; ++leaf)
      EXPECT_EQ((Leaf(room, leaf)->flags & CCompartment::kNodeVisible) != 0, c.leafVisible[leaf]) << c.limit;
    EXPECT_EQ((Root(room)->flags & CCompartment::kNodeVisible) != 0, c.leafVisible[0] || c.leafVisible[1]);
  }
  // A plane left out of the mask is not tested at all.
  room.CullTreeNodes(Root(room), 0x4, 0);
  for (int g = 0; g < 4; ++g) EXPECT_TRUE(Drawn(room, g)) << g;
}

TEST_F(CompartmentDrawTest, GeometryWhollyInsideATriggeredOccluderIsHidden) {
  CCompartment& room = Load();
  struct Case {
    bool triggered;
    float nearY;  // the occluder's near plane keeps y >= nearY; its sides are far
    bool hidden;
  };
  // Every geometry spans y -4..4.
  const Case cases[] = {{true, -10.0f, true}, {true, 0.0f, false}, {false, -10.0f, false}};
  for (const Case& c : cases) {
    // Looking along +y from y = -100 with wide sides; the near plane at nearY.
    CFrustum& volume = g_AntiFrustum[0];
    volume.Set(100.0f, 100.0f, -(c.nearY + 100.0f), 1000.0f, nullptr);
    CMatrix placed(true);
    placed.SetPos(CVector3{0, -100, 0});
    volume.Transform(placed);
    g_AntiFrustumTriggered[0] = c.triggered ? 1 : 0;
    room.CullTreeNodes(Root(room), CCompartment::kAllPlanes, 0);
    for (int g = 0; g < 4; ++g) EXPECT_EQ(Drawn(room, g), !c.hidden) << c.nearY << " geometry " << g;
  }
  g_AntiFrustumTriggered[0] = 0;
}

TEST_F(CompartmentDrawTest, LightsChosenByReachAndPriorityGiveEachLeafItsIndices) {
  CCompartment& room = Load();
  // Lights reaching the left leaf only, the right only, and both.
  TestLight left({-25, 0, 0}, 6.0f, 1);
  TestLight right({25, 0, 0}, 6.0f, 1);
  TestLight both({0, 0, 0}, 3.0f, 1);
  TestLight far({0, 500, 0}, 3.0f, 9);
  CLight* lights[CDrawContext::kVisibleListSize] = {&left, &far, &right, &both};
  context->SetVisibleLights(lights);
  ZQGL::RenderContext::gCurrentFrameNumber = savedFrame + 100;
  room.CacheLights(*context);
  context->SetVisibleLights(nullptr);
  ASSERT_EQ(CCompartment::ms_numChosenLights, 3);
  // The slot holds the three lights in candidate order, colour clamped.
  const CCompartment::LightCacheSlot* slot = CCompartment::FindLightCacheSlot(&room);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(slot->count, 3);
  const float first[8] = {100, 255, 0, 6, -25, 0, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(float(slot->entries[0].values[i]), first[i]);
  EXPECT_FLOAT_EQ(float(slot->entries[1].values[4]), 25.0f);

  // Left leaf: lights 0 (left) and 2 (both); right leaf: 1 and 2.
  EXPECT_EQ(LightIndices(Record(room, 0, 0)), (std::array<int32_t, 4>{0, 2, -1, -1}));
  EXPECT_EQ(Selector(Record(room, 0, 0)), CCompartment::kSelectorPreLit);
  EXPECT_EQ(Selector(Record(room, 0, 1)), CCompartment::kSelectorLit);  // record flag 0x2
  EXPECT_EQ(LightIndices(Record(room, 1, 0)), (std::array<int32_t, 4>{1, 2, -1, -1}));

  // The draw copies the slot into the published block.
  CCompartment::ms_CompartmentLights = {};
  CCompartment::AddToLightCache(&room);
  EXPECT_FLOAT_EQ(float(CCompartment::ms_CompartmentLights.entries[2].values[3]), 3.0f);
  EXPECT_EQ(int32_t(CCompartment::ms_CompartmentLights.count), 0);
  bool found = false;
  EXPECT_EQ(ZQGL::DynamicLoader::GetRegisteredVar("Compartment::Lights", found), &CCompartment::ms_CompartmentLights);
}

TEST_F(CompartmentDrawTest, AFifthLightDisplacesTheFirstCandidateOfLowerPriority) {
  CCompartment& room = Load();
  struct Case {
    const char* what;
    uint32_t fifthPriority;
    std::array<float, 4> chosenRadii;  // identifies the candidates by radius
  };
  const Case cases[] = {
      {"higher priority replaces the first lower", 5, {5.0f, 2.0f, 3.0f, 4.0f}},
      {"equal priority is dropped", 3, {1.0f, 2.0f, 3.0f, 4.0f}},
      {"priority 0 is never considered", 0, {1.0f, 2.0f, 3.0f, 4.0f}},
  };
  for (const Case& c : cases) {
    // Priorities 3, 7, 9, 3: the first of lower priority than 5 is the first light.
    TestLight l1({0, 0, 0}, 1.0f, 3), l2({0, 0, 0}, 2.0f, 7), l3({0, 0, 0}, 3.0f, 9), l4({0, 0, 0}, 4.0f, 3);
    TestLight fifth({0, 0, 0}, 5.0f, c.fifthPriority);
    CLight* lights[CDrawContext::kVisibleListSize] = {&l1, &l2, &l3, &l4, &fifth};
    context->SetVisibleLights(lights);
    room.CacheLights(*context);
    context->SetVisibleLights(nullptr);
    ASSERT_EQ(CCompartment::ms_numChosenLights, 4) << c.what;
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(CCompartment::ms_pLights[i].light->GetRadius(), c.chosenRadii[static_cast<size_t>(i)]) << c.what;
  }
}

TEST_F(CompartmentDrawTest, TheLightCacheHoldsTwentyEightCompartmentsAFrameAndDrawsTheRestUnlit) {
  TestLight light({0, 0, 0}, 50.0f, 1);
  CLight* lights[CDrawContext::kVisibleListSize] = {&light};
  context->SetVisibleLights(lights);
  std::vector<CCompartment*> rooms;
  for (int i = 0; i < 29; ++i) rooms.push_back(&Load(i, 0));
  ZQGL::RenderContext::gCurrentFrameNumber = savedFrame + 7;
  for (CCompartment* room : rooms) room->CacheLights(*context);
  for (int i = 0; i < 28; ++i) {
    const CCompartment::LightCacheSlot* slot = CCompartment::FindLightCacheSlot(rooms[static_cast<size_t>(i)]);
    ASSERT_EQ(slot, &CCompartment::ms_slots[i]) << i;
    EXPECT_EQ(slot->count, 1);
    EXPECT_EQ(LightIndices(Record(*rooms[static_cast<size_t>(i)], 0, 1))[0], 0);
    EXPECT_EQ(Selector(Record(*rooms[static_cast<size_t>(i)], 0, 1)), CCompartment::kSelectorLit);
  }
  // The 29th has no slot: drawn, unlit, its light indices untouched.
  CCompartment& last = *rooms[28];
  EXPECT_EQ(CCompartment::FindLightCacheSlot(&last), nullptr);
  EXPECT_TRUE(Drawn(last, 1));
  EXPECT_EQ(Selector(Record(last, 0, 1)), CCompartment::kSelectorPreLit);
  EXPECT_EQ(LightIndices(Record(last, 0, 1)), (std::array<int32_t, 4>{7, 7, 7, 7}));
  CCompartment::ms_CompartmentLights = {};
  CCompartment::AddToLightCache(&last);
  EXPECT_FLOAT_EQ(float(CCompartment::ms_CompartmentLights.entries[0].values[3]), 0.0f);

  // Drawn again in the same frame (another view): the same slot, started from 0.
  rooms[3]->CacheLights(*context);
  EXPECT_EQ(CCompartment::FindLightCacheSlot(rooms[3])->count, 1);
  EXPECT_EQ(CCompartment::ms_iCurrSlot, 3);
  // A new frame gives the slots out again from the first.
  ZQGL::RenderContext::gCurrentFrameNumber = savedFrame + 8;
  last.CacheLights(*context);
  EXPECT_EQ(CCompartment::FindLightCacheSlot(&last), &CCompartment::ms_slots[0]);
  EXPECT_EQ(CCompartment::FindLightCacheSlot(rooms[0]), nullptr);
  EXPECT_EQ(Selector(Record(last, 0, 1)), CCompartment::kSelectorLit);
  context->SetVisibleLights(nullptr);
}

TEST_F(CompartmentDrawTest, TheRenderNodeQueuesEachModelByBinWithItsKeys) {
  CCompartment& room = Load();
  room.SetFadeParameters(40.0f, 60.0f);
  auto* node = room.GetRenderNode() != nullptr ? room.GetRenderNode()->AsWorldRenderNode() : nullptr;
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->GetCompartment(), &room);
  EXPECT_TRUE(CScene::g_scene.IsNodeInScene(*node));
  PlaceCamera({0, -30, 0});
  ASSERT_TRUE(room.IsVisible(*context));
  node->Draw(*context);
  ASSERT_EQ(context->GetBin(3).count, 1);
  ASSERT_EQ(context->GetBin(9).count, 2);
  const CDrawContext::DrawCommandElement* main = context->GetBin(3).first;
  EXPECT_EQ(main->args[3], 0u);
  EXPECT_FLOAT_EQ(main->sortKey1, 60.0f);
  EXPECT_FLOAT_EQ(main->sortKey2, 900.0f);  // squared distance to the model's centre
  for (const auto* command = context->GetBin(9).first; command != nullptr; command = command->next)
    EXPECT_NE(command->args[3], 0u);

  // Running the commands draws the models and records the frame.
  ZQGL::RenderContext::gCurrentFrameNumber = savedFrame + 31;
  context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
  EXPECT_EQ(room.GetLastDrawnFrame(), static_cast<uint32_t>(savedFrame + 31));

  // The compartment past the camera's reach by its fade is not drawn; nor is one with
  // drawing off.
  PlaceCamera({0, -200, 0});
  EXPECT_FALSE(room.IsVisible(*context));
  PlaceCamera({0, -30, 0});
  room.EnableDrawing(false);
  EXPECT_FALSE(room.IsVisible(*context));
}

TEST_F(CompartmentDrawTest, AZoomedCameraPushesTheCompartmentsFadeOut) {
  CCompartment& room = Load();
  room.SetFadeParameters(40.0f, 60.0f);
  PlaceCamera({0, -30, 0});
  ASSERT_GE(camera.GetZoomFactor(), 1.0f);
  room.SetFadeOffset(7.0f);
  room.IsVisible(*context);
  EXPECT_EQ(room.GetFadeOffset(), 0.0f);  // zoom factor 1 or more
  PlaceCamera({0, -30, 0}, 0.62f * 0.25f);
  const float r = std::min(camera.GetZoomFactor(), 1.0f);
  ASSERT_LT(r, 1.0f);
  room.IsVisible(*context);
  EXPECT_FLOAT_EQ(room.GetFadeOffset(), (1.0f - r) * 2.5f * 60.0f);
}

class ProjectorPasses : public CompartmentDrawTest {
 protected:
  void SetUp() override {
    CompartmentDrawTest::SetUp();
    view = new drawtest::ViewTestDrawContext(camera, viewport, screen);
  }
  CProjector& MakeProjector(const CVector3& position) {
    projectors.push_back(std::make_unique<CProjector>(definition));
    CProjector& projector = *projectors.back();
    // Looking along +y over the whole room.
    projector.SetVolume(40.0f, 40.0f, 0.5f, 200.0f);
    CMatrix matrix(true);
    matrix.SetPos(position);
    projector.SetTMLocalToWorld(matrix);
    projector.SetEnabled(true);
    return projector;
  }
  void TearDown() override {
    delete view;
    projectors.clear();
    CompartmentDrawTest::TearDown();
  }

  CProjectorSystemDef definition;
  std::vector<std::unique_ptr<CProjector>> projectors;
  drawtest::ViewTestDrawContext* view = nullptr;  // sees every projector's probe
  Avatar avatar;
};

TEST_F(ProjectorPasses, OnlyTheFiveNearestOfSevenProjectorsAreDrawnAsPassesOneToFive) {
  CCompartment& room = Load();
  PlaceCamera({0, -30, 0});
  CProjector* visible[CDrawContext::kVisibleListSize] = {};
  // Listed farthest first: distances to the camera 70, 60, ..., 10.
  for (int i = 0; i < 7; ++i) visible[i] = &MakeProjector({0, -100.0f + 10.0f * i, 0});
  view->SetVisibleProjectors(visible);
  CCompartment::ms_numActiveNodes = 0;
  room.DrawProjectors(*view);
  auto* node = room.GetRenderNode()->AsWorldRenderNode();
  ASSERT_EQ(node->GetProjectorPassCount(), 5);
  for (int pass = 1; pass <= 5; ++pass) EXPECT_EQ(node->GetProjectorOfPass(pass), visible[7 - pass]) << pass;
  ASSERT_EQ(view->GetBin(11).count, 1);
  ASSERT_EQ(view->GetBin(12).count, 5);
  // Projection-receiving geometry (0 and 2) carries the five pass bits, no more.
  for (int pass = 1; pass <= 5; ++pass) {
    EXPECT_TRUE(Drawn(room, 0, pass));
    EXPECT_TRUE(Drawn(room, 2, pass));
    EXPECT_FALSE(Drawn(room, 3, pass));
    EXPECT_EQ(Root(room)->flags & (CCompartment::kProjectorNodeFlag << pass), CCompartment::kProjectorNodeFlag << pass);
  }
  EXPECT_FALSE(Drawn(room, 0, 6));
  // The set-up pass selects the projection computation for that geometry only.
  CWorldRenderNode::SetupExecuteDrawProjectors(view, view->GetBin(11).first->args);
  EXPECT_EQ(Selector(Record(room, 0, 0)), CCompartment::kSelectorProjection);
  EXPECT_EQ(Selector(Record(room, 1, 0)), CCompartment::kSelectorProjection);
  view->SetVisibleProjectors(nullptr);
}

TEST_F(ProjectorPasses, ProjectorsAreConsideredWithinTwoAndAHalfUnitsOfTheAvatarsHeight) {
  CCompartment& room = Load();
  ASSERT_TRUE(CScene::g_scene.AddAvatar(&avatar));
  PlaceCamera({0, -30, 0});
  struct Case {
    float height;
    bool enabled;
    int passes;
  };
  const Case cases[] = {{2.5f, true, 1}, {-2.5f, true, 1}, {3.0f, true, 0}, {0.0f, false, 0}};
  for (const Case& c : cases) {
    view->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    CProjector* visible[CDrawContext::kVisibleListSize] = {&MakeProjector({0, -20, c.height})};
    visible[0]->SetEnabled(c.enabled);
    view->SetVisibleProjectors(visible);
    room.DrawProjectors(*view);
    EXPECT_EQ(room.GetRenderNode()->AsWorldRenderNode()->GetProjectorPassCount(), c.passes) << c.height;
  }
  // The height is that of the volume's centre: a character's shadow projector 6 units
  // above him, looking down at him through a volume from 4 to 8 units, is considered.
  {
    view->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    CProjector& shadow = MakeProjector({0, 0, 6});
    shadow.SetVolume(40.0f, 40.0f, 4.0f, 8.0f);
    CMatrix down(true);
    down.SetRight(CVector3(1, 0, 0));
    down.SetFront(CVector3(0, 0, -1));
    down.SetUp(CVector3(0, 1, 0));
    down.SetPos(CVector3(0, 0, 6));
    shadow.SetTMLocalToWorld(down);
    EXPECT_FLOAT_EQ(shadow.GetCentrePoint().z, 0.0f);
    CProjector* visible[CDrawContext::kVisibleListSize] = {&shadow};
    view->SetVisibleProjectors(visible);
    room.DrawProjectors(*view);
    EXPECT_EQ(room.GetRenderNode()->AsWorldRenderNode()->GetProjectorPassCount(), 1);
  }
  // Outside the view (the probe at its centre is not seen): not considered.
  view->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
  view->inView = false;
  CProjector* visible[CDrawContext::kVisibleListSize] = {&MakeProjector({0, -20, 0})};
  view->SetVisibleProjectors(visible);
  room.DrawProjectors(*view);
  EXPECT_EQ(room.GetRenderNode()->AsWorldRenderNode()->GetProjectorPassCount(), 0);
  view->SetVisibleProjectors(nullptr);
}

}  // namespace

namespace {

TEST_F(ProjectorPasses, AMultiplayerGameDrawsNoProjectorsAndKeepsTheFadeUnzoomed) {
  SCoreGameSettings core;
  core.mpGameFlags = SCoreGameSettings::kMultiplayer;
  SCoreGameSettings* saved = g_GameSettings.GetCoreSettings();
  g_GameSettings.AttachCoreSettings(&core);
  CCompartment& room = Load();
  room.SetFadeParameters(40.0f, 60.0f);
  PlaceCamera({0, -30, 0}, 0.62f * 0.25f);
  CProjector* visible[CDrawContext::kVisibleListSize] = {&MakeProjector({0, -20, 0})};
  view->SetVisibleProjectors(visible);
  room.DrawProjectors(*view);
  const int passes = room.GetRenderNode()->AsWorldRenderNode()->GetProjectorPassCount();
  const float offset = room.GetFadeOffset();
  view->SetVisibleProjectors(nullptr);
  g_GameSettings.AttachCoreSettings(saved);
  EXPECT_EQ(passes, 0);
  EXPECT_EQ(view->GetBin(12).count, 0);
  EXPECT_EQ(offset, 0.0f);
}

}  // namespace
