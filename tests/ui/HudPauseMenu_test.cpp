// The HUD pause menu of a one-player game: the pause button's pause shows it reset to
// resume; the items wrap; the select input acts on its release, resuming, or opening
// the confirmation of restart and quit, which confirms or cancels; and it freezes while
// a controller problem holds the game.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/PauseReasons.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "input/IHookInput.h"
#include "tests/support/SavedHooks.h"
#include "ui/CPauseMenu.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudColours.h"
#include "ui/hud/HudPauseMenu.h"
#include "ui/hud/HudSteps.h"
#include "ui/hud/RichTextBox.h"
#include "ui/hud/SpriteObject.h"

namespace hud_pause_menu_test {

// Alpha is compared as well, so two colours that differ only in opacity do not match.
bool SameColour(const CColor& a, const CColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

using Menu = hud::HudPauseMenu;

// A pad with at most one input down: it answers 1 for the held event on port 0 and 0 for any other
// event or port, so a test drives the menu by changing one number between frames.
class HeldInput : public IHookInput {
 public:
  int32_t Execute(int32_t, uint8_t port, uint16_t event, uint32_t, uint8_t) override {
    return port == 0 && event == held ? 1 : 0;
  }
  uint16_t held = 0;
};

// SetUp passes these to Init in array order as resume, options, restart and quit. Init gets ids,
// not pointers, so they must differ from each other, from the alert's 105 and from the menu's own
// 100, which share the layer.
constexpr unsigned int kItemIds[Menu::kItemCount] = {101, 102, 103, 104};
constexpr unsigned int kAlertId = 105;

// The level change hook set in SetUp captures nothing, so its record lives outside the fixture;
// SetUp empties it to keep one test's requests out of the next.
std::vector<uint32_t> g_levelChanges;

// A display of one local player whose pause layer holds what the layout would: the four
// item texts, the alert background and the menu.
class HudPauseMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    g_GameSettings.AttachCoreSettings(&core_);
    // Read before hud_ is initialised, so that TearDown puts back the display that was active
    // before the test.
    savedHud_ = CHeadsUpDisplay::sm_pActiveHUD;
    hud_.Initialize(0);
    HudManager& pause = hud_.GetManager(CHeadsUpDisplay::kPauseLayer);
    for (unsigned int id : kItemIds) pause.Add(new FontObject(id), HudManager::kModeNormal);
    SpriteObject* alert = new SpriteObject(static_cast<int>(kAlertId));
    alert->SetSize(300, 120);
    pause.Add(alert, HudManager::kModeNormal);
    menu_ = new Menu(100);
    pause.Add(menu_, HudManager::kModeNormal);
    menu_->Init(kItemIds[0], kItemIds[1], kItemIds[2], kItemIds[3], kAlertId);
    hud_.SetPauseMenu(menu_);
    // This memory belongs to the class and outlives a single menu. The quit test ends with the
    // confirm input still down, and without the reset that press could carry over into the next
    // test.
    Menu::ResetInputMemory();
    g_levelChanges.clear();
    kestrel::game::g_services.requestLevelChange = [](uint32_t level) {
      g_levelChanges.push_back(level);
      return true;
    };
    // Connects the menu's resume step to the real pause screen, whose IsResumeRequested the select
    // test reads.
    kestrel::hud::g_steps.requestResume = [] { g_PauseScreen.RequestResume(); };
    g_inputMgr.SetHook(&input_);
    // Pausing comes last, when the menu, the hooks and the input are in place; each test therefore
    // begins already paused by the button.
    g_PauseScreen.PauseGame(CPauseMenu::PT_PAUSE_BUTTON, 0);
  }
  // The input hook and the core settings point at members of the fixture, so both are detached
  // before it is destroyed. The mask 0xFFFF ends the pause for all sixteen low reason bits,
  // whichever of them a test left set.
  void TearDown() override {
    g_inputMgr.SetHook(nullptr);
    g_PauseScreen.UnpauseGame(0xFFFF, 0);
    hud_.ReleaseSprites();
    for (int layer = 0; layer < CHeadsUpDisplay::kLayerCount; ++layer) {
      hud_.GetManager(static_cast<CHeadsUpDisplay::Layer>(layer)).ClearObjects();
    }
    CHeadsUpDisplay::sm_pActiveHUD = savedHud_;
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  // One paused frame with the input held (0: none).
  void Frame(uint16_t held) {
    input_.held = held;
    hud_.UpdatePauseHud(1.0f);
  }
  // The second frame gives the release that select waits for, and lets the same input count as a
  // new press next time: two calls with the next input move from resume to restart.
  void PressAndLetGo(uint16_t input) {
    Frame(input);
    Frame(0);
  }

  // Built with the fixture, before SetUp overwrites the two hook tables.
  kestrel::test::SavedHooks<kestrel::game::Services> savedServices_{kestrel::game::g_services};
  kestrel::test::SavedHooks<kestrel::hud::Steps> savedSteps_{kestrel::hud::g_steps};
  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  CHeadsUpDisplay* savedHud_ = nullptr;
  CHeadsUpDisplay hud_;
  HeldInput input_;
  Menu* menu_ = nullptr;
};

TEST_F(HudPauseMenuTest, ThePauseButtonsPauseShowsTheMenuAtResumeAndItsEndHidesIt) {
  EXPECT_TRUE(CHeadsUpDisplay::sm_bPauseHudEnabled);
  EXPECT_FALSE(CHeadsUpDisplay::IsDrawEnabled());
  EXPECT_EQ(menu_->GetSelectedItem(), Menu::kResume);
  EXPECT_EQ(menu_->GetMenuState(), Menu::kMenuActive);
  EXPECT_TRUE(SameColour(menu_->GetItem(1)->m_color, hud::UnselectedColor));
  g_PauseScreen.UnpauseGame(CPauseMenu::PT_PAUSE_BUTTON, 0);
  EXPECT_FALSE(CHeadsUpDisplay::sm_bPauseHudEnabled);
  EXPECT_TRUE(CHeadsUpDisplay::IsDrawEnabled());
}

TEST_F(HudPauseMenuTest, TheSelectionWrapsBothWaysAndTheSelectedItemStandsOut) {
  PressAndLetGo(Menu::kPreviousInput);
  EXPECT_EQ(menu_->GetSelectedItem(), Menu::kQuit);
  EXPECT_TRUE(SameColour(menu_->GetItem(Menu::kQuit)->m_color, hud::SelectedColor));
  PressAndLetGo(Menu::kNextInput);
  EXPECT_EQ(menu_->GetSelectedItem(), Menu::kResume);
  EXPECT_TRUE(SameColour(menu_->GetItem(Menu::kQuit)->m_color, hud::UnselectedColor));
  EXPECT_TRUE(SameColour(menu_->GetItem(Menu::kResume)->m_color, hud::SelectedColor));
}

TEST_F(HudPauseMenuTest, SelectActsOnItsReleaseAndResumeEndsThePause) {
  Frame(Menu::kSelectInput);
  // A second held frame shows that neither the press nor holding it resumes; the request appears
  // with the empty frame that follows.
  Frame(Menu::kSelectInput);
  EXPECT_FALSE(g_PauseScreen.IsResumeRequested());
  Frame(0);
  EXPECT_TRUE(g_PauseScreen.IsResumeRequested());
  // The release only records a request. The pause screen's own Update then clears the button's
  // reason bit and turns normal drawing back on.
  g_PauseScreen.Update(1.0f);
  EXPECT_EQ(kestrel::game::g_pauseReasons & CPauseMenu::PT_PAUSE_BUTTON, 0);
  EXPECT_TRUE(CHeadsUpDisplay::IsDrawEnabled());
}

TEST_F(HudPauseMenuTest, RestartAsksFirstAndACancelGoesBackToTheSameItem) {
  PressAndLetGo(Menu::kNextInput);
  PressAndLetGo(Menu::kNextInput);
  PressAndLetGo(Menu::kSelectInput);
  EXPECT_EQ(menu_->GetMenuState(), Menu::kAlertDialog);
  EXPECT_STREQ(menu_->GetAlertTextBox()->GetText(), "zzz PAUSE_RestartAlert");
  EXPECT_TRUE(menu_->GetAlertBackground()->m_bVisible);
  EXPECT_FALSE(menu_->m_bVisible);
  PressAndLetGo(Menu::kCancelInput);
  EXPECT_EQ(menu_->GetMenuState(), Menu::kMenuActive);
  EXPECT_EQ(menu_->GetSelectedItem(), Menu::kRestart);
  EXPECT_FALSE(menu_->GetAlertBackground()->m_bVisible);
  EXPECT_TRUE(g_levelChanges.empty());
}

TEST_F(HudPauseMenuTest, ConfirmingQuitGoesToTheShellLevel) {
  PressAndLetGo(Menu::kPreviousInput);
  PressAndLetGo(Menu::kSelectInput);
  EXPECT_STREQ(menu_->GetAlertTextBox()->GetText(), "zzz PAUSE_QuitAlert");
  // One held frame is enough here: unlike select, confirm acts on the press. The menu then returns
  // to its active state with resume selected, not quit.
  Frame(Menu::kConfirmInput);
  EXPECT_EQ(g_levelChanges, std::vector<uint32_t>{Menu::kShellLevelId});
  EXPECT_EQ(menu_->GetMenuState(), Menu::kMenuActive);
  EXPECT_EQ(menu_->GetSelectedItem(), Menu::kResume);
}

TEST_F(HudPauseMenuTest, AControllerProblemFreezesTheMenu) {
  g_PauseScreen.PauseGame(CPauseMenu::PT_CONTROLLER_LOST, 0);
  // This press and release fall wholly within the controller pause. The later press reaches
  // options, one step from resume, so the frozen one was dropped and not stored up.
  PressAndLetGo(Menu::kNextInput);
  EXPECT_EQ(menu_->GetSelectedItem(), Menu::kResume);
  g_PauseScreen.UnpauseGame(CPauseMenu::PT_CONTROLLER_LOST, 0);
  PressAndLetGo(Menu::kNextInput);
  EXPECT_EQ(menu_->GetSelectedItem(), Menu::kOptions);
}

}  // namespace hud_pause_menu_test
