// The UI manager's start-up inside a level: a state entered in game waits for the next
// Update, which starts the UI (its handlers registered) in that state; a second state
// entered while the UI runs in the level takes over at once; shutting down drops a
// start-up still pending; and nothing of the frame runs while the UI is down.

#include <gtest/gtest.h>

#include "core/VOP.h"
#include "game/Services.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/MovieCommandMaps.h"

namespace ui_manager_start_up_test {
namespace {

// A UI manager command, a level-handler command and a tutorial-handler command.
constexpr uint32_t kHandlerKeys[] = {0x8ABF53A1, 0xD76D6C34, 0x319A6F9F};

uint32_t g_levelChange = 1;

class UIManagerStartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    if (CVyxManager::ms_iVyxMemClass == 0) {
      ASSERT_TRUE(CVyxManager::SetupSpecificVyxHeap(nullptr, 0));
    }
    saved_ = kestrel::game::g_services;
    kestrel::game::g_services.levelIsShell = [] { return false; };
    kestrel::game::g_services.requestLevelChange = [](uint32_t level) {
      g_levelChange = level;
      return true;
    };
    g_levelChange = 1;
    CUIManager::Shutdown();
  }
  void TearDown() override {
    CUIManager::Shutdown();
    CUIManager::SetGameState(CUIManager::GS_BOOT);
    kestrel::game::g_services = saved_;
  }
  static bool HandlersRegistered() {
    for (uint32_t key : kHandlerKeys) {
      if (!MovieCommandMaps::HasFSCommandHandler(key)) return false;
    }
    return true;
  }
  kestrel::game::Services saved_;
};

TEST_F(UIManagerStartUp, AStateEnteredInGameWaitsForTheNextUpdateToStartTheUi) {
  CUIManager::SetGameStateInGame(CUIManager::GS_PAUSE);
  EXPECT_TRUE(CUIManager::IsStartPending());
  EXPECT_TRUE(CUIManager::IsInGame());
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_WAIT_UI_MEMORY);
  EXPECT_EQ(CUIManager::GetTargetGameState(), CUIManager::GS_PAUSE);
  EXPECT_FALSE(CUIManager::IsInitialized());
  EXPECT_FALSE(HandlersRegistered());

  CUIManager::Update(1.0f);
  EXPECT_FALSE(CUIManager::IsStartPending());
  EXPECT_TRUE(CUIManager::IsInitialized());
  EXPECT_TRUE(HandlersRegistered());
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_PAUSE);
  EXPECT_EQ(CUIManager::GetPreviousGameState(), CUIManager::GS_NONE);

  // Already in the level: the state changes at once, without a new start-up.
  CUIManager::SetGameStateInGame(CUIManager::GS_PAUSE_OPTIONS);
  EXPECT_FALSE(CUIManager::IsStartPending());
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_PAUSE_OPTIONS);
  EXPECT_EQ(CUIManager::GetPreviousGameState(), CUIManager::GS_PAUSE);

  CUIManager::Shutdown();
  EXPECT_FALSE(CUIManager::IsInitialized());
  EXPECT_FALSE(CUIManager::IsInGame());
  EXPECT_FALSE(HandlersRegistered());
  for (int32_t state : {CUIManager::GetGameState(), CUIManager::GetPreviousGameState(), CUIManager::GetTargetGameState()}) {
    EXPECT_EQ(state, CUIManager::GS_NONE);
  }

  // A later pause in the same level starts the UI again, handlers and all.
  CUIManager::SetGameStateInGame(CUIManager::GS_TUTORIAL);
  CUIManager::Update(1.0f);
  EXPECT_TRUE(HandlersRegistered());
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_TUTORIAL);
}

TEST_F(UIManagerStartUp, TheLastStateEnteredBeforeTheStartUpIsTheOneItEnters) {
  CUIManager::SetGameStateInGame(CUIManager::GS_PAUSE);
  CUIManager::SetGameStateInGame(CUIManager::GS_MP_STATS);
  CUIManager::Update(1.0f);
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_MP_STATS);
  EXPECT_TRUE(CUIManager::IsInitialized());
}

TEST_F(UIManagerStartUp, ShuttingDownDropsAPendingStartUp) {
  CUIManager::SetGameStateInGame(CUIManager::GS_PAUSE);
  CUIManager::Shutdown();
  CUIManager::Update(1.0f);
  EXPECT_FALSE(CUIManager::IsInitialized());
  EXPECT_FALSE(HandlersRegistered());
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_NONE);
}

TEST_F(UIManagerStartUp, NothingOfTheFrameRunsWhileTheUiIsDown) {
  CUIManager::StartLevelChangeCountdown(16);
  for (int frame = 0; frame < 3; ++frame) CUIManager::Update(1.0f);
  EXPECT_EQ(CUIManager::GetLevelChangeCountdown(), 16);
  EXPECT_EQ(g_levelChange, 1u);
  CUIManager::Initialize();
  CUIManager::Update(1.0f);
  EXPECT_EQ(CUIManager::GetLevelChangeCountdown(), -1) << "counted down once the UI runs";
}

}  // namespace
}  // namespace ui_manager_start_up_test
