#include "ui/CPauseMenu.h"

#include <algorithm>

#include "game/CGameSettings.h"
#include "game/Services.h"
#include "input/CInputManager.h"
#include "input/ChannelConnection.h"
#include "render/CScreen.h"
#include "ui/CHomeMenu.h"
#include "ui/CMPUIHandler.h"
#include "ui/CUIManager.h"
#include "ui/TutorialManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudPauseMenu.h"
#include "ui/hud/PauseTransitionObject.h"
#include "ui/hud/TutorialTextManager.h"
#include "ui/hud/TwoDPass.h"

constinit CPauseMenu g_PauseScreen;

bool CPauseMenu::sm_bPauseCtrlDisconnect = false;

namespace {

// While one of these reasons is active (a controller problem), a resume request waits.
constexpr uint16_t kControllerProblemReasons = 0x592;

bool ShellLevelRunning() {
  const auto shell = kestrel::game::g_services.levelIsShell;
  return shell != nullptr && shell();
}

void PauseAllSound(bool pause) {
  if (auto* const pauseAll = kestrel::game::g_services.soundPauseAll) pauseAll(pause);
}

// Updates from a pause to the sound's pause: two, or with the HOME menu open in menu
// mode 300 ms of frames and one more; -1 (sound plays on) with it open in icon mode.
int32_t SoundPauseCountdown() {
  const CHomeMenu* home = CHomeMenu::GetInstance();
  if (!home->IsActive()) return 2;
  if (home->GetMode() == CHomeMenu::MODE_ICON) return -1;
  const double frameMilliseconds =
      1000.0 * CScreen::m_sTickPerSecondInv * static_cast<double>(std::max<int32_t>(CScreen::m_VblanksToWait, 1));
  // The small margin keeps a whole number of frames whole through the float rate.
  return frameMilliseconds > 0.0 ? 1 + static_cast<int32_t>(300.0 / frameMilliseconds + 1e-3) : 2;
}

}  // namespace

void CPauseMenu::Init() {
  if (m_initialised) return;
  m_initialised = true;
  m_pauseEnabled = false;
  m_hudPauseMenuShown = false;
  // Buttons held as the last level ended press nothing in this one.
  m_pauseButtonHeld = m_continueHeld = m_skipHeld = false;
  SetActiveReasons(0);
  // A resume request belongs to the reasons just cleared.
  m_resumeRequested = false;
  m_soundCountdown = -1;
  TutorialManager::GetTutorialManager();
}

void CPauseMenu::Shutdown() { m_initialised = false; }

void CPauseMenu::SetActiveReasons(uint16_t reasons) {
  m_activeReasons = reasons;
  if (this == &g_PauseScreen) kestrel::game::g_pauseReasons = reasons;
}

void CPauseMenu::EnablePauseGame() {
  m_pauseEnabled = true;
  if (TutorialManager* tutorials = TutorialManager::GetTutorialManager()) tutorials->HideTutorial();
}

void CPauseMenu::DisablePauseGame() {
  m_pauseEnabled = false;
  if (TutorialManager* tutorials = TutorialManager::GetTutorialManager()) tutorials->HideTutorial();
}

void CPauseMenu::Update(float) {
  CheckTutorialText();
  // Several local players, or the multiplayer menus assembling them, leave the one
  // player's controller and pause checks out.
  const bool splitScreen = g_GameSettings.GetLocalPlayerCount() > 1 || CMPUIHandler::m_bIsMPShell;
  if (m_initialised && m_pauseEnabled && !splitScreen) CheckPauseState();
  if (m_resumeRequested && m_activeReasons != 0 && (m_activeReasons & kControllerProblemReasons) == 0) {
    const uint16_t resume = CUIManager::GetGameState() == CUIManager::GS_TUTORIAL ? PT_TUTORIAL : PT_PAUSE_BUTTON;
    if ((m_activeReasons & resume) != 0) UnpauseGame(resume, 0);
  }
  CountDownToSoundPause();
}

void CPauseMenu::CountDownToSoundPause() {
  if (m_soundCountdown <= 0) return;
  if (--m_soundCountdown == 0) PauseAllSound(true);
}

namespace {

// The HUD pause menu of the active display, or null.
hud::HudPauseMenu* ActiveHudPauseMenu() {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  return hud != nullptr ? hud->GetPauseMenu() : nullptr;
}

}  // namespace

void CPauseMenu::CheckPauseState() {
  if (!sm_bPauseCtrlDisconnect) return;
  if (CheckControllers()) return;
  if (ShellLevelRunning()) return;
  CheckPauseButton();
  if (TutorialManager* tutorials = TutorialManager::GetTutorialManager()) tutorials->Update();
}

bool CPauseMenu::CheckControllers() {
  const int8_t channel = g_inputMgr.GetDeviceManager().GetPortNum(0);
  // Game port 0 without a channel has lost its remote as surely as a channel without
  // one: an unlocked single player's remote that goes is taken off the port.
  const int32_t state = channel < 0 ? kChannelNoRemote : CDeviceManager::GetCurrentState(channel);
  if (state == kChannelNoRemote || state == 1) {
    if ((m_activeReasons & (PT_CONTROLLER_LOST | PT_NUNCHUK_MISSING)) != 0) return true;
    m_problemPort = 0;
    g_inputMgr.SetBadControllerPort(channel);
    PauseGame(PT_CONTROLLER_LOST, 0);
    return true;
  }
  if (state == kChannelNoNunchuk) {
    if ((m_activeReasons & PT_NUNCHUK_MISSING) != 0) return true;
    if ((m_activeReasons & PT_CONTROLLER_LOST) != 0) UnpauseGame(PT_CONTROLLER_LOST, m_problemPort);
    m_problemPort = 0;
    g_inputMgr.SetBadControllerPort(channel);
    PauseGame(PT_NUNCHUK_MISSING, 0);
    return true;
  }
  if ((m_activeReasons & PT_CONTROLLER_LOST) != 0) {
    UnpauseGame(PT_CONTROLLER_LOST, m_problemPort);
    return true;
  }
  if ((m_activeReasons & PT_NUNCHUK_MISSING) != 0) {
    UnpauseGame(PT_NUNCHUK_MISSING, m_problemPort);
    return true;
  }
  return false;
}

// A press of the pause button pauses a running game; another press resumes it while
// the pause button's is the only reason and the HUD pause menu shows its items (not a
// confirmation or the options screen).
void CPauseMenu::CheckPauseButton() {
  const bool held = g_inputMgr.GetValue(0, kPauseButtonEvent, 0, 0) != 0;
  const bool pressed = held && !m_pauseButtonHeld;
  m_pauseButtonHeld = held;
  if (!pressed) return;
  if (m_activeReasons == 0) {
    PauseGame(PT_PAUSE_BUTTON, 0);
    return;
  }
  const hud::HudPauseMenu* menu = ActiveHudPauseMenu();
  if (m_activeReasons == PT_PAUSE_BUTTON && (menu == nullptr || menu->GetMenuState() == hud::HudPauseMenu::kMenuActive)) {
    UnpauseGame(PT_PAUSE_BUTTON, 0);
  }
}

void CPauseMenu::CheckTutorialText() {
  const bool continueHeld = g_inputMgr.GetValue(0, kTutorialContinueEvent, 0, 0) != 0;
  const bool skipHeld = g_inputMgr.GetValue(0, kTutorialSkipEvent, 0, 0) != 0;
  const bool continued = m_continueHeld && !continueHeld;
  const bool skipped = m_skipHeld && !skipHeld;
  m_continueHeld = continueHeld;
  m_skipHeld = skipHeld;
  TutorialTextManager* texts = TutorialTextManager::GetExisting();
  if ((m_activeReasons & PT_TUTORIAL) == 0 || texts == nullptr || !texts->IsShowing()) return;
  if (!continued && !skipped) return;
  UnpauseGame(PT_TUTORIAL, 0);
  texts->OnTutorialPauseEnded(skipped && !continued);
}

void CPauseMenu::Draw() {
  if (!m_initialised || (m_activeReasons & kUnpluggedReasons) == 0) return;
  const CUnplugged::ePrompt prompt =
      (m_activeReasons & PT_NUNCHUK_MISSING) != 0 ? CUnplugged::kPromptNunchuk : CUnplugged::kPromptLost;
  hud::InTwoDPass(hud::WholeScreenView(), [&] { m_unplugged.Display(m_warningPort, prompt); });
}

void CPauseMenu::PauseGame(uint16_t type, int port) {
  if (type == PT_CONTROLLER_LOST || type == PT_NUNCHUK_MISSING) {
    m_warningPort = static_cast<int8_t>(port);
    m_unplugged.DisplayInit();
  }
  if (type == PT_PAUSE_BUTTON && g_GameSettings.GetLocalPlayerCount() > 1) PauseTransitionObject::Init();
  if (type == PT_PAUSE_BUTTON && (m_activeReasons & PT_PAUSE_BUTTON) == 0) ShowHudPauseMenu();
  SetActiveReasons(m_activeReasons | type);
  if (type == PT_PAUSE_BUTTON) m_resumeRequested = false;
  if (type == PT_TUTORIAL) CUIManager::SetGameStateInGame(CUIManager::GS_TUTORIAL);
  m_soundCountdown = SoundPauseCountdown();
}

// A game of one local player pauses into the HUD pause menu: reset, its layer on, the
// rest of the HUD off.
void CPauseMenu::ShowHudPauseMenu() {
  hud::HudPauseMenu* menu = ActiveHudPauseMenu();
  if (g_GameSettings.GetLocalPlayerCount() > 1 || menu == nullptr || m_hudPauseMenuShown) return;
  menu->Reset();
  CHeadsUpDisplay::sm_bPauseHudEnabled = true;
  CHeadsUpDisplay::SetDrawEnabled(false);
  m_hudPauseMenuShown = true;
}

void CPauseMenu::HideHudPauseMenu() {
  if (!m_hudPauseMenuShown) return;
  m_hudPauseMenuShown = false;
  CHeadsUpDisplay::sm_bPauseHudEnabled = false;
  CHeadsUpDisplay::SetDrawEnabled(true);
}

void CPauseMenu::UnpauseGame(uint16_t type, int) {
  if ((type & m_activeReasons & PT_PAUSE_BUTTON) != 0) HideHudPauseMenu();
  if (type == PT_PAUSE_BUTTON) m_resumeRequested = false;
  // Any resume that takes the tutorial's reason away (alone or with others) ends the
  // UI's tutorial state.
  if ((type & m_activeReasons & PT_TUTORIAL) != 0) {
    m_unpausing = true;
    CUIManager::Shutdown();
    m_resumeRequested = false;
  }
  SetActiveReasons(static_cast<uint16_t>(m_activeReasons & ~type));
  m_unpausing = false;
  if (m_activeReasons == 0) {
    PauseAllSound(false);
    m_soundCountdown = -1;
  }
}
