// The tutorial pop-ups the level's tutorial-text objects ask for: which requests are
// refused, one showing and four waiting, each body once per level; and, with a display,
// the box each shows, the game's pause for it and the pause's end when the player lets
// go of the continue button (the next waiting one shows) or the skip button (the
// waiting ones are dropped).

#include <gtest/gtest.h>

#include <string>

#include "game/CGameSettings.h"
#include "game/PauseReasons.h"
#include "game/SCoreGameSettings.h"
#include "input/CInputManager.h"
#include "input/IHookInput.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "tests/support/SavedHooks.h"
#include "ui/CPauseMenu.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudSteps.h"
#include "ui/hud/RichTextBox.h"
#include "ui/hud/SpriteObject.h"
#include "ui/hud/TutorialTextManager.h"

namespace tutorial_text_manager_test {
namespace {

class Avatar : public SceneNode, public IAvatarContext {
 public:
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return isPlayer; }
  float GetHealth() const override { return health; }
  bool isPlayer = true;
  float health = 100.0f;
};

// The scene keeps an avatar's slot after a reset (a level restart takes the avatar
// back from it), so the avatar outlives every test that adds it.
Avatar& TestAvatar() {
  static Avatar avatar;
  return avatar;
}

class TutorialTexts : public testing::Test {
 protected:
  void SetUp() override {
    CScene::g_scene.Reset();
    player_.isPlayer = true;
    player_.health = 100.0f;
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&player_));
    // Without a pause step a pop-up pauses nothing (the display's tests below set it).
    kestrel::hud::g_steps.pauseGame = nullptr;
    TutorialTextManager::ShutdownClass();
    ASSERT_NE(TutorialTextManager::GetSingleton(), nullptr);
  }
  void TearDown() override {
    TutorialTextManager::ShutdownClass();
    CScene::g_scene.Reset();
  }
  static TutorialTextManager& Texts() { return *TutorialTextManager::GetSingleton(); }
  static void Ask(uint32_t body) { Texts().ShowTutorialMessage(body, 0, 7, TutorialTextManager::kShowOnce); }

  kestrel::test::SavedHooks<kestrel::hud::Steps> savedSteps_{kestrel::hud::g_steps};
  Avatar& player_ = TestAvatar();
};

TEST_F(TutorialTexts, RefusedUntilAllowedAndWithoutABodyOrALivingPlayer) {
  Ask(5);  // a level without a tutorial-text object
  EXPECT_FALSE(Texts().IsShowing());
  Texts().SetDisabled(false);
  Ask(0);
  player_.health = 0.0f;
  Ask(5);
  player_.health = 100.0f;
  player_.isPlayer = false;
  Ask(5);
  EXPECT_FALSE(Texts().IsShowing());
  // None of the refused requests was recorded.
  player_.isPlayer = true;
  Ask(5);
  EXPECT_TRUE(Texts().IsShowing());
}

TEST_F(TutorialTexts, OneShowsFourWaitAndEachBodyOncePerLevel) {
  Texts().SetDisabled(false);
  Ask(0x51);
  ASSERT_TRUE(Texts().IsShowing());
  // Texts the string table lacks show as placeholders naming the id.
  EXPECT_EQ(std::string(Texts().GetBodyText()), "zzzCouldn't find Plinth alias 51");
  EXPECT_EQ(std::string(Texts().GetTitleText()), "zzzTITLE");
  EXPECT_EQ(Texts().GetIconId(), 7u);
  for (uint32_t body : {0x52u, 0x53u, 0x51u, 0x54u, 0x55u, 0x56u}) Ask(body);
  EXPECT_EQ(Texts().GetPendingCount(), TutorialTextManager::kMaxPending);
  TutorialTextManager::RestartClass();
  EXPECT_FALSE(Texts().IsShowing());
  EXPECT_FALSE(Texts().IsDisabled());
  Ask(0x51);
  EXPECT_TRUE(Texts().IsShowing());
}

// Reports the game port's events the test holds down.
class HeldButtons : public IHookInput {
 public:
  int32_t Execute(int32_t, uint8_t port, uint16_t event, uint32_t, uint8_t) override {
    return port == 0 && event == held ? 1 : 0;
  }
  uint16_t held = 0;
};

// The pop-ups of a level with a display, the pause logic taking its frames.
class TutorialPause : public TutorialTexts {
 protected:
  void SetUp() override {
    TutorialTexts::SetUp();
    savedCore_ = g_GameSettings.GetCoreSettings();
    g_GameSettings.AttachCoreSettings(&core_);
    savedHud_ = CHeadsUpDisplay::sm_pActiveHUD;
    // As the program's start-up sets the HUD's pause step.
    kestrel::hud::g_steps.pauseGame = [](uint16_t reason, int port) { g_PauseScreen.PauseGame(reason, port); };
    hud_.Initialize(0);
    Texts().SetDisabled(false);
    g_inputMgr.SetHook(&buttons_);
  }
  void TearDown() override {
    g_inputMgr.SetHook(nullptr);
    g_PauseScreen.UnpauseGame(0xFFFF, 0);
    TutorialTexts::TearDown();
    CHeadsUpDisplay::sm_pActiveHUD = savedHud_;
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  // One frame of the pause logic with the button held (0: none).
  void Frame(uint16_t held) {
    buttons_.held = held;
    g_PauseScreen.Update(1.0f);
  }
  void PressAndLetGo(uint16_t button) {
    Frame(button);
    Frame(0);
  }
  static bool Paused() { return (kestrel::game::g_pauseReasons & CPauseMenu::PT_TUTORIAL) != 0; }

  SCoreGameSettings core_{};
  SCoreGameSettings* savedCore_ = nullptr;
  CHeadsUpDisplay* savedHud_ = nullptr;
  CHeadsUpDisplay hud_;
  HeldButtons buttons_;
};

TEST_F(TutorialPause, ATutorialPausesUntilTheContinueButtonIsLetGoThenTheNextOneShows) {
  Ask(0x51);
  ASSERT_TRUE(Texts().IsShowing());
  EXPECT_TRUE(Paused());
  ASSERT_TRUE(Texts().IsBuilt());
  SpriteObject* box = Texts().GetBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->m_bVisible);
  EXPECT_EQ(hud_.GetMainManager().GetObject(static_cast<int>(TutorialTextManager::kBoxId)), box);
  ASSERT_NE(Texts().GetBodyBox(), nullptr);
  Ask(0x52);
  Ask(0x53);
  EXPECT_EQ(Texts().GetPendingCount(), 2);

  // Holding the button is not enough; letting it go ends the pause, and the oldest
  // waiting tutorial shows, pausing again.
  Frame(CPauseMenu::kTutorialContinueEvent);
  EXPECT_TRUE(Paused());
  EXPECT_EQ(std::string(Texts().GetBodyText()), "zzzCouldn't find Plinth alias 51");
  Frame(0);
  EXPECT_TRUE(Texts().IsShowing());
  EXPECT_TRUE(Paused());
  EXPECT_EQ(std::string(Texts().GetBodyText()), "zzzCouldn't find Plinth alias 52");
  EXPECT_EQ(Texts().GetPendingCount(), 1);

  PressAndLetGo(CPauseMenu::kTutorialContinueEvent);
  EXPECT_EQ(std::string(Texts().GetBodyText()), "zzzCouldn't find Plinth alias 53");
  PressAndLetGo(CPauseMenu::kTutorialContinueEvent);
  EXPECT_FALSE(Texts().IsShowing());
  EXPECT_FALSE(Paused());
  EXPECT_FALSE(box->m_bVisible) << "the box hides with its pause";
  // The crosshair and the prompts come back: a later tutorial shows again.
  Ask(0x54);
  EXPECT_TRUE(Texts().IsShowing());
}

TEST_F(TutorialPause, AButtonHeldAsTheLastLevelEndedDoesNotAnswerTheNextLevelsTutorial) {
  Frame(CPauseMenu::kTutorialContinueEvent);
  Frame(CPauseMenu::kTutorialSkipEvent);
  // The level ends with the skip button down; the next level's pause logic starts.
  g_PauseScreen.Shutdown();
  g_PauseScreen.Init();
  Ask(0x71);
  Frame(0);
  EXPECT_TRUE(Texts().IsShowing());
  EXPECT_TRUE(Paused());
  PressAndLetGo(CPauseMenu::kTutorialContinueEvent);
  EXPECT_FALSE(Paused());
}

TEST_F(TutorialPause, TheSkipButtonEndsThePauseAndDropsTheWaitingOnes) {
  Ask(0x61);
  Ask(0x62);
  Ask(0x63);
  PressAndLetGo(CPauseMenu::kTutorialSkipEvent);
  EXPECT_FALSE(Texts().IsShowing());
  EXPECT_FALSE(Paused());
  EXPECT_EQ(Texts().GetPendingCount(), 0);
  // A button let go while no tutorial shows does nothing.
  PressAndLetGo(CPauseMenu::kTutorialContinueEvent);
  EXPECT_FALSE(Paused());
}

}  // namespace
}  // namespace tutorial_text_manager_test
