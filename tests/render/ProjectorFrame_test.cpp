// Projected textures drawn into a frame through the world's projector pass: a
// compartment floor with a crate, drawn by the compartment method, then a projector's
// pass over the floor from the render bins; and a character's shadow, placed by the
// shadow of a skinned render node whose character stands on the floor with its
// skeleton in the bind pose. Compared exactly with pictures that were looked at.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/PoseMesh.h"
#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"
#include "core/ResourceManager.h"
#include "core/VOP.h"
#include "platform/arena/ByteSwap.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ZQGLLoader.h"
#include "render/CCamera.h"
#include "render/CCharacterShadow.h"
#include "scene/CDestructorQueue.h"
#include "render/CDrawContext.h"
#include "render/CProjector.h"
#include "scene/CScene.h"
#include "render/CShadowManager.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/CViewport.h"
#include "render/CWorldRenderNode.h"
#include "render/ISkinnedRenderNodeHost.h"
#include "render/RenderNodeFactory.h"
#include "render/TextureAsset.h"
#include "tests/support/CurrentScreen.h"
#include "tests/world/CompartmentFixture.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/StaticMeshWriter.h"
#include "tools/writers/SkeletonWriter.h"
#include "world/CCompartment.h"

namespace {

using kestrel::tools::ShapeEntry;
using Vec3 = std::array<float, 3>;

std::string Hex(const std::vector<uint8_t>& bytes, size_t from = 0) {
  std::string text;
  char pair[3];
  for (size_t i = from; i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
    text += pair;
  }
  return text;
}

// An 8x8 I8 checker (two whole tiles: the same bytes as linear).
ShapeEntry Checker(const char* name, uint8_t dark, uint8_t light) {
  ShapeEntry shape;
  shape.name = name;
  shape.type = 17;
  shape.width = shape.height = 8;
  shape.tiled = true;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) shape.pixels.push_back(((x / 2 + y / 2) % 2) != 0 ? light : dark);
  return shape;
}

// A 16x16 IA8 blob: dark, opaque in the middle and clear from radius 7 out (so the
// clamped border adds nothing), tiled in 4x4 blocks of (alpha, intensity) pairs.
ShapeEntry Blob() {
  ShapeEntry shape;
  shape.name = "blob";
  shape.type = 19;
  shape.width = shape.height = 16;
  shape.tiled = true;
  for (int ty = 0; ty < 4; ++ty)
    for (int tx = 0; tx < 4; ++tx)
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const float dx = float(tx * 4 + x) - 7.5f, dy = float(ty * 4 + y) - 7.5f;
          const float r = std::sqrt(dx * dx + dy * dy);
          const float a = r >= 7.0f ? 0.0f : (r <= 3.0f ? 1.0f : (7.0f - r) / 4.0f);
          shape.pixels.push_back(uint8_t(a * 230.0f));
          shape.pixels.push_back(0x10);
        }
  return shape;
}

// A quad's corners in order around its face (counter-clockwise seen from outside),
// its vertex colour and how often the texture repeats across it.
struct Quad {
  std::array<Vec3, 4> corners;
  const char* colour;
  int repeats;
};

// The faces of the box from `low` to `high` a camera above can see: top and sides.
std::vector<Quad> BoxFaces(const Vec3& l, const Vec3& h, const char* top, const char* side) {
  return {{{{{l[0], l[1], h[2]}, {h[0], l[1], h[2]}, {h[0], h[1], h[2]}, {l[0], h[1], h[2]}}}, top, 1},
          {{{{l[0], l[1], l[2]}, {h[0], l[1], l[2]}, {h[0], l[1], h[2]}, {l[0], l[1], h[2]}}}, side, 1},
          {{{{h[0], h[1], l[2]}, {l[0], h[1], l[2]}, {l[0], h[1], h[2]}, {h[0], h[1], h[2]}}}, side, 1},
          {{{{h[0], l[1], l[2]}, {h[0], h[1], l[2]}, {h[0], h[1], h[2]}, {h[0], l[1], h[2]}}}, side, 1},
          {{{{l[0], h[1], l[2]}, {l[0], l[1], l[2]}, {l[0], l[1], h[2]}, {l[0], h[1], h[2]}}}, side, 1}};
}

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Normal(const Quad& q) {
  const Vec3 u = Sub(q.corners[1], q.corners[0]), v = Sub(q.corners[3], q.corners[0]);
  Vec3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  for (float& c : n) c /= length;
  return n;
}

// The primitive fields of one surface of a model: coordinates in fixed point (`scale`
// steps a unit) from `origin`, vertex colours, normals, uvs (6.10).
std::string SurfaceData(const std::string& p, const std::vector<Quad>& quads, const Vec3& origin, float scale) {
  std::string coordinates, colours, normals, uvs;
  char line[96];
  for (const Quad& q : quads) {
    const Vec3 n = Normal(q);
    const int r = q.repeats * 1024;
    const int corner_uv[4][2] = {{0, r}, {r, r}, {r, 0}, {0, 0}};
    for (int c : {0, 1, 2, 0, 2, 3}) {
      std::snprintf(line, sizeof line, "half %d %d %d\n", int(std::lround((q.corners[c][0] - origin[0]) * scale)),
                    int(std::lround((q.corners[c][1] - origin[1]) * scale)),
                    int(std::lround((q.corners[c][2] - origin[2]) * scale)));
      coordinates += line;
      colours += std::string("bytes ") + q.colour + "\n";
      std::snprintf(line, sizeof line, "bytes %02X%02X%02X\n", uint8_t(std::lround(n[0] * 64)),
                    uint8_t(std::lround(n[1] * 64)), uint8_t(std::lround(n[2] * 64)));
      normals += line;
      std::snprintf(line, sizeof line, "half %d %d\n", corner_uv[c][0], corner_uv[c][1]);
      uvs += line;
    }
  }
  std::snprintf(line, sizeof line, "%g %g %g", origin[0], origin[1], origin[2]);
  const size_t count = quads.size() * 6;
  return "symbol - " + p + "parameters\nword " + std::to_string(count) + " " + std::to_string(count) +
         " 0 0\nsymbol - " + p + "offset\nfloat " + line + " 0\nsymbol - " + p + "coordinates\n" + coordinates +
         "align 4\nsymbol - " + p + "colours\n" + colours + "symbol - " + p + "uvs\n" + uvs + "symbol - " + p +
         "normals\n" + normals + "align 4\n";
}

// Fixed-point steps a unit of the compartment (6 fraction bits) and mesh (8.8) methods.
constexpr float kCompartmentScale = 64.0f;
constexpr float kMeshScale = 256.0f;

// A model's texture table of one texture "tex" showing the image, which the model
// carries as its own "SHAPE" symbol.
std::string TextureTable(const ShapeEntry& shape) {
  const std::vector<uint8_t> file = kestrel::tools::WriteShapeFile({shape});
  return "align 4\nsymbol - textures\ntexentry name_tex tex\ntexentry -\nstring name_tex " + shape.name +
         "\ntexture tex " + shape.name + " wrap wrap\nalign 32\nsymbol SHAPE shape_" + shape.name + "\nbytes " +
         Hex(file, kestrel::tools::ShapeFileOffsets(file)[0]) + "\n";
}

constexpr char kState[] =
    "RUNTIME_ALLOC::SetPrimitiveType=ZQGL::PT_TRIANGLELIST;SetDepthTestMethod=ZQGL::DTM_LEQUAL";

// The room model drawn by the compartment method: geometry 0 the floor, which
// receives projections, 1 a crate on it, which does not. Each primitive reads the projector's published matrix, texture and strength, and
// its computation index from the geometry's selector variable, which the compartment
// sets per pass (pre-lit, then the projection).
std::string RoomModel() {
  const std::vector<Quad> floor = {{{{{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}}}, "586050FF", 4}};
  const std::vector<Quad> crate = BoxFaces({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 1}, "705030FF", "50381CFF");
  std::string text = std::string("section .data\nextern - Qor3_Cpt_Texture1\nextern - ZQGL::ViewPort::gpModelViewMatrix\n") +
                     "extern - CProjector::ProjectionInfo\nextern - gQOR3ProjectorTexture\nextern - gQORProjectorMatrix\n" +
                     "extern ZQGL::GeoPrimState " + kState + "\n" +
                     "model room sphere=0,0,0.5,6 prims=primitives textures=textures parts=parts partcount=2 "
                     "variables=vars varcount=2\n"
                     "align 4\nsymbol - parts\nparttable 1:-4,-4,-0.1,4,4,0.1 1:-0.5,-0.5,0,0.5,0.5,1\n"
                     "symbol - primitives\nprimtable floor | crate\n";
  for (const char* p : {"floor", "crate"}) {
    const std::string q = std::string(p) + "_";
    const std::string count = std::string(p) == "floor" ? "6" : "30";
    text += std::string("primitive ") + p + " Qor3_Cpt_Texture1 - 1:" + q +
            "parameters 1:ZQGL::ViewPort::gpModelViewMatrix 1:ZQGL::ViewPort::gpModelViewMatrix 1:lights " + count +
            ":" + q + "coordinates " + count + ":" + q + "colours " + count + ":" + q + "normals " + count + ":" + q +
            "uvs 1:" + kState +
            " 1:tex 1:CProjector::ProjectionInfo 1:gQOR3ProjectorTexture 1:gQORProjectorMatrix 1:" + q +
            "offset 1:renderFlags 1:fixedAlpha 1:tex 1:fogParams 1:tex 1:fade 1:activeLights 1:texMatrix 1:" + q +
            "selector\n";
  }
  text += "symbol - vars\nvariable n0 1 floor_selector\nvariable n1 1 crate_selector\n"
          "string n0 CComputationIndex__0\nstring n1 CComputationIndex__1\n";
  text += TextureTable(Checker("chk2", 0xB0, 0xFF));
  text += "align 4\nsymbol - renderFlags\nfloat 0 1 1 1\nsymbol - fixedAlpha\nword 0 0 0 0\n"
          "symbol - fogParams\nfloat 0 0 0 0\nsymbol - texMatrix\nfloat 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
          "symbol - fade\nfloat 0 0 0 1\nsymbol - activeLights\nword 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF 0xFFFFFFFF\n"
          "symbol - lights\nfill 896 0\n"
          "symbol - floor_selector\nhalf 3 0\nsymbol - crate_selector\nhalf 3 0\n";
  text += SurfaceData("floor_", floor, {-4, -4, 0}, kCompartmentScale);
  text += SurfaceData("crate_", crate, {-0.5f, -0.5f, 0}, kCompartmentScale);
  return text;
}

constexpr char kRoom[] = R"(
model room.msrc
primer 0 2 0
leaf 0 0 0.5 4 4 1
  geometry 0 0 1
  geometry 0 1 0
)";

// A soldier-sized figure (legs, body, head) with its feet at the model's origin. In the
// bind pose every skinning matrix is the identity, so the figure is drawn by the mesh
// method (fixed grey irradiance) as the skinned methods would draw it.
std::string CharacterModel() {
  std::vector<Quad> quads;
  const struct {
    Vec3 low, high;
    const char *top, *side;
  } boxes[] = {{{-0.25f, -0.1f, 0}, {-0.05f, 0.1f, 0.8f}, "30384CFF", "242A3AFF"},
               {{0.05f, -0.1f, 0}, {0.25f, 0.1f, 0.8f}, "30384CFF", "242A3AFF"},
               {{-0.3f, -0.15f, 0.8f}, {0.3f, 0.15f, 1.5f}, "4C5A34FF", "3A4628FF"},
               {{-0.12f, -0.12f, 1.5f}, {0.12f, 0.12f, 1.8f}, "A08060FF", "806448FF"}};
  for (const auto& box : boxes)
    for (const Quad& quad : BoxFaces(box.low, box.high, box.top, box.side)) quads.push_back(quad);
  const std::string count = std::to_string(quads.size() * 6);
  std::string text = std::string("section .data\nextern - Qor3_Msh_Texture1\nextern - ZQGL::ViewPort::gpModelViewMatrix\n") +
                     "extern - ZQGL::ViewPort::gpModelMatrix\nextern ZQGL::GeoPrimState " + kState + "\n" +
                     "model soldier sphere=0,0,0.9,1.2 prims=primitives textures=textures\n"
                     "align 4\nsymbol - primitives\nprimtable body\n"
                     "primitive body Qor3_Msh_Texture1 - 1:body_parameters 1:ZQGL::ViewPort::gpModelViewMatrix "
                     "1:ZQGL::ViewPort::gpModelMatrix 1:irradiance 1:colourScale " +
                     count + ":body_coordinates " + count + ":body_colours " + count + ":body_uvs " + count +
                     ":body_normals 1:" + kState +
                     " 1:tex 1:body_offset 1:renderFlags 1:fixedAlpha 0:- 1:fogParams 1:computationIndex 1:texMatrix\n";
  text += TextureTable(Checker("chk3", 0xD0, 0xFF));
  text += "align 4\nsymbol - renderFlags\nfloat 0 1 0 0\nsymbol - fixedAlpha\nword 0 0 0 0\n"
          "symbol - fogParams\nfloat 0 0 0 0\nsymbol - computationIndex\nhalf 4 0\n"
          "symbol - texMatrix\nfloat 1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1\n"
          "symbol - irradiance\nfloat 0.9 0.9 0.9 0\nfill 144 0\nsymbol - colourScale\nfloat 1 1 1 1\n";
  text += SurfaceData("body_", quads, {-0.3f, -0.15f, 0}, kMeshScale);
  return text;
}

// The figure's skeleton: its bind pose places the hips where the legs join the body.
constexpr char kSoldierSkeleton[] =
    "joint character_root -1 0 0 0\njoint JO_pelvis 0 0 0 0.85\njoint JO_hip_R 1 -0.15 0 0.8\n"
    "joint JO_hip_L 1 0.15 0 0.8\njoint JO_spine 1 0 0 1.2\njoint JO_head 4 0 0 1.65\n";

// A placement at `eye` whose front looks at `target` with its right level (frame: x
// right, y ahead, z up).
CMatrix Aimed(const CVector3& eye, const CVector3& target) {
  CVector3 front = target - eye;
  front = front * (1.0f / front.Length());
  CVector3 right{front.y, -front.x, 0.0f};
  right = right * (1.0f / right.Length());
  const CVector3 up{right.y * front.z - right.z * front.y, right.z * front.x - right.x * front.z,
                    right.x * front.y - right.y * front.x};
  CMatrix placed{true};
  placed.SetRight(right);
  placed.SetFront(front);
  placed.SetUp(up);
  placed.SetPos(eye);
  return placed;
}

// A shape file in console memory: the projector's texture asset.
class BlobAsset {
 public:
  BlobAsset() {
    const std::vector<uint8_t> file = kestrel::tools::WriteShapeFile({Blob()});
    size_ = uint32_t(file.size());
    data_ = static_cast<uint8_t*>(VOP_alloc("blob asset", int32_t(size_), 0));
    std::copy(file.begin(), file.end(), data_);
  }
  ~BlobAsset() { VOP_free(data_); }
  ZQGL::TAR* NewTexture() const { return NewTextureFromAsset(data_, size_, "blob"); }

 private:
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};

class ProjectorFrameTest : public testing::Test {
 protected:
  void SetUp() override {
    current.Start();
    CProjector::InitClass();
    CProjector::FixupData();
    CCompartment::InitClass(nullptr);
    RenderNodeFactory::Init(RenderNodeFactory::Counts{0, 1, 0, 1});
    const std::vector<uint8_t> bytes = cpttest::Image(kRoom, {{"room.msrc", RoomModel()}});
    room = std::make_unique<CCompartment>();
    room->Init(0, 0, 1);
    ASSERT_TRUE(room->InitVisual(images.Place(bytes), uint32_t(bytes.size()), nullptr, "room.cpt"));
    room->SetFadeParameters(40.0f, 60.0f);
    camera.SetNearPlane(0.1f);
    camera.SetFarPlane(100.0f);
    camera.CalculateAndSetPerspective(0.6108652f);
    context = current.Screen().NewDrawContext(camera, viewport);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    if (context != nullptr) {
      context->SetVisibleProjectors(nullptr);
      current.Screen().DeleteDrawContext(context);
    }
    CDestructorQueue::Reset();
    room.reset();
    RenderNodeFactory::Shutdown();
    CScene::g_scene.Shutdown();
    CCompartment::Shutdown();
    CShadowManager::Clear();
    CProjector::Shutdown();
    ORVO::ZQGLLoader::Shutdown();
    ZQGL::DynamicLoader::gSymbolPool.FreeMemory();
    ZQGL::DynamicLoader::gConsPool.FreeMemory();
    ZQGL::DynamicLoader::gRuntimeAllocConsPool.FreeMemory();
    current.Stop();
  }

  // The camera at `eye` looking at `target`.
  void Look(const CVector3& eye, const CVector3& target) {
    const CMatrix placed = Aimed(eye, target);
    camera.SetBasis(placed.GetRight(), placed.GetFront(), placed.GetUp());
    camera.SetPosition(eye);
  }

  // One frame as the scene draws the world: the room's models into their bins, then
  // the projector passes of the visible projectors, then the bins in order.
  void DrawFrame(CProjector** visible, const std::function<void(CDrawContext&)>& more = {}) {
    camera.PostUpdate(0.0f);
    context->BeginDraw(true);
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->SetVisibleProjectors(visible);
    CShadowManager::Clear();
    if (more) more(*context);
    room->GetRenderNode()->Draw(*context);
    room->DrawProjectors(*context);
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->EndDraw();
  }

  testsupport::CurrentScreen current;
  cpttest::PlacedImages images;
  std::unique_ptr<CCompartment> room;
  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CDrawContext* context = nullptr;
  BlobAsset blob;
};

TEST_F(ProjectorFrameTest, AProjectorLaysItsTextureOverTheFloorAndTheCrate) {
  CProjectorSystemDef definition;
  definition.texture = blob.NewTexture();
  ASSERT_NE(definition.texture, nullptr);
  // In console memory: the pass's draw command holds its address.
  std::unique_ptr<CProjector> projector(new CProjector(definition));
  projector->SetVolume(2.4f, 2.4f, 1.0f, 10.0f);
  projector->UpdateProjection();
  // Above the crate and to its south-west, aimed down past it.
  projector->SetTMLocalToWorld(Aimed({-1.0f, -1.5f, 4.0f}, {0.3f, 0.5f, 0.0f}));
  projector->SetEnabled(true);
  CProjector* visible[CDrawContext::kVisibleListSize] = {projector.get()};
  Look({0.0f, -7.0f, 5.5f}, {0.0f, 0.0f, 0.3f});
  DrawFrame(visible);
  auto* node = room->GetRenderNode()->AsWorldRenderNode();
  EXPECT_EQ(node->GetProjectorPassCount(), 1);
  EXPECT_EQ(context->GetBin(12).count, 1);
  current.ExpectPicture(current.ShownFrame(), KESTREL_SOURCE_DIR "/tests/render/images/projector.png");
  delete definition.texture;
}

// A character standing on the floor in its skeleton's bind pose.
class Soldier : public ISkinnedRenderNodeHost {
 public:
  Soldier() {
    kestrel::tools::SkeletonSource source;
    std::string error;
    EXPECT_TRUE(kestrel::tools::ParseSkeletonSource(kSoldierSkeleton, source, error)) << error;
    const std::vector<uint8_t> image = kestrel::tools::WriteSkeletonImage(source);
    image_ = static_cast<uint8_t*>(VOP_alloc("soldier skeleton", int32_t(image.size()), 0));
    std::copy(image.begin(), image.end(), image_);
    skeleton.Bind(ORVO::Character::SkeletonData::Load(image_, uint32_t(image.size()), "soldier skeleton"));
    world.SetPos(CVector3{1.4f, 0.6f, 0.0f});
  }
  ~Soldier() override {
    ORVO::Character::SkeletonData::Reset();
    VOP_free(image_);
  }
  CVector3 GetWorldPosition() const override { return world.GetPos(); }
  CMatrix GetHostWorldMatrix() const override { return world; }
  float FadeValue() const override { return 1.0f; }
  bool IsPlayerWeaponOrArms() const override { return false; }
  SceneNode* AsAnimObject() override { return nullptr; }
  void PrepareSkinning() override { skeleton.PrepForSkinning(); }
  const CMatrix* GetSkeletonMatrix(int joint) override { return skeleton.GetMatrix(joint); }
  int FindSkeletonJoint(uint32_t name) override { return skeleton.FindJoint(name); }

  CMatrix world{true};
  ORVO::Character::Skeleton skeleton;

 private:
  uint8_t* image_ = nullptr;
};

// The level's "npcshadow" projector definition, as its record gives it, drawing the
// blob.
void ShadowDefinition(const BlobAsset& blob) {
  namespace RM = Vantor::ResourceManager;
  const RM::Id type("ProjectorType");
  RM::Handler* handler = RM::g_Handlers.Find(type)->handler;
  handler->Notify(type, RM::NotifyParams{1, -1});
  handler->BeginResource(type, 0);
  alignas(4) uint8_t field[16];
  kestrel::StoreBE32(field, 0xE9915EB8);  // identifier
  kestrel::StoreBE32(field + 4, 0);
  kestrel::StoreBE32(field + 8, 4);
  kestrel::StoreBE32(field + 12, CCharacterShadow::ShadowDefinitionId());
  handler->ProcessField(type, 0, RM::Field(reinterpret_cast<const RM::Field::Data*>(field)));
  handler->EndResource(type, 0);
  CProjector::GetDefinition(0)->texture = blob.NewTexture();  // the definition owns it
}

TEST_F(ProjectorFrameTest, ACharactersShadowLiesUnderHimOnTheFloor) {
  CCharacterShadow::SetLevelShadowAlpha(0.6f);
  ShadowDefinition(blob);
  Soldier soldier;
  ASSERT_EQ(soldier.skeleton.GetNumJoints(), 6);
  const std::vector<uint8_t> model = meshtest::ModelFile(CharacterModel());
  kestrel::tools::StaticMeshSource source;
  source.models[0] = model;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(kestrel::tools::WriteStaticMeshImage(source, bytes, error)) << error;
  auto* image = static_cast<StaticMesh*>(VOP_alloc("soldier mesh", int32_t(bytes.size()), 0));
  std::memcpy(image, bytes.data(), bytes.size());
  auto mesh = std::make_unique<CStaticMesh>(image, uint32_t(bytes.size()), "soldier mesh");
  ASSERT_NE(mesh->GetModel(0), nullptr);

  IRenderNode* allocated = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kSkinnedRenderNode);
  CSkinnedRenderNode* node = allocated != nullptr ? allocated->AsSkinnedRenderNode() : nullptr;
  ASSERT_NE(node, nullptr);
  node->Init(&soldier, CSkinnedRenderNode::SHADOW_CHARACTER);
  node->BindMeshLOD(ORVO::Anim::Pose::Mesh::Create(mesh->GetModel(0)), CSkinnedRenderNode::SKIN_LOD_0);
  CCharacterShadow& shadow = node->GetCharacterShadow();
  ASSERT_NE(shadow.GetProjector(), nullptr);
  EXPECT_EQ(shadow.GetLeftHipJoint(), 3);
  // The scene draws the shadow with its render nodes.
  EXPECT_TRUE(CScene::g_scene.IsNodeInScene(shadow));

  Look({1.4f, -7.0f, 2.8f}, {1.4f, 1.0f, 2.6f});
  CProjector* visible[CDrawContext::kVisibleListSize] = {shadow.GetProjector()};
  DrawFrame(visible, [&](CDrawContext& c) {
    node->Draw(c);
    shadow.Draw(c);
  });
  EXPECT_TRUE(shadow.GetProjector()->IsEnabled());
  EXPECT_NEAR(shadow.GetAlpha(), 0.6f, 1e-6);
  EXPECT_EQ(room->GetRenderNode()->AsWorldRenderNode()->GetProjectorPassCount(), 1);
  current.ExpectPicture(current.ShownFrame(), KESTREL_SOURCE_DIR "/tests/render/images/character_shadow.png");

  RenderNodeFactory::DeallocateRenderNode(node);
  mesh.reset();
  CStaticMesh::ReleaseImage(image);
  VOP_free(image);
  CStaticMesh::UnloadRelocationFile();
}

}  // namespace
