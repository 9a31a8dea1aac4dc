// Projectors: their record handler, easing, the published projection state; and the
// character shadows that place and fade them.

#include "render/CProjector.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/Skeleton.h"
#include "anim/data/SkeletonData.h"
#include "core/ResourceManager.h"
#include "render/CFog.h"
#include "core/VOP.h"
#include "gfxlib/TAR.h"
#include "platform/arena/ByteSwap.h"
#include "render/CCharacterShadow.h"
#include "render/PublishedMatrix.h"
#include "scene/CDestructorQueue.h"
#include "render/CLight.h"
#include "scene/CScene.h"
#include "render/ISkinnedRenderNodeHost.h"
#include "tests/render/DrawContextFixture.h"
#include "tools/writers/SkeletonWriter.h"

namespace {

namespace RM = Vantor::ResourceManager;

struct Word {
  uint32_t id;
  uint32_t value;
};

uint32_t F(float value) {
  uint32_t word;
  std::memcpy(&word, &value, 4);
  return word;
}

// Runs one "ProjectorType" record through the registered handler.
void Record(std::initializer_list<Word> fields) {
  const RM::Id type("ProjectorType");
  RM::Handler* handler = RM::g_Handlers.Find(type)->handler;
  handler->BeginResource(type, 0);
  for (const Word& w : fields) {
    alignas(4) uint8_t bytes[16];
    kestrel::StoreBE32(bytes, w.id);
    kestrel::StoreBE32(bytes + 4, 0);
    kestrel::StoreBE32(bytes + 8, 4);
    kestrel::StoreBE32(bytes + 12, w.value);
    handler->ProcessField(type, 0, RM::Field(reinterpret_cast<const RM::Field::Data*>(bytes)));
  }
  handler->EndResource(type, 0);
}

void Announce(int count) {
  const RM::Id type("ProjectorType");
  RM::g_Handlers.Find(type)->handler->Notify(type, RM::NotifyParams{count, -1});
}

class ProjectorTest : public drawtest::DrawContextTest {
 protected:
  void SetUp() override {
    drawtest::DrawContextTest::SetUp();
    CProjector::InitClass();
    CProjector::FixupData();
  }
  void TearDown() override {
    CDestructorQueue::Reset();
    CProjector::Shutdown();
    CScene::g_scene.Reset();
    drawtest::DrawContextTest::TearDown();
  }
};

TEST_F(ProjectorTest, RecordsBeyondTheAnnouncedCountAreKeptAndTheFirstIdentifierWins) {
  Announce(1);
  Record({{0xE9915EB8, 5}, {0x4DDB6A2B, F(2.0f)}, {0xF879BB85, F(2.0f)}});
  testing::internal::CaptureStdout();
  Announce(1);  // a second type entry
  Record({{0xE9915EB8, 5}, {0x4DDB6A2B, F(9.0f)}, {0x12345678, 0}});
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Unexpected field 0x12345678"), std::string::npos);
  Record({{0xE9915EB8, 6}});  // more records than announced
  ASSERT_EQ(CProjector::GetDefinitionCount(), 3);
  CProjector* projector = CProjector::Create(5, false);
  ASSERT_NE(projector, nullptr);
  EXPECT_EQ(projector->GetDef().width, 2.0f);
  EXPECT_EQ(CProjector::Create(7, false), nullptr);
  delete projector;
}

TEST_F(ProjectorTest, EasesInOverItsTimeThenOutAndStays) {
  Record({{0xE9915EB8, 1}, {0xE64BF983, F(1.0f)}, {0xF879BB85, F(2.0f)}});
  CProjector* projector = CProjector::Create(1, false);
  int framesIn = 0;
  while (projector->GetEaseState() != CProjector::kEasingOut || framesIn == 0) {
    projector->BeginUpdate(1.0f);
    ++framesIn;
    ASSERT_LT(framesIn, 200);
  }
  EXPECT_EQ(framesIn, 60);  // 59.94 frames
  EXPECT_GE(projector->GetEaseAlpha(), 1.0f);
  int framesOut = 0;
  while (projector->GetEaseState() != CProjector::kDone) {
    projector->BeginUpdate(1.0f);
    ++framesOut;
    ASSERT_LT(framesOut, 300);
  }
  EXPECT_EQ(framesOut, 120);  // 119.88 frames
  EXPECT_LE(projector->GetEaseAlpha(), 0.0f);
  projector->BeginUpdate(1.0f);
  EXPECT_EQ(projector->GetEaseState(), CProjector::kDone);
  delete projector;
}

TEST_F(ProjectorTest, StateSetupPublishesStrengthAndSwapsTheSharedShapeOnlyWhenItDiffers) {
  Record({{0xE9915EB8, 1}, {0x606CFD39, F(0.0f)}, {0x4DDB6A2B, F(1.0f)}, {0xF2E1E039, F(1.0f)},
          {0xD67EB32F, F(1.0f)}, {0x49BB6296, F(5.0f)}});
  Record({{0xE9915EB8, 2}, {0x606CFD39, F(0.5f)}, {0x4DDB6A2B, F(2.0f)}, {0xF2E1E039, F(2.0f)},
          {0xD67EB32F, F(1.0f)}, {0x49BB6296, F(10.0f)}});
  CProjector* a = CProjector::Create(1, false);
  CProjector* b = CProjector::Create(2, false);
  EXPECT_FALSE(a->StateSetup());  // no texture: not drawn
  // Two textures over different shapes.
  alignas(32) static uint8_t shapeBytes[2][64] = {};
  CProjector::GetDefinition(0)->texture = new ZQGL::TAR(nullptr);
  CProjector::GetDefinition(1)->texture = new ZQGL::TAR(nullptr);
  CProjector::GetDefinition(1)->texture->SwapShape(shapeBytes[1]);
  a->SetAlphaScale(0.5f);
  ASSERT_TRUE(a->StateSetup());
  EXPECT_FLOAT_EQ(float(g_ProjInfo.values[3]), 127.5f);  // intensity 0 counts as 1
  const void* first = CProjector::g_QOR3ProjectionTexture->GetShape();
  EXPECT_EQ(first, CProjector::GetDefinition(0)->texture->GetShape());
  ASSERT_TRUE(b->StateSetup());
  EXPECT_FLOAT_EQ(float(g_ProjInfo.values[3]), 127.5f);
  EXPECT_EQ(CProjector::g_QOR3ProjectionTexture->GetShape(), static_cast<const void*>(shapeBytes[1]));
  // The published matrix casts along the projector's front axis: points straight
  // ahead land on the texture's centre at every distance, points to its right and
  // above it move s and t, points beside the projector in its up plane do not divide
  // by zero.
  CMatrix placed{true};
  placed.SetRight(CVector3{0, 1, 0});
  placed.SetFront(CVector3{0, 0, -1});  // looking down
  placed.SetUp(CVector3{-1, 0, 0});
  placed.SetPos(CVector3{1, 2, 3});
  b->SetTMLocalToWorld(placed);
  b->StateSetup();
  const auto texture = [](const CVector3& p) {
    float out[4] = {};
    const float in[4] = {p.x, p.y, p.z, 1.0f};
    for (int column = 0; column < 4; ++column)
      for (int row = 0; row < 4; ++row) out[column] += in[row] * float(g_texture_projection_matrix.m[row][column]);
    return std::array<float, 3>{out[0] / out[3], out[1] / out[3], out[3]};
  };
  for (const float depth : {1.5f, 4.0f, 9.0f}) {
    const auto ahead = texture(CVector3{1, 2, 3 - depth});
    EXPECT_NEAR(ahead[0], 0.5f, 1e-5) << depth;
    EXPECT_NEAR(ahead[1], 0.5f, 1e-5) << depth;
    EXPECT_GT(ahead[2], 0.0f) << depth;
  }
  EXPECT_GT(texture(CVector3{1, 2.2f, 1})[0], 0.5f);  // to the right: s grows
  EXPECT_GT(texture(CVector3{0.8f, 2, 1})[1], 0.5f);  // above: t grows
  EXPECT_NE(texture(CVector3{1, 2.2f, 1})[2], 0.0f);
  delete a;
  delete b;
}

// A record that leaves out the width, the height or the near distance, or gives a far
// distance short of the near one, gives no perspective: the projector casts nothing
// (and divides by nothing) until its volume is set to one that does.
TEST_F(ProjectorTest, AVolumeWithoutPerspectiveCastsNothingUntilItGetsOne) {
  struct Case {
    const char* label;
    float width, height, nearDistance, farDistance;
  };
  const Case cases[] = {
      {"nothing given", 0.0f, 0.0f, 0.0f, 0.0f},
      {"no width", 0.0f, 2.0f, 1.0f, 10.0f},
      {"no near distance", 2.0f, 2.0f, 0.0f, 10.0f},
      {"far before near", 2.0f, 2.0f, 5.0f, 5.0f},
      {"not a number", std::nanf(""), 2.0f, 1.0f, 10.0f},
  };
  uint32_t identifier = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Record({{0xE9915EB8, identifier}, {0x4DDB6A2B, F(c.width)}, {0xF2E1E039, F(c.height)},
            {0xD67EB32F, F(c.nearDistance)}, {0x49BB6296, F(c.farDistance)}});
    CProjector* projector = CProjector::Create(static_cast<int>(identifier), false);
    ASSERT_NE(projector, nullptr);
    ++identifier;
    CProjector::GetDefinition(CProjector::GetDefinitionCount() - 1)->texture = new ZQGL::TAR(nullptr);
    for (int row = 0; row < 4; ++row)
      for (int column = 0; column < 4; ++column) EXPECT_TRUE(std::isfinite(projector->GetProjection().m[row][column]));
    EXPECT_FALSE(projector->StateSetup());
    projector->SetVolume(2.0f, 2.0f, 1.0f, 10.0f);
    projector->UpdateProjection();
    EXPECT_TRUE(projector->StateSetup());
    delete projector;
  }
}

// The culling volume is the texture's footprint: a frustum along the projector's front
// whose sides open by half its width and height slopes. Fresh from the definition it
// takes the half width and height (as the projection matrix does); a later move sets it
// from the full values. Its centre lies halfway between near and far.
TEST_F(ProjectorTest, TheCullingVolumeFollowsTheProjectorAndItsWidth) {
  Record({{0xE9915EB8, 1}, {0x4DDB6A2B, F(4.0f)}, {0xF2E1E039, F(2.0f)}, {0xD67EB32F, F(1.0f)},
          {0x49BB6296, F(9.0f)}});
  CProjector* projector = CProjector::Create(1, false);
  ASSERT_NE(projector, nullptr);
  const auto inside = [&](const CVector3& p) {
    for (const CPlane& plane : projector->GetFrustum().m_planes)
      if (plane.normal.Dot(p) - plane.d > 1e-4f) return false;
    return true;
  };
  struct Case {
    CVector3 point;
    bool fresh, moved;
  } const cases[] = {
      {{0, 5, 0}, true, true},         {{4.9f, 5, 0}, true, true},    {{5.1f, 5, 0}, false, true},
      {{9.9f, 5, 0}, false, true},     {{10.1f, 5, 0}, false, false}, {{0, 5, 2.4f}, true, true},
      {{0, 5, 2.6f}, false, true},     {{0, 0.9f, 0}, false, false},  {{0, 9.1f, 0}, false, false},
      {{-4.9f, 5, -2.4f}, true, true},
  };
  for (const Case& c : cases) EXPECT_EQ(inside(c.point), c.fresh) << c.point.x << " " << c.point.y << " " << c.point.z;
  EXPECT_EQ(projector->GetCentrePoint(), CVector3(0, 5, 0));
  CMatrix down{true};
  down.SetFront(CVector3{0, 0, -1});
  down.SetUp(CVector3{0, 1, 0});
  down.SetPos(CVector3{10, 20, 30});
  projector->SetTMLocalToWorld(down);
  for (const Case& c : cases) {
    const CVector3 world{10 + c.point.x, 20 + c.point.z, 30 - c.point.y};
    EXPECT_EQ(inside(world), c.moved) << c.point.x << " " << c.point.y << " " << c.point.z;
  }
  EXPECT_NEAR(projector->GetCentrePoint().z, 25.0f, 1e-5);
  delete projector;
}

class Host : public ISkinnedRenderNodeHost {
 public:
  CVector3 GetWorldPosition() const override { return position; }
  CMatrix GetHostWorldMatrix() const override { return CMatrix{true}; }
  float FadeValue() const override { return fade; }
  bool IsPlayerWeaponOrArms() const override { return arms; }
  SceneNode* AsAnimObject() override { return nullptr; }
  void PrepareSkinning() override {
    if (skeleton != nullptr) skeleton->PrepForSkinning();
  }
  const CMatrix* GetSkeletonMatrix(int joint) override { return skeleton != nullptr ? skeleton->GetMatrix(joint) : nullptr; }
  int FindSkeletonJoint(uint32_t name) override { return skeleton != nullptr ? skeleton->FindJoint(name) : -1; }
  CVector3 position;
  float fade = 1.0f;
  bool arms = false;
  ORVO::Character::Skeleton* skeleton = nullptr;
};

// Skeleton data from joint lines, in console memory as the level's resources hold it.
class SkeletonImage {
 public:
  explicit SkeletonImage(const std::string& joints) {
    kestrel::tools::SkeletonSource source;
    std::string error;
    EXPECT_TRUE(kestrel::tools::ParseSkeletonSource(joints, source, error)) << error;
    const std::vector<uint8_t> image = kestrel::tools::WriteSkeletonImage(source);
    m_bytes = static_cast<uint8_t*>(VOP_alloc("skeleton image", int32_t(image.size()), 0));
    std::memcpy(m_bytes, image.data(), image.size());
    m_data = ORVO::Character::SkeletonData::Load(m_bytes, uint32_t(image.size()), "test skeleton");
  }
  ~SkeletonImage() {
    ORVO::Character::SkeletonData::Reset();
    VOP_free(m_bytes);
  }
  const ORVO::Character::SkeletonData* Data() const { return m_data; }

 private:
  uint8_t* m_bytes = nullptr;
  const ORVO::Character::SkeletonData* m_data = nullptr;
};

// The shadow finds the hips of the skeleton its host has when it is bound, in the
// bind pose the skeleton takes from its data; a skeleton without them, or none, gives
// no hips.
TEST_F(ProjectorTest, ShadowCasterFindsTheHipJointsOfTheHostsSkeleton) {
  SkeletonImage soldier("joint character_root -1 0 0 0\njoint JO_pelvis 0 0 0 1\n"
                        "joint JO_hip_R 1 -0.1 0 0.95\njoint JO_hip_L 1 0.1 0 0.95\n");
  SkeletonImage crate("joint character_root -1 0 0 0\njoint JO_lid 0 0 0 1\n");
  ASSERT_NE(soldier.Data(), nullptr);
  ASSERT_NE(crate.Data(), nullptr);
  ORVO::Character::Skeleton soldierSkeleton, crateSkeleton;
  soldierSkeleton.Bind(soldier.Data());
  crateSkeleton.Bind(crate.Data());
  struct Case {
    ORVO::Character::Skeleton* skeleton;
    int left, right;
  } const cases[] = {{&soldierSkeleton, 3, 2}, {&crateSkeleton, -1, -1}, {nullptr, -1, -1}, {&soldierSkeleton, 3, 2}};
  CCharacterShadow shadow;
  Host host;
  for (const Case& c : cases) {
    host.skeleton = c.skeleton;
    shadow.SetShadowCaster(&host);
    EXPECT_EQ(shadow.GetLeftHipJoint(), c.left);
    EXPECT_EQ(shadow.GetRightHipJoint(), c.right);
  }
  // The hips stand where the bind pose puts them.
  EXPECT_FLOAT_EQ(soldierSkeleton.GetMatrix(shadow.GetLeftHipJoint())->GetPos().x, 0.1f);
}

TEST_F(ProjectorTest, ShadowsFadeWithTheCameraDistanceAndTheCharactersFade) {
  Record({{0xE9915EB8, CCharacterShadow::ShadowDefinitionId()}, {0x4DDB6A2B, F(5.0f)}});
  CCharacterShadow::SetLevelShadowAlpha(0.6f);
  CCharacterShadow shadow;
  Host host;
  shadow.SetShadowCaster(&host);
  ASSERT_NE(shadow.GetProjector(), nullptr);
  camera.SetTMLocalToWorld(CMatrix{true});
  struct Case {
    float distanceSquared;
    float fade;
    bool enabled;
    float alpha;
  };
  const Case cases[] = {{81, 1, true, 0.6f}, {194.5f, 1, true, 0.3f}, {289, 1, false, 0}, {25, 0, false, 0}};
  for (const Case& c : cases) {
    host.position = CVector3{0, std::sqrt(c.distanceSquared), 0};
    host.fade = c.fade;
    shadow.Draw(*context);
    EXPECT_EQ(shadow.GetProjector()->IsEnabled(), c.enabled) << c.distanceSquared;
    if (c.enabled) {
      EXPECT_NEAR(shadow.GetAlpha(), c.alpha, 1e-5) << c.distanceSquared;
      // The volume comes from the tuning, whatever the definition said.
      CMatrix expected;
      expected.Perspective(g_ShadowWidth * 0.5f, g_ShadowHeight * 0.5f, g_shadow_near, g_shadow_far);
      EXPECT_EQ(shadow.GetProjector()->GetProjection().m[0][0], expected.m[0][0]);
      EXPECT_EQ(shadow.GetProjector()->GetTMLocalToWorld().GetPos().y, host.position.y + g_light_yvalue);
    }
  }
  Host arms;
  arms.arms = true;
  CCharacterShadow none;
  none.SetShadowCaster(&arms);
  EXPECT_EQ(none.GetProjector(), nullptr);
  EXPECT_FALSE(none.IsEnabled());
}

// A shadow lives in the scene's render-node list: the scene's draw of a view places
// and enables its projector, and a destroyed shadow leaves the list.
TEST_F(ProjectorTest, TheScenesDrawPlacesTheShadowsProjector) {
  Record({{0xE9915EB8, CCharacterShadow::ShadowDefinitionId()}});
  Host host;
  host.position = CVector3{0, 9, 0};
  camera.SetTMLocalToWorld(CMatrix{true});
  auto* shadow = new CCharacterShadow;
  shadow->SetShadowCaster(&host);
  ASSERT_NE(shadow->GetProjector(), nullptr);
  EXPECT_TRUE(CScene::g_scene.IsNodeInScene(*shadow));
  CScene::g_scene.Draw(*context, g_fog[1]);
  EXPECT_TRUE(shadow->GetProjector()->IsEnabled());
  EXPECT_EQ(shadow->GetProjector()->GetTMLocalToWorld().GetPos().z, g_light_zvalue);
  delete shadow;
  EXPECT_EQ(CScene::g_scene.GetNumRenderNodes(), 0);
}

// A light or projector attached to a thing goes when the thing is marked for
// destruction or destroyed: the light marked at once, the projector queued three
// frames on; events of another subject are not theirs.
TEST_F(ProjectorTest, AttachedLightAndProjectorGoWithTheirThing) {
  Record({{0xE9915EB8, 1}});
  for (ESubjectEvent event : {SUBJECT_EVENT_MARKED_FOR_DESTRUCTION, SUBJECT_EVENT_DESTROYED}) {
    SceneNode thing, stranger;
    CLight light;
    CProjector* projector = CProjector::Create(1, false);
    ASSERT_NE(projector, nullptr);
    light.Observe(&thing);
    projector->Observe(&thing);
    light.HandleEvent(&stranger, event);
    projector->HandleEvent(&stranger, event);
    EXPECT_FALSE(light.IsMarked());
    EXPECT_FALSE(CDestructorQueue::IsQueued(projector));
    thing.NotifyObservers(event);
    EXPECT_TRUE(light.IsMarked()) << event;
    EXPECT_TRUE(CDestructorQueue::IsQueued(projector)) << event;
    EXPECT_FALSE(thing.HasObservers()) << event;
    for (int frame = 0; frame < 2; ++frame) CDestructorQueue::Execute();
    EXPECT_TRUE(CDestructorQueue::IsQueued(projector)) << event;  // three frames on
    CDestructorQueue::Reset();  // the light is this test's, the projector the queue's
  }
}

}  // namespace
