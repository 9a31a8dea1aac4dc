/*
 * Moves one tutorial at a time through request, showing and hiding. ShowTutorial and HideTutorial
 * change only the state and the stored type; Update does the pausing, the seen mark and the
 * resuming. Update must therefore keep running while the game is paused, or a hidden tutorial
 * would never release its pause.
 */
#include "ui/TutorialManager.h"

#include "core/Print.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "input/GestureOptions.h"
#include "player/IAvatarContext.h"
#include "player/Player.h"
#include "scene/CScene.h"
#include "ui/CPauseMenu.h"

bool g_bDisableAllTutorials = false;

// The profile keeps one seen mark per tutorial type.
static_assert(sizeof(SPlayerProfile::tutorialShown) == TutorialManager::kTutorialTypes);

namespace {

TutorialManager* s_tutorialManager = nullptr;

// Without the service the answer is no, so a multiplayer level then refuses tutorials.
bool ShellLevelRunning() {
  const auto shell = kestrel::game::g_services.levelIsShell;
  return shell != nullptr && shell();
}

// The profile's byte that marks the tutorial seen; null without a settings block.
uint8_t* ShownFlag(TutorialManager::TutorialType type) {
  SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  return core != nullptr ? &core->profile.tutorialShown[type] : nullptr;
}

// Whether the player uses the gesture the tutorial explains; the grenade and
// parachute tutorials explain no gesture.
bool UsesGesture(TutorialManager::TutorialType type, int player) {
  const bool multiplayer = g_GameSettings.CurrentLevelIsMultiplayer();
  switch (type) {
    case TutorialManager::TUTORIAL_RELOAD: return usingReloadGesture(player, multiplayer);
    case TutorialManager::TUTORIAL_MELEE: return usingMeleeGesture(player, multiplayer);
    case TutorialManager::TUTORIAL_ABOUT_FACE: return using180Gesture(player, multiplayer);
    case TutorialManager::TUTORIAL_CROUCH: return usingStanceGesture(player, multiplayer);
    case TutorialManager::TUTORIAL_ZOOM: return usingZoomGesture(player, multiplayer);
    default: return true;
  }
}

}  // namespace

TutorialManager* TutorialManager::GetTutorialManager() {
  if (s_tutorialManager == nullptr) {
    const char* previousLabel = VOP_getallocid();
    // The label is in force for this one allocation and the previous one is put back after it, so
    // later allocations do not carry it.
    VOP_setallocid("TutorialManager.cpp:34");
    s_tutorialManager = new TutorialManager;
    VOP_setallocid(previousLabel);
  }
  return s_tutorialManager;
}

// A tutorial type outside the table has no seen mark to keep and is refused too.
bool TutorialManager::RequestAllowed(TutorialType type, int player) {
  // This test has to come before ShownFlag, which indexes the profile's array with the type
  // unchecked.
  if (type < 0 || type >= kTutorialTypes) return false;
  if (g_bDisableAllTutorials) return false;
  const uint8_t* shown = ShownFlag(type);
  // Without a settings block there is nowhere to mark the tutorial seen, so the request is
  // refused.
  if (shown == nullptr || *shown != 0) return false;
  if (!g_PauseScreen.IsPauseEnabled() || g_PauseScreen.GetPauseReasons() != 0) return false;
  if (g_GameSettings.CurrentLevelIsMultiplayer() && !ShellLevelRunning()) return false;
  SceneNode* avatar = CScene::g_scene.GetAvatar(player);
  if (avatar == nullptr) return false;
  const Player* playerObject = SceneNodeCast<Player>(avatar);
  // A node that does not cast to Player skips the parachute test and goes on to the gesture test.
  if (playerObject != nullptr && playerObject->IsEnabled(IAvatarContext::kParachutingFlag) &&
      type != TUTORIAL_PARACHUTE) {
    return false;
  }
  return UsesGesture(type, player);
}

void TutorialManager::ShowTutorial(TutorialType type, int player) {
  if (!RequestAllowed(type, player)) return;
  switch (m_state) {
    case TS_IDLE:
      // Nothing is paused yet. For type 2 the state goes to TS_SHOW_REQUESTED with m_tutorial 2,
      // and the pause waits for an Update that finds no pause reasons.
      m_state = TS_SHOW_REQUESTED;
      m_tutorial = type;
      break;
    case TS_SHOW_REQUESTED:
      PRINT_string(kTutorialDebugChannel, "%s: can't show tutorial %d, waiting for %d to start\n", "ShowTutorial",
                   static_cast<int>(type), static_cast<int>(m_tutorial));
      break;
    case TS_SHOWING:
      PRINT_string(kTutorialDebugChannel, "%s: can't show tutorial %d, already showing %d\n", "ShowTutorial",
                   static_cast<int>(type), static_cast<int>(m_tutorial));
      break;
    default:
      break;
  }
}

void TutorialManager::HideTutorial() {
  switch (m_state) {
    case TS_IDLE:
      PRINT_string(kTutorialDebugChannel, "%s: can't hide tutorial, there isn't one\n", "HideTutorial");
      break;
    case TS_SHOW_REQUESTED:
      // The game was not paused for this request and the seen mark was not set, so there is
      // nothing to resume and the same tutorial can be requested again.
      m_state = TS_IDLE;
      m_tutorial = -1;
      break;
    case TS_SHOWING:
      // m_tutorial keeps its type until Update finishes the hide, and until then a new request
      // changes nothing.
      m_state = TS_HIDE_REQUESTED;
      break;
    default:
      PRINT_string(kTutorialDebugChannel, "%s: can't hide tutorial, waiting for update to resume\n", "HideTutorial");
      break;
  }
}

// A request waits while the game is paused for another reason; the game resumes the
// tutorial's pause through the pause logic's resume request.
void TutorialManager::Update() {
  if (m_state == TS_SHOW_REQUESTED) {
    if (g_PauseScreen.GetPauseReasons() != 0) return;
    g_PauseScreen.PauseGame(CPauseMenu::PT_TUTORIAL, 0);
    m_state = TS_SHOWING;
    // The mark is set here and not at the request, so a request cancelled while waiting does not
    // use up the tutorial.
    if (uint8_t* shown = ShownFlag(static_cast<TutorialType>(m_tutorial))) *shown = 1;
  } else if (m_state == TS_HIDE_REQUESTED) {
    // If the pause has already ended there is nothing to resume, but the state still returns to
    // idle so that new requests are taken.
    if (g_PauseScreen.GetPauseReasons() != 0) g_PauseScreen.RequestResume();
    m_state = TS_IDLE;
    m_tutorial = -1;
  }
}
