// The tutorial manager: which requests it drops, how a request becomes the game's
// pause for the tutorial and the tutorial's end the resume, the debug lines of
// requests and hides that meet another state, and the overhead map's conversions.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CVector3.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "input/GestureOptions.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "tests/support/SavedHooks.h"
#include "ui/CPauseMenu.h"
#include "ui/CUIManager.h"
#include "ui/OverheadMap.h"
#include "ui/TutorialManager.h"

namespace tutorial_manager_test {

using TT = TutorialManager::TutorialType;

// The level the game flow reports: its type, and whether it is the shell.
int32_t g_levelType = 0;
bool g_shell = false;

bool CurrentLevel(kestrel::game::CurrentLevelInfo* info) {
  // Only the type is filled in; a test changes the level by setting the two globals, which these
  // hooks read at each call.
  info->type = g_levelType;
  return true;
}
bool LevelIsShell() { return g_shell; }

// The avatar of local player 0.
Player& TestPlayer() {
  // One player serves all the tests in this process, so a flag set on it, such as the parachute's,
  // lasts until it is cleared; the fixture's TearDown does that.
  static Player player;
  return player;
}

TutorialManager& Manager() {
  TutorialManager* manager = TutorialManager::GetTutorialManager();
  EXPECT_NE(manager, nullptr);
  return *manager;
}

// A level of one player on a fresh profile (every gesture on), pausing enabled and
// nothing paused, the controller checks not armed (the tests run the manager's frame
// themselves).
class Tutorials : public testing::Test {
 protected:
  void SetUp() override {
    savedCore_ = g_GameSettings.GetCoreSettings();
    // Clearing the whole settings block leaves each tutorial marked as not seen. The port and the
    // gesture options are set after it because it would wipe them.
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.lockedPort = SCoreGameSettings::kNoLockedPort;
    core_.profile.controllerOptions.TotalReset();
    g_GameSettings.AttachCoreSettings(&core_);
    kestrel::game::g_services.currentLevel = CurrentLevel;
    kestrel::game::g_services.levelIsShell = LevelIsShell;
    g_levelType = 0;
    g_shell = false;
    // The scene is emptied before the avatar is added, so the player takes slot 0, the player
    // number most requests here use.
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&TestPlayer()));
    g_PauseScreen.Init();
    g_PauseScreen.EnablePauseGame();
  }
  void TearDown() override {
    // Ended first, while the pause screen and the settings are still in place, because leaving a
    // shown tutorial goes through both the manager's update and the pause screen's.
    EndAnyTutorial();
    // The mask covers the low sixteen reason bits, so a pause a test made itself, such as the HOME
    // menu's, is lifted along with the tutorial's.
    g_PauseScreen.UnpauseGame(0xFFFF, 0);
    g_PauseScreen.DisablePauseGame();
    g_PauseScreen.Shutdown();
    CUIManager::Shutdown();
    TestPlayer().Disable(IAvatarContext::kParachutingFlag);
    CScene::g_scene.Reset();
    g_bDisableAllTutorials = false;
    // Done last, since core_ belongs to the fixture and the global settings must not keep pointing
    // at it once the fixture is gone.
    g_GameSettings.AttachCoreSettings(savedCore_);
  }

  // Back to idle from any state, the game resumed.
  static void EndAnyTutorial() {
    // The three calls cover each state: a waiting request is cancelled by the hide alone, while a
    // shown tutorial needs the manager's update to ask for the resume and the pause screen's
    // update to carry it out.
    Manager().HideTutorial();
    Manager().Update();
    g_PauseScreen.Update(1.0f);
  }
  bool Shown(TT type) const { return core_.profile.tutorialShown[type] != 0; }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  // Built with the fixture, before SetUp replaces two of the service hooks; TearDown itself does
  // not touch them.
  kestrel::test::SavedHooks<kestrel::game::Services> hooks_{kestrel::game::g_services};
};

// The manager's debug lines printed while `action` runs.
template <typename Action>
std::string DebugLines(Action action) {
  const bool wasOn = (PRINT_channel(kTutorialDebugChannel).flags & PRINT_ENABLED) != 0;
  // The channel must be on during the action, or an expected line would be missing and an expected
  // silence would prove nothing. Its earlier state is put back afterwards.
  PRINT_setchannelstate(kTutorialDebugChannel, true);
  testing::internal::CaptureStdout();
  action();
  std::string lines = testing::internal::GetCapturedStdout();
  PRINT_setchannelstate(kTutorialDebugChannel, wasOn);
  return lines;
}

TEST_F(Tutorials, ARequestIsDroppedUnlessTheMomentSuits) {
  const struct Case {
    const char* what;
    TT type;
    int player;
    // A plain function pointer, so the lambdas capture nothing and reach the moment's state
    // through globals, the profile through g_GameSettings included.
    void (*arrange)();
    bool accepted;
  } cases[] = {
      {"a moment that suits", TutorialManager::TUTORIAL_RELOAD, 0, [] {}, true},
      {"every tutorial switched off", TutorialManager::TUTORIAL_RELOAD, 0, [] { g_bDisableAllTutorials = true; }, false},
      {"the tutorial already seen", TutorialManager::TUTORIAL_RELOAD, 0,
       [] { g_GameSettings.GetProfile().tutorialShown[TutorialManager::TUTORIAL_RELOAD] = 1; }, false},
      {"another tutorial seen", TutorialManager::TUTORIAL_RELOAD, 0,
       [] { g_GameSettings.GetProfile().tutorialShown[TutorialManager::TUTORIAL_MELEE] = 1; }, true},
      {"pausing switched off", TutorialManager::TUTORIAL_RELOAD, 0, [] { g_PauseScreen.DisablePauseGame(); }, false},
      {"the game paused for the HOME menu", TutorialManager::TUTORIAL_RELOAD, 0,
       [] { g_PauseScreen.PauseGame(CPauseMenu::PT_HOME_MENU, 0); }, false},
      {"a multiplayer map", TutorialManager::TUTORIAL_GRENADE, 0, [] { g_levelType = 3; }, false},
      {"a multiplayer map while the shell runs", TutorialManager::TUTORIAL_GRENADE, 0,
       [] {
         g_levelType = 3;
         // The level type alone refuses the request in the row before; with the shell running the
         // same type is accepted.
         g_shell = true;
       },
       true},
      // (Not slot 1: the slot just past the scene's avatars answers the avatar it last
      // held, which another test may have left there.)
      {"a player without an avatar", TutorialManager::TUTORIAL_GRENADE, 3, [] {}, false},
      {"a player under a parachute", TutorialManager::TUTORIAL_GRENADE, 0,
       [] { TestPlayer().Enable(IAvatarContext::kParachutingFlag); }, false},
      {"the parachute tutorial under a parachute", TutorialManager::TUTORIAL_PARACHUTE, 0,
       [] { TestPlayer().Enable(IAvatarContext::kParachutingFlag); }, true},
      {"the reload gesture off", TutorialManager::TUTORIAL_RELOAD, 0, [] { setReloadGesture(0, false, false); }, false},
      {"the melee gesture off", TutorialManager::TUTORIAL_MELEE, 0, [] { setMeleeGesture(0, false, false); }, false},
      {"the about-face gesture off", TutorialManager::TUTORIAL_ABOUT_FACE, 0, [] { set180Gesture(0, false, false); },
       false},
      {"the stance gesture off", TutorialManager::TUTORIAL_CROUCH, 0, [] { setStanceGesture(0, false, false); }, false},
      {"the zoom gesture off", TutorialManager::TUTORIAL_ZOOM, 0, [] { setZoomGesture(0, false, false); }, false},
      {"the zoom gesture on, the others off", TutorialManager::TUTORIAL_ZOOM, 0,
       [] {
         // Zoom stays on while two other gestures go off, so a tutorial depends on its own gesture
         // and not on the rest.
         setReloadGesture(0, false, false);
         setStanceGesture(0, false, false);
       },
       true},
      {"the grenade tutorial, every gesture off", TutorialManager::TUTORIAL_GRENADE, 0,
       [] {
         // With the five gestures off the request still passes: the grenade tutorial is tied to
         // none of them.
         setReloadGesture(0, false, false);
         setMeleeGesture(0, false, false);
         set180Gesture(0, false, false);
         setStanceGesture(0, false, false);
         setZoomGesture(0, false, false);
       },
       true},
      {"the parachute tutorial, every gesture off", TutorialManager::TUTORIAL_PARACHUTE, 0,
       [] {
         setReloadGesture(0, false, false);
         setMeleeGesture(0, false, false);
         set180Gesture(0, false, false);
         setStanceGesture(0, false, false);
         setZoomGesture(0, false, false);
       },
       true},
      {"a type outside the table", static_cast<TT>(7), 0, [] {}, false},
      {"a negative type", static_cast<TT>(-1), 0, [] {}, false},
  };
  for (const Case& c : cases) {
    c.arrange();
    Manager().ShowTutorial(c.type, c.player);
    // A refused request must leave no trace: the state stays idle and the current tutorial stays
    // -1.
    EXPECT_EQ(Manager().GetState(), c.accepted ? TutorialManager::TS_SHOW_REQUESTED : TutorialManager::TS_IDLE)
        << c.what;
    EXPECT_EQ(Manager().GetCurrentTutorial(), c.accepted ? c.type : -1) << c.what;
    // Undo: the request cancelled, the level and player as the fixture made them.
    if (c.accepted) Manager().HideTutorial();
    // The framework runs these once per test, so each row rebuilds the fixture by hand. TearDown
    // comes first because it reattaches the saved settings that SetUp then saves again; the last
    // SetUp is matched by the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(Tutorials, ARequestPausesTheGameForTheTutorialAndItsEndResumesIt) {
  Manager().ShowTutorial(TutorialManager::TUTORIAL_CROUCH, 0);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0) << "the request alone pauses nothing";
  EXPECT_FALSE(Shown(TutorialManager::TUTORIAL_CROUCH));

  // The manager's update turns the request into the pause, sets the UI's target state and marks
  // the tutorial seen, all in one call.
  Manager().Update();
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_SHOWING);
  EXPECT_EQ(Manager().GetCurrentTutorial(), TutorialManager::TUTORIAL_CROUCH);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), CPauseMenu::PT_TUTORIAL);
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_WAIT_UI_MEMORY) << "the UI starts at its next update";
  EXPECT_EQ(CUIManager::GetTargetGameState(), CUIManager::GS_TUTORIAL);
  EXPECT_TRUE(Shown(TutorialManager::TUTORIAL_CROUCH)) << "marked seen as it starts";

  // The UI has no tutorial movie: its next update starts it and ends the tutorial.
  CUIManager::Update(1.0f);
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_TUTORIAL);
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_HIDE_REQUESTED);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), CPauseMenu::PT_TUTORIAL) << "the update resumes, not the hide";

  // This update only asks for the resume and returns to idle; the pause reason stays until the
  // pause screen's own update below clears it.
  Manager().Update();
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_IDLE);
  EXPECT_EQ(Manager().GetCurrentTutorial(), -1);
  EXPECT_TRUE(g_PauseScreen.IsResumeRequested());
  g_PauseScreen.Update(1.0f);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0);
  EXPECT_FALSE(g_PauseScreen.IsResumeRequested());
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_NONE);

  // Nothing is paused and the manager is idle here, so the seen mark set at the start is what
  // refuses the request.
  Manager().ShowTutorial(TutorialManager::TUTORIAL_CROUCH, 0);
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_IDLE) << "a tutorial seen is never asked for again";
}

TEST_F(Tutorials, ARequestWaitsWhileTheGameIsPausedForAnotherReason) {
  Manager().ShowTutorial(TutorialManager::TUTORIAL_MELEE, 0);
  // The pause comes after the request, since a request made during it would be dropped instead of
  // kept waiting.
  g_PauseScreen.PauseGame(CPauseMenu::PT_HOME_MENU, 0);
  Manager().Update();
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_SHOW_REQUESTED);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), CPauseMenu::PT_HOME_MENU);
  EXPECT_FALSE(Shown(TutorialManager::TUTORIAL_MELEE));
  // The request was kept through the pause, so the next update starts it without a second
  // ShowTutorial.
  g_PauseScreen.UnpauseGame(CPauseMenu::PT_HOME_MENU, 0);
  Manager().Update();
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_SHOWING);
}

TEST_F(Tutorials, HidingARequestBeforeItStartsCancelsItAndPausesNothing) {
  Manager().ShowTutorial(TutorialManager::TUTORIAL_ZOOM, 0);
  // A request that has not started goes straight to idle, without the hide-requested state,
  // because there is no pause to undo.
  Manager().HideTutorial();
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_IDLE);
  EXPECT_EQ(Manager().GetCurrentTutorial(), -1);
  Manager().Update();
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0);
  EXPECT_FALSE(Shown(TutorialManager::TUTORIAL_ZOOM)) << "a cancelled request may come again";
}

TEST_F(Tutorials, SwitchingPausingOffOrOnHidesTheTutorial) {
  Manager().ShowTutorial(TutorialManager::TUTORIAL_RELOAD, 0);
  // The test never calls HideTutorial here: switching pausing off does it. A request still waiting
  // is cancelled at once.
  g_PauseScreen.DisablePauseGame();
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_IDLE) << "the request is cancelled";

  g_PauseScreen.EnablePauseGame();
  // The same tutorial can be asked for again because the cancelled request never marked it seen.
  Manager().ShowTutorial(TutorialManager::TUTORIAL_RELOAD, 0);
  Manager().Update();
  // This time the tutorial is showing, so the hide is only noted and the manager's next update
  // finishes it.
  g_PauseScreen.DisablePauseGame();
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_HIDE_REQUESTED);
  Manager().Update();
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_IDLE);
  CUIManager::Update(1.0f);  // the frame's UI update, which starts the UI in its tutorial state
  g_PauseScreen.Update(1.0f);
  EXPECT_EQ(g_PauseScreen.GetPauseReasons(), 0) << "the tutorial's pause is resumed";
}

TEST_F(Tutorials, ARequestOrHideThatMeetsAnotherStatePrintsWhyAndChangesNothing) {
  std::string lines = DebugLines([] {
    Manager().ShowTutorial(TutorialManager::TUTORIAL_RELOAD, 0);
    Manager().ShowTutorial(TutorialManager::TUTORIAL_MELEE, 0);
  });
  // The numbers printed are the tutorial types: 3 is melee, 1 reload and, further down, 0 grenade.
  EXPECT_EQ(lines, "ShowTutorial: can't show tutorial 3, waiting for 1 to start\n") << "the first request wins";
  EXPECT_EQ(Manager().GetCurrentTutorial(), TutorialManager::TUTORIAL_RELOAD);

  Manager().Update();
  lines = DebugLines([] { Manager().ShowTutorial(TutorialManager::TUTORIAL_GRENADE, 0); });
  EXPECT_EQ(lines, "") << "a request while the game is paused is dropped without a word";
  // Lifting the pause by hand leaves the manager showing, so the next request passes the pause
  // check and meets the state check, which prints.
  g_PauseScreen.UnpauseGame(CPauseMenu::PT_TUTORIAL, 0);
  lines = DebugLines([] { Manager().ShowTutorial(TutorialManager::TUTORIAL_GRENADE, 0); });
  EXPECT_EQ(lines, "ShowTutorial: can't show tutorial 0, already showing 1\n");
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_SHOWING);

  lines = DebugLines([] {
    // The first hide is accepted silently and the second prints, so the single line expected
    // belongs to the second.
    Manager().HideTutorial();
    Manager().HideTutorial();
  });
  EXPECT_EQ(lines, "HideTutorial: can't hide tutorial, waiting for update to resume\n");
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_HIDE_REQUESTED);

  Manager().Update();
  lines = DebugLines([] { Manager().HideTutorial(); });
  EXPECT_EQ(lines, "HideTutorial: can't hide tutorial, there isn't one\n");
  EXPECT_EQ(Manager().GetState(), TutorialManager::TS_IDLE);
}

TEST(OverheadMap, AWorldPointOrDirectionIsItsOwnMapPointOrDirection) {
  OverheadMap* map = OverheadMap::GetSingleton();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map, OverheadMap::GetSingleton());
  const CVector3 world(12.5f, -3.0f, 0.25f);
  CVector3 point(0.0f, 0.0f, 0.0f);
  // The result goes into the second argument, which starts at zero so that an untouched output
  // would fail. The three values are exact in binary, so plain equality is enough.
  map->GetMapCoord(world, point);
  EXPECT_EQ(point.x, 12.5f);
  EXPECT_EQ(point.y, -3.0f);
  EXPECT_EQ(point.z, 0.25f);
  CVector3 direction(0.0f, 0.0f, 0.0f);
  map->GetMapDirection(CVector3(0.0f, -1.0f, 0.0f), direction);
  EXPECT_EQ(direction.x, 0.0f);
  EXPECT_EQ(direction.y, -1.0f);
  EXPECT_EQ(direction.z, 0.0f);
}

}  // namespace tutorial_manager_test
