/*
 * Connects movie commands and variable queries to the game's level flow. Initialize registers the
 * handlers under name CRCs and Shutdown removes the same keys; in between, the movie layer calls
 * the static handlers with the decoded items. Level data comes through the hooks in
 * g_frontEndSteps, and actions go out through the game services, the pause screen, the active HUD
 * or the tutorial manager. The name and type lists share one index order, which is also the order
 * LevelLoadLevel takes its index from.
 */
#include "ui/UILevelHandler.h"

#include <cstring>

#include "core/NameCrc.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "ui/CPauseMenu.h"
#include "ui/FrontEndSteps.h"
#include "ui/TutorialManager.h"
#include "ui/frontend/MovieCommandMaps.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/URLEncoder.h"
#include "ui/frontend/VyxAuxZQGLVESK.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudPauseMenu.h"

namespace kestrel::ui {
// constinit rules out a run-time constructor, so other files' start-up code cannot meet the hooks
// before they are initialized.
constinit FrontEndSteps g_frontEndSteps;
}  // namespace kestrel::ui

namespace {

using kestrel::ui::FrontEndLevel;
using kestrel::ui::g_frontEndSteps;

constexpr int32_t kLevelNamesBytes = 2048;
constexpr int32_t kLevelTypesBytes = 1024;
// A display name as one element of the level list.
constexpr size_t kLevelNameScratch = 104;

// While the hook is unset the count is 0, and both list replies carry no items.
int32_t UiLevelCount() { return g_frontEndSteps.levelCount != nullptr ? g_frontEndSteps.levelCount() : 0; }

bool UiLevelAt(int32_t index, FrontEndLevel& level) {
  // Only negative indices are refused here; the upper bound is left to the hook's own result.
  return index >= 0 && g_frontEndSteps.levelAt != nullptr && g_frontEndSteps.levelAt(index, &level);
}

bool UiRequestLevelChange(uint32_t level) {
  // The next level is recorded before the change is asked for, so it is already in place if the
  // service acts at once.
  g_GameSettings.SetNextLevelCrc(level);
  auto* const change = kestrel::game::g_services.requestLevelChange;
  return change != nullptr && change(level);
}

struct UiLevelCommand {
  uint32_t key;
  MovieCommandMaps::CommandHandler handler;
};

// Lets a command name stay registered while having no effect.
void UiLevelNothing(URLDecoder&) {}

// Initialize and Shutdown both walk this table, so a command added here is registered and
// unregistered without further edits.
const UiLevelCommand kUiLevelCommands[] = {
    {NameCrc("levelLoadLevel"), CUILevelHandler::LevelLoadLevel},
    {NameCrc("levelLoadExecDemo"), UiLevelNothing},
    {NameCrc("levelLoadQABuild"), UiLevelNothing},
    {NameCrc("levelQuitLevel"), CUILevelHandler::LevelQuitLevel},
    {NameCrc("levelRestartLevel"), CUILevelHandler::LevelRestartLevel},
    {NameCrc("levelResumeLevel"), CUILevelHandler::LevelResumeLevel},
    {NameCrc("levelReturnToHudPause"), CUILevelHandler::LevelReturnToHudPause},
};

// LoadLevelNames and LoadLevelTypes spell these names again in their replies; a renamed query has
// to change in both places.
constexpr uint32_t kUiLevelNamesKey = NameCrc("levelNames");
constexpr uint32_t kUiLevelTypesKey = NameCrc("levelTypes");
constexpr uint32_t kUiBeginTutorialKey = 0x53D2226E;
constexpr uint32_t kUiEndTutorialKey = 0x319A6F9F;

}  // namespace

void CUILevelHandler::Initialize() {
  for (const UiLevelCommand& command : kUiLevelCommands) {
    MovieCommandMaps::RegisterFSCommandHandler(command.key, command.handler);
  }
  MovieCommandMaps::RegisterLoadVariablesHandler(kUiLevelNamesKey, LoadLevelNames);
  MovieCommandMaps::RegisterLoadVariablesHandler(kUiLevelTypesKey, LoadLevelTypes);
}

void CUILevelHandler::Shutdown() {
  for (const UiLevelCommand& command : kUiLevelCommands) MovieCommandMaps::UnregisterFSCommandHandler(command.key);
  MovieCommandMaps::UnregisterLoadVariablesHandler(kUiLevelNamesKey);
  MovieCommandMaps::UnregisterLoadVariablesHandler(kUiLevelTypesKey);
}

void CUILevelHandler::LevelLoadLevel(URLDecoder& items) {
  const int32_t index = items.Int(0);
  FrontEndLevel level;
  // A level with id 0 counts as absent, so an entry can hold a place in the list without being
  // launchable.
  if (!UiLevelAt(index, level) || level.id == 0) {
    VyxAuxZQGLVESK_DebugPrint("UILevelHandler: Can't switch to lvl idx %d (not present in level list)\n", index);
    return;
  }
  UiRequestLevelChange(level.id);
}

// Quitting is a change to the shell level, by the same path as launching one.
void CUILevelHandler::LevelQuitLevel(URLDecoder&) { UiRequestLevelChange(kestrel::game::kShellLevelCrc); }

void CUILevelHandler::LevelRestartLevel(URLDecoder&) {
  // The game flow restarts a finished level from its start.
  if (auto* const finish = kestrel::game::g_services.finishLevel) finish(true, false);
}

void CUILevelHandler::LevelResumeLevel(URLDecoder&) { g_PauseScreen.RequestResume(); }

void CUILevelHandler::LevelReturnToHudPause(URLDecoder&) {
  // Without an active HUD, or with one that has no pause menu, the command does nothing.
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud::HudPauseMenu* menu = hud != nullptr ? hud->GetPauseMenu() : nullptr) menu->ReturningFromFlashOptionsScreen();
}

URLEncoder CUILevelHandler::LoadLevelNames(URLDecoder&) {
  URLEncoder reply(kLevelNamesBytes);
  reply.SetCommand("levelNames");
  const int32_t count = UiLevelCount();
  for (int32_t i = 0; i < count; ++i) {
    FrontEndLevel level;
    // The zero fill and the copy of at most 103 characters together guarantee a terminator, which
    // strncpy alone does not write for a longer name.
    char name[kLevelNameScratch] = {};
    if (UiLevelAt(i, level) && level.displayName != nullptr) {
      std::strncpy(name, level.displayName, sizeof name - 1);
      // A name stays one element of the list, and no name may end the variable.
      for (char* c = name; *c != '\0'; ++c) {
        // A name "A,B=1" goes out as "A-B-1". Left alone, its comma would make two items and shift
        // the index of the levels after it.
        if (*c == ',' || *c == '&' || *c == '=') *c = '-';
      }
    }
    // A level that cannot be read, or has no name, still adds an empty item, so item i stays level
    // i.
    reply.AppendItem(name);
  }
  return reply;
}

URLEncoder CUILevelHandler::LoadLevelTypes(URLDecoder&) {
  URLEncoder reply(kLevelTypesBytes);
  reply.SetCommand("levelTypes");
  const int32_t count = UiLevelCount();
  for (int32_t i = 0; i < count; ++i) {
    FrontEndLevel level;
    // An unreadable level sends type 0 to keep the types in step with the names.
    reply.AppendValue(UiLevelAt(i, level) ? level.type : 0);
  }
  return reply;
}

void UITutorialHandler::Initialize() {
  MovieCommandMaps::RegisterFSCommandHandler(kUiBeginTutorialKey, BeginTutorial);
  MovieCommandMaps::RegisterFSCommandHandler(kUiEndTutorialKey, EndTutorial);
}

void UITutorialHandler::Shutdown() {
  MovieCommandMaps::UnregisterFSCommandHandler(kUiBeginTutorialKey);
  MovieCommandMaps::UnregisterFSCommandHandler(kUiEndTutorialKey);
}

void UITutorialHandler::BeginTutorial(URLDecoder&) {}

void UITutorialHandler::EndTutorial(URLDecoder&) {
  // Hiding only changes the manager's state; a tutorial already showing keeps its pause until the
  // manager's next Update.
  if (TutorialManager* tutorials = TutorialManager::GetTutorialManager()) tutorials->HideTutorial();
}
