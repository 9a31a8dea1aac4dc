// Levels of detail: skin and AI levels from truncated distances, the half-second
// period, the squads' limits, the sniper zoom, the controller limit, and each view's
// draw step choosing the mesh an animated object draws.

#include <gtest/gtest.h>

#include <vector>

#include "AnimObjectSupport.h"
#include "objects/CAnimObject.h"
#include "objects/LODManager.h"
#include "render/CFog.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "tests/render/DrawContextFixture.h"

namespace {

// Angles go to SetPerspective in radians, so the degrees written in the tests are multiplied by
// this.
constexpr float kDegrees = 3.14159265358979f / 180.0f;

// Stands on the x axis and records what it is told. Nothing here moves the camera, so m_x serves
// as the distance. Skin levels pile up in a list, while skeleton and ai keep only the last one and
// stay at -1 until the first call.
class TestController : public LODController {
 public:
  explicit TestController(float x, bool medium = true, bool far = true) : LODController(medium, far), m_x(x) {}
  void GetPosition(CVector3& position) const override { position = CVector3(m_x, 0.0f, 0.0f); }
  void SelectSkinLOD(int level) override { skin.push_back(level); }
  void SelectSkeletonLOD(int level) override { skeleton = level; }
  void SelectAILOD(int level) override { ai = level; }
  void ForceCurrentLODToHigh() override {}
  void Interrupt() override { ++interrupts; }
  float m_x;
  std::vector<int> skin;
  int skeleton = -1;
  int ai = -1;
  int interrupts = 0;
};

// Puts one camera in the scene and starts a fresh manager for each test. TearDown shuts the
// manager down before the level it works on.
class LODManagerTest : public anim_test::LevelFixture {
 protected:
  void SetUp() override {
    LevelFixture::SetUp();
    // These are half angles. They are set again for every test because the camera is shared, and
    // the sniper test leaves it narrowed to 10 degrees.
    camera.SetPerspective(35.0f * kDegrees, 26.0f * kDegrees);  // 70 degrees across
    ASSERT_TRUE(CScene::g_scene.AddCamera(&camera));
    LODManager::Init();
    manager = LODManager::GetInstance();
    ASSERT_NE(manager, nullptr);
  }
  void TearDown() override {
    LODManager::Shutdown();
    LevelFixture::TearDown();
  }
  // A reset keeps the scene's camera slots, so the camera lives as long as the program:
  // a later test may find it there, never freed.
  static CCamera& ProgramCamera() {
    static CCamera camera;
    return camera;
  }
  CCamera& camera = ProgramCamera();
  LODManager* manager = nullptr;
};

// The distances come in pairs around each bound: skin levels step at 9, 17, 61 and 81, AI levels
// at 31 and 81. So 16.99 counts as 16 and keeps skin level 1, while 17.0 gives level 2.
TEST_F(LODManagerTest, LevelsComeFromTheTruncatedDistance) {
  struct Case {
    float distance;
    int skin;
    int ai;
  } cases[] = {{0.0f, 0, 0},   {8.9f, 0, 0},  {9.0f, 1, 0},  {16.99f, 1, 0}, {17.0f, 2, 0}, {30.9f, 2, 0},
               {31.0f, 2, 1},  {60.9f, 2, 1}, {61.0f, 3, 1}, {80.9f, 3, 1},  {81.0f, 4, 2}, {5000.0f, 4, 2}};
  std::vector<TestController> controllers;
  controllers.reserve(sizeof cases / sizeof cases[0]);
  for (const Case& c : cases) controllers.emplace_back(c.distance);
  // Registered only once the vector is filled: the manager is handed addresses, and a growing
  // vector would move the controllers.
  for (TestController& controller : controllers) ASSERT_TRUE(manager->Register(&controller));
  LODManager::Update(1.0f);  // the first update is a full one
  ASSERT_TRUE(manager->IsUpdated());
  EXPECT_EQ(manager->GetNumReferencePoints(), 1);
  for (size_t i = 0; i < controllers.size(); ++i) {
    EXPECT_EQ(controllers[i].m_skinLevels[0], cases[i].skin) << cases[i].distance;
    // No squad setting is made here, so the skeleton level equals the skin level, up to 4.
    EXPECT_EQ(controllers[i].skeleton, cases[i].skin) << cases[i].distance;
    EXPECT_EQ(controllers[i].ai, cases[i].ai) << cases[i].distance;
  }
}

TEST_F(LODManagerTest, LevelsAreRecomputedEveryHalfSecond) {
  TestController controller(5.0f);
  ASSERT_TRUE(manager->Register(&controller));
  LODManager::Update(1.0f);
  EXPECT_EQ(controller.skeleton, 0);
  controller.m_x = 50.0f;
  // 29 frames at 59.94 a second fall just short of the period, so the level chosen at x = 5 stands
  // although the controller is now at 50.
  LODManager::Update(29.0f);  // 0.4838 s
  EXPECT_EQ(controller.skeleton, 0);
  LODManager::Update(1.0f);  // 30 frames: 0.5005 s
  EXPECT_EQ(controller.skeleton, 2);
  // The timer restarts from zero; the 0.0005 s beyond the half second is not carried over.
  EXPECT_FLOAT_EQ(manager->GetTimer(), 0.0f);

  // A restart makes the next update wait for the period again from 0.5.
  LODManager::Reset();
  EXPECT_FALSE(manager->IsUpdated());
  controller.m_x = 1.0f;
  // A tenth of a frame is enough after the reset. Without the full update the controller would
  // still show level 2 from x = 50.
  LODManager::Update(0.1f);
  EXPECT_EQ(controller.skeleton, 0);

  // Registered after an update, a controller is brought up to date at once.
  TestController late(70.0f);
  // Distance 70 would give level 3, so the 4 seen below shows that registering passes on the
  // levels already held and measures nothing.
  ASSERT_TRUE(manager->Register(&late));
  EXPECT_EQ(late.skeleton, 4);  // its constructed per-view levels until the next update
  manager->Unregister(&late);
  // Removing a controller a second time changes nothing: the first controller stays counted.
  manager->Unregister(&late);
  EXPECT_EQ(manager->GetNumControllers(), 1);
}

// The setting is an upper limit, never a replacement. Near allows skeleton 2 and AI 0, medium 3
// and 1, all 4 and 2. Medium thus turns 4 and 2 into 3 and 1 but leaves 1 and 0 alone, and an
// unknown setting lets 3 and 1 through.
TEST_F(LODManagerTest, SquadLimitsCapTheSkeletonAndAILevels) {
  struct Case {
    uint32_t setting;
    int skin;
    int aiByDistance;
    int skeleton;
    int ai;
  } cases[] = {
      {LODController::kSettingNear, 4, 2, 2, 0},   {LODController::kSettingMedium, 4, 2, 3, 1},
      {LODController::kSettingAll, 4, 2, 4, 2},    {LODController::kSettingMedium, 1, 0, 1, 0},
      {LODController::kSettingNear, 0, 0, 0, 0},   {0x12345678, 3, 1, 3, 1},
  };
  for (const Case& c : cases) {
    TestController controller(0.0f);
    controller.SetLODSetting(c.setting);
    // The levels are written by hand and the controller is never registered, so its distance of 0
    // plays no part.
    controller.m_skinLevels[0] = c.skin;
    controller.m_aiLevel = c.aiByDistance;
    controller.Update(1);
    EXPECT_EQ(controller.skeleton, c.skeleton) << std::hex << c.setting << " " << c.skin;
    EXPECT_EQ(controller.ai, c.ai) << std::hex << c.setting << " " << c.skin;
  }
}

TEST_F(LODManagerTest, ASniperZoomBringsViewedObjectsNearerAtOnce) {
  TestController seen(200.0f), unseen(200.0f);
  ASSERT_TRUE(manager->Register(&seen));
  ASSERT_TRUE(manager->Register(&unseen));
  LODManager::Update(1.0f);
  EXPECT_EQ(seen.m_skinLevels[0], 4);
  seen.m_inView = true;
  // Sniper mode begins while the camera is still 70 degrees across; the narrowing that follows is
  // the change of zoom the next update notices.
  manager->EnterSniperMode(&camera);
  camera.SetPerspective(10.0f * kDegrees, 7.5f * kDegrees);  // 20 degrees across
  LODManager::Update(0.01f);  // the zoom changed by more than 20%: updated at once
  // 200 x 20 / 70 = 57.1: level 2.
  EXPECT_EQ(seen.m_skinLevels[0], 2);
  // An update forced by the zoom interrupts the controllers in view, once each. The one out of
  // view keeps level 4, which its unscaled 200 gives anyway.
  EXPECT_EQ(seen.interrupts, 1);
  EXPECT_EQ(unseen.m_skinLevels[0], 4);
  EXPECT_EQ(unseen.interrupts, 0);
  LODManager::Update(0.01f);  // the zoom holds: no update
  EXPECT_EQ(seen.interrupts, 1);
  manager->ExitSniperMode(&camera);
  CCamera stranger;
  manager->EnterSniperMode(&stranger);  // no reference point: ignored
}

TEST_F(LODManagerTest, MoreThanTwoHundredControllersGrowTheManager) {
  const int count = LODManager::kInitialControllers + 1;
  std::vector<TestController> controllers(count, TestController(1.0f));
  // The last controller is the one beyond the initial room. At 20 it must get level 2 while the
  // first gets 0, which shows that growing kept the old entries and serves the new one.
  controllers.back().m_x = 20.0f;
  for (TestController& controller : controllers) EXPECT_TRUE(manager->Register(&controller));
  EXPECT_EQ(manager->GetNumControllers(), count);
  EXPECT_GE(manager->GetCapacity(), count);
  LODManager::Update(1.0f);
  EXPECT_EQ(controllers.front().skeleton, 0);
  EXPECT_EQ(controllers.back().skeleton, 2);
  for (TestController& controller : controllers) manager->Unregister(&controller);
  EXPECT_EQ(manager->GetNumControllers(), 0);
}

// The level is worked out in Update, but the mesh is put on the render node when a view draws, so
// each step updates, draws and only then looks at the mesh.
TEST_F(LODManagerTest, EachViewDrawsTheMeshOfItsSkinLevel) {
  RenderNodeFactory::Init(RenderNodeFactory::Counts{1, 0, 0, 0});
  CStaticMesh near(nullptr), middle(nullptr), far(nullptr);
  CAnimObject object;
  object.BindMeshLOD(&near, 0);
  object.BindMeshLOD(&middle, 1);
  object.BindMeshLOD(&far, 2);
  object.Init();
  AvatarLODController controller(object);
  ASSERT_TRUE(manager->Register(&controller));
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  drawtest::ViewTestDrawContext view(camera, viewport, screen);
  CFog fog;
  struct Frame {
    float x;
    const CStaticMesh* mesh;
  } frames[] = {{8.9f, &near}, {9.0f, &middle}, {30.0f, &far}, {500.0f, &far}};  // bodies stop at level 2
  for (const Frame& frame : frames) {
    object.SetPosition(CVector3(frame.x, 0.0f, 0.0f));
    // 30 frames make a whole period, so every new position is measured before the draw.
    LODManager::Update(30.0f);
    CScene::g_scene.Draw(view, fog);
    EXPECT_EQ(object.GetRenderNode()->GetMesh(), frame.mesh) << frame.x;
  }
  EXPECT_EQ(object.GetSelectedMeshLOD(), 2);
  EXPECT_TRUE(controller.m_inView);
  view.inView = false;
  // The draw step refreshes the in-view flag from the view's own test, so a flag left true by the
  // earlier draws is cleared again.
  LODManager::Draw(view);
  EXPECT_FALSE(controller.m_inView);
  manager->Unregister(&controller);
}

}  // namespace
