// Soldiers per frame: 32 soldiers with skeletons, hit boxes and proxies running their
// update (world registration, animation, proxy, fader, weapons, burst) and post-update
// (joints followed by the carried objects), and one bullet tested against a posed
// body for each of them.
//
// BM_SoldiersDraw draws the same 32 soldiers a frame through their skinned body nodes
// into a draw context's bins under a perspective camera (view tests, the commands, the
// skinning palette, lighting set-up and the skinned character method over a figure of
// six boxes, 216 vertices in five skinning slots), with no GPU behind the command
// processor: the CPU time of the draw, apart from the update's.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/GlobalAI.h"
#include "bench/support/SoldierBench.h"
#include "world/CharacterCollisionData.h"
#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"
#include "core/VOP.h"
#include "gfxlib/Device.h"
#include "platform/vi/VI.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CScreenZQGL.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/CViewport.h"
#include "render/RenderNodeFactory.h"
#include "tools/writers/BoxModelWriter.h"
#include "tools/writers/CharacterCollisionWriter.h"
#include "tools/writers/ShapeWriter.h"
#include "tools/writers/StaticMeshWriter.h"
#include "objects/CProjectileBullet.h"
#include "objects/CSoldierObject.h"
#include "scene/CCollision.h"
#include "tools/writers/SkeletonWriter.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace {

constexpr int kSoldiers = 32;

// The body: a box on each of six joints, textured with a 4x4 checker.
const char* const kFigureBoxes =
    "box JO_head 0.24 0.24 0.26\n"
    "box JO_thoracic 0.5 0.28 0.5\n"
    "box JO_pelvis 0.42 0.26 0.2\n"
    "box JO_knee_L 0.16 0.18 0.9\n"
    "box JO_knee_R 0.16 0.18 0.9\n"
    "box JO_head 0.3 0.3 0.08 0 0 0.14\n";
const char* const kShapes =
    "shape unif 22 4 4 tiled\n"
    "pixels FF60FF60FF60FF60FFB4FFB4FFB4FFB4\n"
    "pixels 70407040704070407040704070407040\n";

class BenchBullet : public CProjectileBullet {
 public:
  float GetDamage() const override { return 0.0f; }
};

struct Level {
  Level() {
    VOP_startmemory();
    CreateHavokWorld();
    Physics::Character::CollisionDefinition::InitClass();
    body.Load();
    RenderNodeFactory::Init(RenderNodeFactory::Counts{0, kSoldiers, 0, 0});
    AI::GlobalAI::InstallSoldierAgents();
    for (int i = 0; i < kSoldiers; ++i) {
      soldiers.push_back(std::make_unique<CSoldierObject>());
      CSoldierObject& soldier = *soldiers.back();
      soldier.GetSkeleton()->Bind(body.skeleton);
      soldier.GetSoldierAgent().SetTeam(CSoldierObject::kAxis);
      soldier.Init();
      soldier.InitAI(0, 0);
      soldier.BindLocationCollision(body.collision);
      soldier.SetPosition(CVector3(static_cast<float>(i % 8) * 3.0f, static_cast<float>(i / 8) * 3.0f, 0.0f));
    }
  }
  ~Level() {
    soldiers.clear();
    RenderNodeFactory::Shutdown();
    Physics::Character::CollisionDefinition::ShutdownClass();
    ReleaseHavokWorld();
    body.Free();
  }
  benchsupport::SoldierBody body;
  std::vector<std::unique_ptr<CSoldierObject>> soldiers;
};

void BM_SoldiersUpdate(benchmark::State& state) {
  Level level;
  for (auto _ : state) {
    for (auto& soldier : level.soldiers) soldier->BeginUpdate(1.0f);
    for (auto& soldier : level.soldiers) soldier->PostUpdate(1.0f);
  }
  state.SetItemsProcessed(state.iterations() * kSoldiers);
}
BENCHMARK(BM_SoldiersUpdate);

void BM_SoldiersHeadShot(benchmark::State& state) {
  Level level;
  BenchBullet bullet;
  CCollision collision;
  for (auto _ : state) {
    for (auto& soldier : level.soldiers) {
      const CVector3 at = soldier->GetPosition();
      bullet.ResetPosition(at + CVector3(0.0f, 3.0f, 1.7f));
      bullet.SetPosition(at + CVector3(0.0f, 2.0f, 1.7f));
      collision.m_first = soldier.get();
      soldier->HandleBulletCollision(bullet, collision);
    }
  }
  state.SetItemsProcessed(state.iterations() * kSoldiers);
}
BENCHMARK(BM_SoldiersHeadShot);

// The soldiers of a level with their skinned bodies, a screen and a camera that sees
// them all.
struct DrawnLevel {
  DrawnLevel() {
    VIInit();
    CScreen::m_VblanksToWait = 1;
    screen.SetCurrent();
    device.Init();
    ORVO::Character::Skeleton::Startup();
    kestrel::tools::SkeletonSource skeleton;
    std::vector<kestrel::tools::CharacterCollisionBox> boxes;
    std::vector<kestrel::tools::ShapeEntry> shapes;
    kestrel::tools::SkinnedFigureSource figure;
    kestrel::tools::StaticMeshSource mesh;
    std::vector<uint8_t> image;
    std::string error;
    if (!kestrel::tools::ParseSkeletonSource(benchsupport::kSoldierJoints, skeleton, error) ||
        !kestrel::tools::ParseCharacterCollisionSource(kFigureBoxes, boxes, error) ||
        !kestrel::tools::ParseShapeSource(kShapes, shapes, error) ||
        !kestrel::tools::FigureOfHitBoxes(skeleton, boxes, figure, error) ||
        (figure.texture = "unif", !kestrel::tools::WriteSkinnedFigureModel(figure, shapes, mesh.models[0], error)) ||
        !kestrel::tools::WriteStaticMeshImage(mesh, image, error)) {
      std::fprintf(stderr, "bench soldier body: %s\n", error.c_str());
    }
    meshImage = static_cast<StaticMesh*>(VOP_alloc("bench soldier mesh", static_cast<uint32_t>(image.size()), 0));
    std::memcpy(meshImage, image.data(), image.size());
    body = std::make_unique<CStaticMesh>(meshImage, static_cast<uint32_t>(image.size()), "soldier");
    for (auto& soldier : level.soldiers) {
      soldier->BindMeshLOD(body.get(), 0);
      soldier->InitLOD();
    }
    camera.SetNearPlane(0.1f);
    camera.SetFarPlane(100.0f);
    camera.CalculateAndSetPerspective(0.6108652f);
    // 20 units behind the first row, at chest height, looking along +y over all rows.
    camera.SetBasis(CVector3{1, 0, 0}, CVector3{0, 1, 0}, CVector3{0, 0, 1});
    camera.SetPosition(CVector3{10.5f, -20.0f, 1.0f});
    context = screen.NewDrawContext(camera, viewport);
  }

  // One view's draw of every soldier's body; the number of draw commands queued.
  int Frame() {
    camera.PostUpdate(0.0f);
    context->BeginDraw(true);
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    for (auto& soldier : level.soldiers) soldier->GetBodyRenderNode()->Draw(*context);
    int queued = 0;
    for (int bin = 0; bin < CDrawContext::kRenderBinCount; ++bin) queued += context->GetBin(bin).count;
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    context->EndDraw();
    screen.Flip();
    screen.Wait();
    return queued;
  }

  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  ZQGL::Device device;
  Level level;
  StaticMesh* meshImage = nullptr;
  std::unique_ptr<CStaticMesh> body;
  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CDrawContext* context = nullptr;
};

DrawnLevel& TheDrawnLevel() {
  static DrawnLevel* level = new DrawnLevel;  // lives for the program: the screen is never shut down here
  return *level;
}

void BM_SoldiersDraw(benchmark::State& state) {
  DrawnLevel& drawn = TheDrawnLevel();
  int queued = 0;
  for (auto _ : state) queued = drawn.Frame();
  state.counters["bodies_drawn"] = queued;  // every soldier in view: 32
  state.SetItemsProcessed(state.iterations() * kSoldiers);
}
BENCHMARK(BM_SoldiersDraw);

}  // namespace
