// The post chain of a view: which filters run, in which bins and in which order, and
// what adding, clearing and switching the render node off change.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/VOP.h"
#include "effects/CBloomFilter.h"
#include "effects/CPostFilterManager.h"
#include "effects/CScreenFilters.h"
#include "render/CCamera.h"
#include "render/CScreenZQGL.h"
#include "render/CViewport.h"
#include "scene/CScene.h"

namespace {

std::string& Log() {
  static std::string log;
  return log;
}

// A view with nothing to draw into: it counts its alpha clears.
class CountingDrawContext : public CDrawContext {
 public:
  using CDrawContext::CDrawContext;
  void BeginDraw(bool) override {}
  void EndDraw() override {}
  void ClearZBuffer() override {}
  void ClearAlphaBuffer(int alpha) override { Log() += "clear" + std::to_string(alpha) + " "; }
  bool IsSphereInView(const CVector3&, float) override { return true; }
};

// A filter that notes its steps in the log under its name.
class NotingFilter : public CFilter {
 public:
  explicit NotingFilter(char name) : m_name(name) {}
  void Apply(CDrawContext&) override { Note("apply"); }
  void Prepare(CDrawContext&) override { Note("prepare"); }
  void Update(float) override { Note("update"); }
  void Reset() override { Note("reset"); }

 private:
  void Note(const char* what) { Log() += std::string(what) + m_name + " "; }
  char m_name;
};

class PostFilterChainTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    Log().clear();
    context = new CountingDrawContext(camera, viewport, screen);
    ASSERT_NE(context, nullptr);
    CPostFilterManager::Init();
    ASSERT_NE(CPostFilterManager::m_pSingleton, nullptr);
  }
  void TearDown() override {
    CPostFilterManager::Shutdown();
    CSniperScopeFilter::TurnOff();
    CBloomFilter::GetSingleton()->m_applyLast = 0;
    delete context;
  }

  // One view: the manager's render node queues, then the bins run.
  std::string DrawView() {
    Log().clear();
    context->InitCommands(CDrawContext::COMMANDS_ALL_BINS);
    for (IRenderNode* node = CScene::g_scene.GetRenderNodeList(); node != nullptr; node = node->m_next) {
      if (node->AsPostFilterManager() != nullptr) node->Draw(*context);
    }
    context->ExecCommands(CDrawContext::COMMANDS_ALL_BINS);
    return Log();
  }

  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  CountingDrawContext* context = nullptr;
  NotingFilter a{'A'}, b{'B'}, c{'C'};
};

TEST_F(PostFilterChainTest, ListsRunInOrderOfAddition) {
  using M = CPostFilterManager;
  M::AddPostFilter(&a, M::kBeforeHands);
  M::AddPostFilter(&b, M::kAfterHands);
  M::AddPostFilter(&c, M::kBeforeHands);
  M::AddPostFilter(&c, static_cast<M::EApplicationTime>(2));  // in neither list
  EXPECT_EQ(DrawView(), "prepareA prepareC prepareB applyA applyC applyB ");
  Log().clear();
  M::m_pSingleton->BeginUpdate(1.0f);
  EXPECT_EQ(Log(), "updateA updateC updateB ");
  Log().clear();
  M::Reset();
  EXPECT_EQ(Log(), "resetA resetC resetB ");
}

TEST_F(PostFilterChainTest, NothingRunsAfterClearingOrWithTheNodeOff) {
  using M = CPostFilterManager;
  M::AddPostFilter(&a, M::kBeforeHands);
  M::m_pSingleton->SetDrawEnabled(false);
  EXPECT_EQ(DrawView(), "");
  M::m_pSingleton->SetDrawEnabled(true);
  M::ClearPostFilters();
  EXPECT_EQ(DrawView(), "");
  M::m_pSingleton->BeginUpdate(1.0f);
  EXPECT_EQ(Log(), "");
}

TEST_F(PostFilterChainTest, GameChainClearsAlphaOnceAViewWhileAFilterNeedsIt) {
  using M = CPostFilterManager;
  M::AddPostFilter(CBloomFilter::GetSingleton(), M::kBeforeHands);
  M::AddPostFilter(CSniperScopeFilter::GetSingleton(), M::kBeforeHands);
  M::AddPostFilter(&a, M::kBeforeHands);
  M::AddPostFilter(CEndOfLevelFilter::GetSingleton(), M::kAfterHands);
  M::AddPostFilter(CBlackAndWhiteFilter::GetSingleton(), M::kAfterHands);
  // While one of them is active the view gets one alpha clear in bin 27, before the
  // chain of bin 32; with none active, none.
  static const int kMask = 0;
  const struct {
    bool endOfLevel, grey, scope;
    const char* drawn;
  } cases[] = {
      {false, false, false, "prepareA applyA "},
      {true, false, false, "prepareA clear255 applyA "},
      {false, true, false, "prepareA clear255 applyA "},
      {false, false, true, "prepareA clear255 applyA "},
      {true, true, true, "prepareA clear255 applyA "},
  };
  for (const auto& c : cases) {
    CEndOfLevelFilter::m_BlurLevel = c.endOfLevel ? 1.0f : 0.0f;
    CBlackAndWhiteFilter::m_bActive = c.grey;
    if (c.scope)
      CSniperScopeFilter::TurnOn(&kMask, 0);
    else
      CSniperScopeFilter::TurnOff();
    EXPECT_EQ(DrawView(), c.drawn) << c.endOfLevel << c.grey << c.scope;
  }
  CEndOfLevelFilter::m_BlurLevel = 0.0f;
  CBlackAndWhiteFilter::m_bActive = false;
}

// A filter whose bloom face is a bloom filter that notes its apply.
class NotingBloom : public CBloomFilter {
 public:
  void Apply(CDrawContext&) override { Log() += "applyBloom "; }
};

TEST_F(PostFilterChainTest, BloomIsAppliedLastWhenAsked) {
  using M = CPostFilterManager;
  NotingBloom bloom;
  M::AddPostFilter(&bloom, M::kBeforeHands);
  M::AddPostFilter(&a, M::kBeforeHands);
  EXPECT_EQ(DrawView(), "prepareA applyBloom applyA ");
  bloom.m_applyLast = 1;
  EXPECT_EQ(DrawView(), "prepareA applyA applyBloom ");
}

TEST(PostFilterViews, PlayerOfEachSplitScreenViewport) {
  const int expected[CFilter::kViewportCount] = {0, 0, 1, 0, 1, 0, 1, 2, 0, 1, 2, 3};
  for (int id = 0; id < CFilter::kViewportCount; ++id) EXPECT_EQ(CFilter::s_viewportToPlayerIndex[id], expected[id]);
}

}  // namespace
