/*
 * Runs the movie-based UI of a level: starts it, feeds it controller input, advances and draws its
 * movies, and shuts it down. SetGameStateInGame only records the first request; the next Update
 * initialises the handlers and loads the screen. After that, a frame's Update delivers due
 * notices, turns device states into queued movie input, then either counts down to a level change
 * or advances the movies. The state lives in file-level statics, so there is a single UI. Update
 * and Draw share one gate, IsSafeToUpdateMovies, which holds movies still during controller
 * problems and for a while after a save state.
 */
#include "ui/CUIManager.h"

#include <algorithm>

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "input/SInputState.h"
#include "render/CDrawContextZQGL.h"
#include "render/CScreen.h"
#include "ui/CMPUIHandler.h"
#include "ui/CMoviePlayer.h"
#include "ui/CPauseMenu.h"
#include "ui/TutorialManager.h"
#include "ui/UILevelHandler.h"
#include "ui/UIManagerArguments.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/MovieCommandMaps.h"
#include "ui/frontend/UILoadSaveHandler.h"
#include "vui/Vyx.h"

int32_t CUIManager::s_campaign = 1;
int32_t CUIManager::s_mission = 1;
bool CUIManager::s_difficultyChosen = false;
bool CUIManager::s_bLockPortOnNextCntlrPushX = false;
bool CUIManager::s_bMemoryCardStarup = false;
CMoviePlayer* CUIManager::s_pMoviePlayer = nullptr;
// Each channel's button word at its last GetInput; presses and releases are the difference from
// it.
int32_t CUIManager::nPrevPadState[8] = {};

namespace {

// GetGameState's value. SetGameState moves the old value to s_gameStateFrom and makes the target
// equal to the new state.
int32_t s_gameState = CUIManager::GS_BOOT;
int32_t s_gameStateFrom = CUIManager::GS_NONE;
// The state a pending start-up enters.
int32_t s_gameStateTo = CUIManager::GS_BOOT;
bool s_initialized = false;
// Set by SetGameStateInGame; the next Update starts the UI.
bool s_startPending = false;
// The UI runs inside a level (entered through SetGameStateInGame).
bool s_inGame = false;
// Notices raised by SetGameStateInGame and delivered by the next Update that finds the UI
// initialised. Each flag is cleared before its call is made, so a notice goes out once.
bool s_autoSaveReportDue = false;
bool s_tutorialEndDue = false;
void (*s_autoSaveComplete)(bool saved) = nullptr;
// Milliseconds left before the level change; -1 when none is running.
int32_t s_levelChangeCountdown = -1;
// Gate evaluations still to be refused after a save state, not frames: Update and Draw can each
// use one up.
int32_t s_gateIgnoreCount = 0;
int32_t s_lastActivePort = -1;
// The port reported lost to the movies, -1 when none. It is kept so that the controller-back
// message names the same port, and so that the loss is queued once per freeze.
int32_t s_disconnectedPort = -1;

// Each channel's pointer position last sent to the movies.
struct UiSentPointer {
  bool sent = false;
  int x = 0;
  int y = 0;
};
UiSentPointer s_sentPointers[CUIManager::kChannels];

// The movies advance by whole elapsed frames times a frame's whole milliseconds.
const uint32_t kUiMillisecondsPerTick = static_cast<uint32_t>(1000.0f / kTicksPerSecond);

SCoreGameSettings* UiCoreSettings() { return g_GameSettings.GetCoreSettings(); }

// Without core settings the game counts as single player.
bool UiMultiplayerGame() {
  const SCoreGameSettings* core = UiCoreSettings();
  return core != nullptr && (core->mpGameFlags & SCoreGameSettings::kMultiplayer) != 0;
}

// A service that is not installed means this is not the shell level.
bool UiOnShellLevel() {
  auto* const shell = kestrel::game::g_services.levelIsShell;
  return shell != nullptr && shell();
}

// A stick byte as the movies read it: 1 gives 1.0, 128 gives 0.0, 255 about -1.0.
float UiStickValue(uint8_t b) { return -((static_cast<float>(b) - 1.0f) / 127.0f - 1.0f); }

struct UiQueuedButton {
  int32_t bit;
  int32_t inputType;
};

// The queue order of a frame's presses and releases.
constexpr UiQueuedButton kUiQueueOrder[] = {
    {CUIManager::UB_A, 302},     {CUIManager::UB_UP, 14},    {CUIManager::UB_DOWN, 15},  {CUIManager::UB_LEFT, 1},
    {CUIManager::UB_RIGHT, 2},   {CUIManager::UB_MINUS, 306}, {CUIManager::UB_TWO, 308}, {CUIManager::UB_ONE, 309},
    {CUIManager::UB_PLUS, 301},  {CUIManager::UB_B, 303},    {CUIManager::UB_C, 304},    {CUIManager::UB_Z, 305},
};

// The remote channel a game port reads; -1 when none.
int8_t UiChannelOfPort(int port) { return g_inputMgr.GetDeviceManager().GetPortNum(static_cast<uint8_t>(port)); }

}  // namespace

// Repeated calls do nothing until Shutdown. The multiplayer handler starts only on the shell level
// or in a multiplayer game, which is why Shutdown asks whether it is running.
void CUIManager::Initialize() {
  if (s_initialized) return;
  RegisterCommands(true);
  RegisterQueries(true);
  CUILevelHandler::Initialize();
  CUILoadSaveHandler::SetMiniProfileNamer(CMPUIHandler::InitMiniProfileNames);
  CUILoadSaveHandler::Initialize();
  UITutorialHandler::Initialize();
  if (UiOnShellLevel() || UiMultiplayerGame()) CMPUIHandler::Initialize();
  MovieCommandMaps::Install();
  ForgetPointers();
  s_initialized = true;
}

void CUIManager::LoadScreen(const char* name) { CVyxManager::LoadScreen(name != nullptr ? name : "", "_level0"); }

void CUIManager::Update(float dt) {
  if (s_startPending) {
    // The movie heap is the movie manager's own for the whole run, so the start-up
    // waits for nothing.
    Initialize();
    // The target state is entered before the screen loads, so code that asks for the state during
    // the load sees the new one.
    s_gameState = s_gameStateTo;
    LoadScreen(kInGameScreen);
    s_startPending = false;
  }
  if (!s_initialized) return;
  if (s_tutorialEndDue) {
    s_tutorialEndDue = false;
    if (TutorialManager* tutorials = TutorialManager::GetTutorialManager()) tutorials->HideTutorial();
  }
  if (s_autoSaveReportDue) {
    s_autoSaveReportDue = false;
    if (s_autoSaveComplete != nullptr) s_autoSaveComplete(false);
  }
  // Whole frames only: a dt of 2.7 counts as 2 frames, the fraction is dropped rather than carried
  // over, and a negative dt counts as 0.
  const uint32_t elapsed = static_cast<uint32_t>(std::max(dt, 0.0f)) * kUiMillisecondsPerTick;
  DoInput(dt);
  // While the countdown runs, input is still handled but the movies stand still, including in the
  // update that ends it. The counter goes back to -1 before the request, so the change is asked
  // for once. A countdown started at 0 or less never fires.
  if (s_levelChangeCountdown > 0) {
    s_levelChangeCountdown -= static_cast<int32_t>(elapsed);
    if (s_levelChangeCountdown <= 0) {
      s_levelChangeCountdown = -1;
      if (auto* change = kestrel::game::g_services.requestLevelChange) change(g_GameSettings.GetNextLevelCrc());
    }
    return;
  }
  if (IsSafeToUpdateMovies()) CVyxManager::Update(elapsed);
}

void CUIManager::Draw(CDrawContextZQGL* context, float) {
  // The gate counts each evaluation, drawn or not.
  const bool safe = IsSafeToUpdateMovies();
  if (!safe || !s_initialized || !CVyxManager::IsInitialized()) return;
  CDrawContext* target = context;
  // Without a context from the caller, the screen's orthographic one is used; with neither,
  // nothing is drawn.
  if (target == nullptr && CScreen::m_spScreen != nullptr) target = CScreen::m_spScreen->GetOrthographicDrawContext();
  if (target == nullptr) return;
  target->BeginDraw(false);
  CVyxManager::Render(target);
  target->EndDraw();
}

// Not a pure query: each call may use up one refusal, so an extra call shortens the freeze that
// follows a save state.
bool CUIManager::IsSafeToUpdateMovies() {
  const bool saveState = s_gameState == GS_MEMORY_CARD || s_gameState == GS_AUTOSAVE_PROFILE;
  // The memory-card state keeps its movies running even while a freeze reason is active; the
  // autosave state does not.
  const bool safe = (g_PauseScreen.GetPauseReasons() & kMovieFreezeReasons) == 0 || s_gameState == GS_MEMORY_CARD;
  if (saveState) {
    // Rearmed on each call made in a save state, so the full count of refusals starts only once
    // that state has been left.
    s_gateIgnoreCount = kSaveStateFreeze;
    return safe;
  }
  if (s_gateIgnoreCount > 0) {
    --s_gateIgnoreCount;
    return false;
  }
  return safe;
}

void CUIManager::SetGameState(int32_t state) {
  s_gameStateFrom = s_gameState;
  s_gameState = state;
  s_gameStateTo = state;
}

void CUIManager::SetGameStateInGame(int32_t state) {
  if (state == GS_AUTOSAVE_PROFILE) s_autoSaveReportDue = true;
  if (state == GS_TUTORIAL) s_tutorialEndDue = true;
  // With the UI already in a level, the old screen is replaced by an empty one, the state changes,
  // and the in-game screen is loaded afresh.
  if (s_inGame) {
    LoadScreen("");
    SetGameState(state);
    LoadScreen(kInGameScreen);
    return;
  }
  if (s_startPending) {
    s_gameStateTo = state;
    return;
  }
  s_inGame = true;
  s_gameStateFrom = s_gameState;
  s_gameStateTo = state;
  s_gameState = GS_WAIT_UI_MEMORY;
  s_startPending = true;
}

int32_t CUIManager::GetGameState() { return s_gameState; }

int32_t CUIManager::GetPreviousGameState() { return s_gameStateFrom; }

int32_t CUIManager::GetTargetGameState() { return s_gameStateTo; }

bool CUIManager::IsStartPending() { return s_startPending; }

bool CUIManager::IsInGame() { return s_inGame; }

bool CUIManager::IsInitialized() { return s_initialized; }

// Also cancels a start that is still pending, since the resets below run even when nothing was
// initialised. The autosave callback stays set for the next level.
void CUIManager::Shutdown() {
  if (s_initialized) {
    LoadScreen("");
    CUILevelHandler::Shutdown();
    CUILoadSaveHandler::Shutdown();
    UITutorialHandler::Shutdown();
    if (CMPUIHandler::IsInitialized()) CMPUIHandler::Shutdown();
    RegisterCommands(false);
    RegisterQueries(false);
    s_initialized = false;
  }
  // The movies outlive the level: what its frames and the screen just unloaded left
  // behind in them goes now.
  CVyxManager::CollectGarbage();
  s_startPending = false;
  s_inGame = false;
  s_gameState = s_gameStateFrom = s_gameStateTo = GS_NONE;
  s_autoSaveReportDue = false;
  s_tutorialEndDue = false;
  s_levelChangeCountdown = -1;
}

// Handles the movies' command of that name; a call with the wrong items is ignored. The due flag
// is dropped first so that Update does not report the same autosave again.
void CUIManager::AutoSaveComplete(URLDecoder& items) {
  if (!kestrel::ui::UiCommandItems(items, "autoSaveComplete", 0, 0)) return;
  // The autosave screen has ended; the profile is written only by the memory-card
  // screens, so the save loop hears that nothing was saved.
  s_autoSaveReportDue = false;
  if (s_autoSaveComplete != nullptr) s_autoSaveComplete(false);
}

void CUIManager::SetAutoSaveCompleteCallback(void (*callback)(bool saved)) { s_autoSaveComplete = callback; }

// Names the movie or screen that a state opens with; states without a case get "campmenu".
const char* CUIManager::GetStartScreen(int32_t state) {
  switch (state) {
    case GS_BOOT:
      return "boot";
    case GS_CAMPAIGN_COMMUNIQUE:
      return "campComm";
    case GS_PAUSE:
      return UiMultiplayerGame() ? "MP_Pause" : "pauseSP";
    case GS_MP_STATS:
      return "MP_Stats";
    case GS_MP_CREATE_GAME:
      return "MP_CreateGame";
    case GS_PAUSE_OPTIONS:
      return "pauseOptions";
    case GS_AUTOSAVE_PROFILE:
      return "autoSaveProfile";
    case GS_TUTORIAL: {
      static constexpr const char* kTutorialMovies[] = {
          "scrns/Tutorials/tutGrenade.swf", "scrns/Tutorials/tutReload.swf",    "scrns/Tutorials/tutParachute.swf",
          "scrns/Tutorials/tutMelee.swf",   "scrns/Tutorials/tutAboutFace.swf", "scrns/Tutorials/tutCrouch.swf",
          "scrns/Tutorials/tutZoom.swf"};
      const TutorialManager* tutorials = TutorialManager::GetTutorialManager();
      const int32_t type = tutorials != nullptr ? tutorials->GetCurrentTutorial() : -1;
      // The tutorial type indexes the table directly, so the table's order must match the type
      // numbers. No manager, or a type outside 0 to 6, gives the test movie.
      return type >= 0 && type < 7 ? kTutorialMovies[type] : "scrns/Tutorials/tutTest.swf";
    }
    default:
      return "campmenu";
  }
}

// Merges stick and pad into one set of direction bits. With the half-way threshold, X bytes 1 to
// 64 mean left and 192 to 255 mean right; Y bytes 192 to 255 mean up and 1 to 64 mean down. A null
// state gives no buttons.
int32_t CUIManager::ButtonWord(const SInputState* state) {
  if (state == nullptr) return 0;
  const uint16_t b = state->buttons;
  const float x = UiStickValue(state->analog[kAnalogStickX]);
  // The device state's Y byte counts from down (1) to up (255): up is its upper half.
  const float y = -UiStickValue(state->analog[kAnalogStickY]);
  // A zero byte is taken as no stick reading. Without this test it would convert to about 1.008
  // and hold left or down.
  const bool stickX = state->analog[kAnalogStickX] != 0;
  const bool stickY = state->analog[kAnalogStickY] != 0;
  int32_t word = 0;
  if ((stickY && y > 0.5f) || (b & kButtonPadUp)) word |= UB_UP;
  if ((stickY && y < -0.5f) || (b & kButtonPadDown)) word |= UB_DOWN;
  if ((stickX && x > 0.5f) || (b & kButtonPadLeft)) word |= UB_LEFT;
  if ((stickX && x < -0.5f) || (b & kButtonPadRight)) word |= UB_RIGHT;
  if (b & kButtonA) word |= UB_A;
  if (b & kButtonZ) word |= UB_Z;
  if (b & kButtonC) word |= UB_C;
  if (b & kButtonB) word |= UB_B;
  if (b & kButtonPlus) word |= UB_PLUS;
  if (b & kButtonMinus) word |= UB_MINUS;
  if (b & kButton2) word |= UB_TWO;
  if (b & kButton1) word |= UB_ONE;
  return word;
}

// Call once per channel and frame: the call stores the new word, so a second one would find no
// changes. With A held before and A and B held now, pressed is B alone and released is empty. A
// channel whose device state is gone reads as 0, so its held buttons come out as released.
void CUIManager::GetInput(int channel, int& released, int& pressed) {
  if (channel < 0 || channel >= kChannels) {
    released = pressed = 0;
    return;
  }
  const int32_t word = ButtonWord(g_inputMgr.GetDeviceManager().GetDeviceState(static_cast<uint8_t>(channel)));
  released = nPrevPadState[channel] & ~word;
  pressed = word & ~nPrevPadState[channel];
  nPrevPadState[channel] = word;
  if (pressed != 0) s_lastActivePort = UiChannelOfPort(channel);
}

// Leaves x and y untouched for a bad channel or a missing device state, so the caller must set
// them first.
void CUIManager::ProcessDPD(int& x, int& y, int channel) {
  if (channel < 0 || channel >= kChannels) return;
  const SInputState* state = g_inputMgr.GetDeviceManager().GetDeviceState(static_cast<uint8_t>(channel));
  if (state != nullptr) PointerToStage(state->pointer[0], state->pointer[1], x, y);
}

// Maps a pointer on a 1024 x 768 plane to the movies' stage, 854 wide with the screen centred on
// it. On a 640 x 480 screen the left margin is 107, so (512, 384) becomes (427, 240), the middle.
// Positions outside are clamped to the screen's edges.
void CUIManager::PointerToStage(float px, float py, int& x, int& y) {
  const auto w = static_cast<float>(CScreen::m_sWidth);
  const auto h = static_cast<float>(CScreen::m_sHeight);
  const float left = (854.0f - w) / 2.0f;
  x = static_cast<int>(std::clamp(px / 1024.0f * w + left, left, left + w));
  y = static_cast<int>(std::clamp(py / 768.0f * h, 0.0f, h));
}

// Ports 0 to 3 become movie controllers 2 to 5; any other port falls back to 2.
int32_t CUIManager::ControllerId(int port) { return port >= 0 && port <= 3 ? port + 2 : 2; }

void CUIManager::DoInput(float) {
  const uint16_t reasons = g_PauseScreen.GetPauseReasons();
  // During a freeze no buttons are read, so the stored words stay as they were and a button let go
  // meanwhile is seen as released in the first frame after it.
  if ((reasons & kMovieFreezeReasons) != 0) {
    if (s_disconnectedPort < 0) {
      // Never negative, because a value of 0 or more is what marks the loss as already sent.
      s_disconnectedPort = UiOnShellLevel() ? 0 : std::max<int32_t>(g_PauseScreen.GetProblemPort(), 0);
      VyxAddToInputQueue(kInputControllerLost, 0, ControllerId(s_disconnectedPort));
      if (s_pMoviePlayer != nullptr) s_pMoviePlayer->Pause();
    }
    return;
  }
  if (s_disconnectedPort >= 0) {
    VyxAddToInputQueue(kInputControllerBack, 0, ControllerId(s_disconnectedPort));
    s_disconnectedPort = -1;
    if (s_pMoviePlayer != nullptr) s_pMoviePlayer->UnPause();
  }
  const SCoreGameSettings* core = UiCoreSettings();
  // Read once before the loop, so a lock taken below is seen by this test from the next frame on.
  const uint8_t locked = core != nullptr ? core->lockedPort : SCoreGameSettings::kNoLockedPort;
  for (int channel = 0; channel < kChannels; ++channel) {
    const int8_t port = UiChannelOfPort(channel);
    if (port < 0 || !CInputManager::IsActive(port)) continue;
    if (locked != SCoreGameSettings::kNoLockedPort && locked != static_cast<uint8_t>(port)) continue;
    int released = 0;
    int pressed = 0;
    GetInput(channel, released, pressed);
    // The flag is cleared at the first press of A, so only that press picks the port.
    if (s_bLockPortOnNextCntlrPushX && (pressed & UB_A) != 0) {
      s_bLockPortOnNextCntlrPushX = false;
      LockSPController(port);
    }
    const int32_t controller = ControllerId(port);
    // A pointer at rest sends nothing: each position sent focuses the button under it
    // (or none), which would undo the pad's focus moves every frame.
    UiSentPointer& last = s_sentPointers[channel];
    if (g_inputMgr.GetDeviceManager().GetDeviceState(static_cast<uint8_t>(channel)) != nullptr) {
      int x = 0;
      int y = 0;
      ProcessDPD(x, y, channel);
      if (!last.sent || x != last.x || y != last.y) {
        VyxSetWandPosition(x, y, controller);
        last = UiSentPointer{true, x, y};
      }
    }
    for (const UiQueuedButton& button : kUiQueueOrder) {
      // The second argument is 0 for a press and 1 for a release. A bit is never in both words.
      // The release of plus is not sent.
      if ((pressed & button.bit) != 0) {
        VyxAddToInputQueue(button.inputType, 0, controller);
      } else if ((released & button.bit) != 0 && button.bit != UB_PLUS) {
        VyxAddToInputQueue(button.inputType, 1, controller);
      }
    }
  }
}

void CUIManager::LockSPController(int port) {
  if (port < 0 || port > 3) return;
  if (SCoreGameSettings* core = UiCoreSettings()) core->lockedPort = static_cast<uint8_t>(port);
  // The input manager follows the locked remote alone from now on (the host's
  // remotes have no connections to refuse).
  g_inputMgr.SetSPLockedPort(static_cast<int8_t>(port));
}

int32_t CUIManager::GetLastActivePort() { return s_lastActivePort; }

// Makes the next DoInput send every channel's position even if the pointer has not moved;
// Initialize needs this because newly started movies have received none.
void CUIManager::ForgetPointers() { std::fill(std::begin(s_sentPointers), std::end(s_sentPointers), UiSentPointer{}); }

void CUIManager::StartLevelChangeCountdown(int32_t milliseconds) { s_levelChangeCountdown = milliseconds; }

int32_t CUIManager::GetLevelChangeCountdown() { return s_levelChangeCountdown; }
