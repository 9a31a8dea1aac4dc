// Projectile bullets and the bullet factory: definitions from the level stream,
// the start of a flight, life, attenuation with distance and the pools' limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/VOP.h"
#include "objects/CBulletFactory.h"
#include "objects/CProjectileBullet.h"
#include "render/CCamera.h"
#include "scene/CCollision.h"
#include "render/CScreenZQGL.h"
#include "render/CViewport.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tools/writers/ShapeWriter.h"

namespace {

using kestrel::test::ReadLevelStream;
using kestrel::test::WeaponLevel;
using kestrel::tools::LevelStreamId;

// Fires from the origin and narrows the result to a projectile. Null means either that
// CreateBullet gave no bullet or that the bullet is not a projectile, so callers check it before
// use. The direction need not have unit length, as the speed is passed separately.
CProjectileBullet* Fire(uint32_t type, const CVector3& direction, float speed = 3.0f) {
  CBullet* bullet = CBulletFactory::CreateBullet(type, 0, true, CVector3(0, 0, 0), direction, speed, 255, 0.0f,
                                                 nullptr, 0xFFFFFFFFu);
  return bullet != nullptr ? bullet->AsProjectile() : nullptr;
}

// The type line announces two records but three follow. The two Rifle records take both places, so
// Beyond finds none and its id stays unknown. Lookup by id returns the earlier Rifle, the opposite
// of a table where later records replace earlier ones.
TEST_F(WeaponLevel, ProjectileRecordsFillDefinitionsInStreamOrder) {
  ReadLevelStream(R"(
type ProjectileBulletType 2
resource Rifle ProjectileBulletType
field @0xC49152DE 1 f:3
field @0x79A76743 1 f:0.01
field @0xA2DF4EBB 1 crc:NoSuchShape
resource Rifle ProjectileBulletType
field @0x1664515A 1 f:50
resource Beyond ProjectileBulletType
)");
  EXPECT_EQ(CBulletFactory::GetNumProjectileDefs(), 2);
  ProjectileBulletProperties* rifle = CBulletFactory::FindBullet(LevelStreamId("Rifle"));
  ASSERT_NE(rifle, nullptr);
  // The stream gives the life as 3 and the definition holds it in frames: 3 * 59.94 = 179.82.
  EXPECT_FLOAT_EQ(rifle->life, 179.82f);
  EXPECT_FLOAT_EQ(rifle->attenuation, 0.01f);
  EXPECT_EQ(rifle->tracerTexture, nullptr);  // no such shape: the level's texture is drawn
  // The first record carries no 100, so this is the value a definition has when its record leaves
  // the field out.
  EXPECT_FLOAT_EQ(rifle->damage, 100.0f);  // the first of two records with the id
  EXPECT_EQ(CBulletFactory::FindBullet(LevelStreamId("Beyond")), nullptr);
  EXPECT_EQ(CBulletFactory::FindBullet(0x1234), nullptr);
}

TEST_F(WeaponLevel, TheLevelsTracerShapeBecomesTheTracerTextureUntilTheLevelEnds) {
  kestrel::tools::ShapeEntry shape;
  shape.name = "trc1";
  shape.type = 17;  // I8
  shape.width = shape.height = 8;
  shape.tiled = true;
  // One byte per pixel in this format, so 8 * 8 pixels need 64 bytes.
  shape.pixels.assign(64, 0xFF);
  const std::vector<uint8_t> file = kestrel::tools::WriteShapeFile({shape});
  const auto size = static_cast<uint32_t>(file.size());
  auto* asset = static_cast<uint8_t*>(VOP_alloc("tracer shape", static_cast<int32_t>(size), 0));
  ASSERT_NE(asset, nullptr);
  std::copy(file.begin(), file.end(), asset);
  // Every Init in this test follows a Shutdown, so each one acts as the start of a new level.
  CBulletFactory::Shutdown();
  CBulletFactory::Init(asset, size);
  ZQGL::TAR* texture = CProjectileBullet::GetTracerTexture();
  EXPECT_NE(texture, nullptr);
  // A level without a shape, or with an unsound one, leaves the texture as it is.
  CBulletFactory::Shutdown();
  CBulletFactory::Init();
  EXPECT_EQ(CProjectileBullet::GetTracerTexture(), texture);
  // The asset is overwritten and only 8 bytes of it are announced, so Init finds no shape it can
  // use. The check compares the texture pointer, which has to survive both the Shutdown and the
  // failed read.
  std::fill(asset, asset + size, uint8_t{0xEE});
  CBulletFactory::Shutdown();
  CBulletFactory::Init(asset, 8);
  EXPECT_EQ(CProjectileBullet::GetTracerTexture(), texture);
  // Shutdown alone left the texture in place above; this call is what clears it. The asset's
  // memory is given back only afterwards.
  CProjectileBullet::DeInitTracerTexture();
  EXPECT_EQ(CProjectileBullet::GetTracerTexture(), nullptr);
  VOP_free(asset);
}

// At a step of 1 the life of 179.82 frames has 0.82 left after 179 updates and runs out during the
// 180th. The loop watches the pool's used count and not the bullet, because the pointer is no
// longer valid once the queue has destroyed it. The limit of 400 ends the loop if the bullet never
// goes.
TEST_F(WeaponLevel, ABulletLivesItsLifeInFramesAndGoesOnThe180thUpdate) {
  AddProjectileDefinition(1)->life = 3.0f * 59.94f;
  CProjectileBullet* bullet = Fire(1, CVector3(1, 0, 0));
  ASSERT_NE(bullet, nullptr);
  int updates = 0;
  while (CBulletFactory::GetProjectilePool().GetUsed() > 0 && updates < 400) {
    CScene::g_scene.Update(1.0f);
    CDestructorQueue::Execute();
    ++updates;
  }
  // Marked on the 180th post-update (179.82 frames), destroyed by the queue after it.
  EXPECT_EQ(updates, 180);
}

TEST_F(WeaponLevel, AttenuationGrowsPerBegunUnitBeyondTheMinimum) {
  ProjectileBulletProperties* definition = AddProjectileDefinition(1);
  definition->attenuation = 0.01f;
  definition->minAttenuationDistance = 10.0f;
  definition->damage = 100.0f;
  CProjectileBullet* bullet = Fire(1, CVector3(1, 0, 0));
  ASSERT_NE(bullet, nullptr);
  SceneNode target;
  // The bullet is never updated, so it stays at the origin and the target's x is the distance. A
  // full step costs 100 * 0.01 = 1 point. At 10.5 one unit has begun, and the half unit adds 0.5 *
  // 0.01, giving 1.005. At 12.0 two units are complete and the third begins, giving 3. At exactly
  // 10 nothing is lost yet.
  for (auto [distance, loss] : {std::pair{10.0f, 0.0f}, {10.5f, 1.005f}, {12.0f, 3.0f}, {5.0f, 0.0f}}) {
    target.SetPosition(CVector3(distance, 0, 0));
    EXPECT_NEAR(bullet->CalculateAttenuation(&target), loss, 1e-5f) << distance;
  }
  // The definition is changed while the bullet is in flight and the answer follows, so the bullet
  // reads its definition at each call and keeps no copy of the rate. The definition must therefore
  // outlive the bullet.
  definition->attenuation = 0.0f;
  target.SetPosition(CVector3(50, 0, 0));
  EXPECT_EQ(bullet->CalculateAttenuation(&target), 0.0f);
}

TEST_F(WeaponLevel, TheBasisFollowsTheDirection) {
  AddProjectileDefinition(1);
  struct Case {
    CVector3 direction, right, up;
  };
  // In each case up is right x front. For the level direction, right is front x (0, 0, 1), which
  // vanishes for the two vertical ones; there right is +X. The direction of length 2 shows that
  // length does not leak into the speed: the velocity is still 3 units long.
  for (const Case& c : {Case{{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, Case{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
                        Case{{2, 0, 0}, {0, -1, 0}, {0, 0, 1}}}) {
    CProjectileBullet* bullet = Fire(1, c.direction);
    ASSERT_NE(bullet, nullptr);
    const CMatrix& m = bullet->GetTMLocalToWorld();
    CVector3 front = c.direction;
    front.SetLength(1.0f);
    EXPECT_EQ(m.GetFront(), front);
    EXPECT_EQ(m.GetRight(), c.right);
    EXPECT_EQ(m.GetUp(), c.up);
    EXPECT_EQ(bullet->GetVelocity(), front * 3.0f);
  }
}

TEST_F(WeaponLevel, AFullProjectilePoolStillLetsThrownBulletsThrough) {
  AddProjectileDefinition(1);
  AddThrownDefinition(2);
  for (int i = 0; i < CBulletFactory::kProjectilePoolSize; ++i) {
    // Keep every slot live: fill the pool directly, as the threshold would recycle.
    CProjectileBullet* bullet = nullptr;
    ASSERT_NE(AllocGameObject(CBulletFactory::GetProjectilePool(), bullet), nullptr);
  }
  // The pool is full, so the request fails with null and no live bullet is replaced.
  EXPECT_EQ(Fire(1, CVector3(1, 0, 0)), nullptr);
  CBullet* thrown = CBulletFactory::CreateBullet(2, 0, false, CVector3(0, 0, 0), CVector3(1, 0, 0), 0.0f, 255, 0.0f,
                                                 nullptr, 0xFFFFFFFFu);
  ASSERT_NE(thrown, nullptr);
  EXPECT_NE(thrown->AsThrown(), nullptr);
  // Unknown types give their slot back at once; null is ignored.
  EXPECT_EQ(CBulletFactory::CreateBullet(99, 0, false, CVector3(0, 0, 0), CVector3(1, 0, 0), 0.0f, 255, 0.0f, nullptr,
                                         0),
            nullptr);
  // Only the bullet made above is counted, so the refused type 99 holds no slot.
  EXPECT_EQ(CBulletFactory::GetThrownPool().GetUsed(), 1);
  CBulletFactory::DestroyBullet(nullptr);
  // The bullet leaves the scene before its slot is given back, so that the scene does not keep a
  // node whose memory can be reused.
  CScene::g_scene.Remove(*thrown);
  CBulletFactory::DestroyBullet(thrown);
  EXPECT_EQ(CBulletFactory::GetThrownPool().GetUsed(), 0);
}

TEST_F(WeaponLevel, AStoppedBulletRestsOneFrameAtItsHitPoint) {
  AddProjectileDefinition(1);
  CProjectileBullet* bullet = Fire(1, CVector3(1, 0, 0));
  ASSERT_NE(bullet, nullptr);
  SceneNode wall;
  CCollision record;
  record.m_first = &wall;
  record.m_second = bullet;
  record.m_time = 1.0f;
  // No sweep runs in this test, so the hit point is set by hand before the collision is reported.
  // OnCollision only marks the bullet as stopped; PostUpdate then moves it to this point and
  // raises m_inCollision.
  bullet->m_lastHitPoint = CVector3(4, 0, 0);
  bullet->OnCollision(record);
  EXPECT_TRUE(bullet->m_stopped);
  EXPECT_FALSE(bullet->m_inCollision);
  bullet->PostUpdate(1.0f);
  EXPECT_TRUE(bullet->m_inCollision);
  EXPECT_EQ(bullet->GetPosition(), CVector3(4, 0, 0));
  bullet->OnCollision(record);  // a stopped bullet is not handed on again
  EXPECT_TRUE(bullet->m_inCollision);
}

}  // namespace

namespace {

// A view over a camera at the origin looking along +Y; its sphere test answers as told.
class TracerView : public CDrawContext {
 public:
  using CDrawContext::CDrawContext;
  void BeginDraw(bool) override {}
  void EndDraw() override {}
  void ClearZBuffer() override {}
  void ClearAlphaBuffer(int) override {}
  bool IsSphereInView(const CVector3&, float) override { return inView; }
  bool inView = true;
};

// The view is built over the fixture's own camera, viewport and screen, so it is deleted in
// TearDown while they still exist.
class Tracers : public WeaponLevel {
 protected:
  void SetUp() override {
    WeaponLevel::SetUp();
    view = new TracerView(camera, viewport, screen);
    ASSERT_NE(view, nullptr);
    definition = AddProjectileDefinition(1);
  }
  void TearDown() override {
    delete view;
    WeaponLevel::TearDown();
  }
  // A soldier-less, shooter-less bullet with its tracer on, after `frames` updates.
  CProjectileBullet* Flying(const CVector3& direction, float frames) {
    CProjectileBullet* bullet = Fire(1, direction, 9.0f);
    if (bullet == nullptr) return nullptr;
    bullet->SetTracerEnabled(true);
    // Replays the update order by hand, without the scene: begin, move, post-update. Speed 9 times
    // a third moves the bullet 3 units per pass, so 8 passes put it 24 units from the origin.
    for (int i = 0; i < static_cast<int>(frames); ++i) {
      bullet->BeginUpdate(1.0f);
      bullet->SetPosition(bullet->GetPosition() + bullet->GetVelocity() * (1.0f / 3.0f));
      bullet->PostUpdate(1.0f);
    }
    return bullet;
  }
  // Nothing empties the bin between draws, so the count only grows; an unchanged count means that
  // the last Draw queued nothing.
  int Queued() const { return view->GetBin(CProjectileBullet::kTracerBin).count; }

  CCamera camera;
  CViewport viewport;
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  TracerView* view = nullptr;
  ProjectileBulletProperties* definition = nullptr;
};

TEST_F(Tracers, ATracerIsQueuedOnlyOnceItsDelayIsOverAndWhileInView) {
  definition->tracerDelay = 3.0f;
  CProjectileBullet* bullet = Flying(CVector3(1, 0, 0), 2);
  ASSERT_NE(bullet, nullptr);
  bullet->Draw(*view);
  EXPECT_EQ(Queued(), 0);  // the frame it was fired on and the next two, at dt 1
  // The third BeginUpdate brings the age up to the delay of 3, and the next Draw queues the
  // tracer.
  bullet->BeginUpdate(1.0f);
  bullet->Draw(*view);
  EXPECT_EQ(Queued(), 1);
  view->inView = false;
  bullet->Draw(*view);
  EXPECT_EQ(Queued(), 1);
  view->inView = true;
  bullet->SetTracerEnabled(false);
  bullet->Draw(*view);
  EXPECT_EQ(Queued(), 1);
}

TEST_F(Tracers, AStreakAcrossTheViewAndASquareStraightAtIt) {
  camera.SetPosition(CVector3(0, -10, 0));
  // Across the view: a streak of length 2 (speed 3 a frame) behind the head.
  CProjectileBullet* across = Flying(CVector3(1, 0, 0), 8);
  ASSERT_NE(across, nullptr);
  CProjectileBullet::TracerQuad quad;
  // BuildTracer takes the camera directly, so neither the view's sphere test nor the bin plays a
  // part here. Corners 0 and 1 span the streak's width, corners 1 and 2 its length.
  ASSERT_TRUE(across->BuildTracer(camera, quad));
  EXPECT_NEAR(quad.corners[0].Distance(quad.corners[1]), 0.1f, 1e-5f);
  EXPECT_NEAR(quad.corners[1].Distance(quad.corners[2]), 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(quad.uv[0][0], 0.333f);
  // Flying at the camera: a small square on the tail.
  CProjectileBullet* toward = Flying(CVector3(0, -1, 0), 8);
  ASSERT_NE(toward, nullptr);
  ASSERT_TRUE(toward->BuildTracer(camera, quad));
  EXPECT_NEAR(quad.corners[0].Distance(quad.corners[1]), 0.018f, 1e-5f);
  EXPECT_FLOAT_EQ(quad.uv[1][0], 0.332f);
  // A shooter-less bullet shows nothing while younger than twice the lead.
  CProjectileBullet* young = Flying(CVector3(1, 0, 0), 3);
  ASSERT_NE(young, nullptr);
  EXPECT_FALSE(young->BuildTracer(camera, quad));
}

}  // namespace
