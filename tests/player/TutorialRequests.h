#pragma once
// The tutorials a player's actions ask for, read one at a time. Pausing is allowed, the
// front end takes the requests (input's steps, put back as they were afterwards) and
// the player is made the scene's only avatar (a request needs all three); each read
// takes the tutorial asked for and cancels the request, so the next action may ask
// again.

#include <gtest/gtest.h>

#include <cstdint>

#include "input/InputSteps.h"
#include "player/Player/Player.h"
#include "scene/CScene.h"
#include "tests/support/SavedHooks.h"
#include "ui/CPauseMenu.h"
#include "ui/TutorialManager.h"
#include "ui/UiServices.h"

namespace playertest {

class TutorialRequests {
 public:
  void Listen(Player* player) {
    FillInputSteps();
    g_PauseScreen.Init();
    g_PauseScreen.EnablePauseGame();
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(player));
    m_manager = TutorialManager::GetTutorialManager();
    ASSERT_NE(m_manager, nullptr);
  }

  // The tutorial asked for since the last read; -1 when none was.
  int32_t TakeAsked() {
    const int32_t tutorial = m_manager->GetCurrentTutorial();
    m_manager->HideTutorial();
    return tutorial;
  }

 private:
  kestrel::test::SavedHooks<kestrel::input::Steps> m_savedSteps{kestrel::input::g_steps};
  TutorialManager* m_manager = nullptr;
};

}  // namespace playertest
