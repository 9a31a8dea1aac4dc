#pragma once
// The player's steps (player/interfaces/PlayerSteps.h) filled as the game's start-up fills them:
// the script classes' and the heads-up display's. Put back as they were when the object
// goes. Make it a member of the fixture (or a local of the test) before the player acts.

#include "player/interfaces/PlayerSteps.h"
#include "script/PlayerScriptSteps.h"
#include "tests/support/SavedHooks.h"
#include "ui/UiServices.h"

namespace playertest {

class FilledPlayerSteps {
 public:
  FilledPlayerSteps() {
    FillPlayerScriptSteps();
    FillPlayerHudSteps();
  }

 private:
  kestrel::test::SavedHooks<kestrel::player::Steps> saved_{kestrel::player::g_steps};
};

}  // namespace playertest
