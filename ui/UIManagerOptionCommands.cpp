// The UI manager's commands for music, subtitles, the controller and gesture options
// and the pointer's configuration screens, which the options movies send. Player 0's
// single-player options are the ones they change.

#include "audio/Music.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/SPlayerProfile.h"
#include "input/CInputManager.h"
#include "input/Calibration.h"
#include "input/GestureOptions.h"
#include "ui/CUIManager.h"
#include "ui/UIManagerArguments.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/hud/SubtitleHandler.h"

using kestrel::ui::UiCommandItems;
using kestrel::ui::UiCommandRange;

bool CUIManager::s_hudShown = true;
bool CUIManager::s_secondController = false;
bool CUIManager::s_grenadeCooking = false;
bool CUIManager::s_screenDimEnabled = true;

void CUIManager::FadeStopStreamSounds(URLDecoder& items) {
  // The front end plays no streamed sounds of its own: what it stops is their
  // subtitles.
  if (UiCommandItems(items, "fadeStopStreamSounds", 0, 0)) SubtitleHandler::KillCurrentSubtitles();
}

void CUIManager::StopMusic(URLDecoder& items) {
  if (UiCommandItems(items, "stopMusic", 0, 0)) MUSIC_Stop();
}

void CUIManager::FadeMusic(URLDecoder& items) {
  if (!UiCommandItems(items, "fadeMusic", 2, 2)) return;
  if (!UiCommandRange("fadeMusic", 1, items.Int(1), 0, 600000)) return;
  MUSIC_Fade(items.Float(0), items.Int(1));
}

void CUIManager::SetGameSettings(URLDecoder& items) {
  if (!UiCommandItems(items, "setGameSettings", 10, 10)) return;
  const int scheme = items.Int(1);
  if (scheme != -1 && !UiCommandRange("setGameSettings", 1, scheme, 0, 255)) return;
  SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr) return;
  // Item 0, the HUD-shown option, is the movie's own: only the query reports it.
  if (scheme != -1) {
    core->profile.controlScheme = static_cast<uint8_t>(scheme);
    g_inputMgr.SetGameControllerConfiguration(scheme, 0);
  }
  SControllerOptions options = core->profile.controllerOptions;
  options.invertLook = items.Int(2) > 0 ? 1 : 0;
  options.vibration = items.Int(3) > 0 ? 1 : 0;
  g_inputMgr.SetMasterBlockVibrations(options.vibration == 0, 0);
  s_secondController = items.Int(4) > 0;
  s_grenadeCooking = items.Int(5) > 0;
  if (items.Float(6) != -1.0f) options.analogSensitivity = items.Float(6) / 100.0f;
  options.secondSensitivity = items.Float(7) / 100.0f;
  core->profile.controllerOptions = options;
  const int dynamicAim = items.Int(8);
  if (dynamicAim == 0) enableDynamicAim(0, false);
  if (dynamicAim == 1) disableDynamicAim(0, false);
  if (items.Int(9) != -1) setConstrainView(0, false, items.Int(9) > 0);
}

void CUIManager::StartDeadzoneConfig(URLDecoder& items) {
  if (UiCommandItems(items, "startDeadzoneConfig", 0, 0)) enableDeadzoneConfiguration(0, false);
}

void CUIManager::EndDeadzoneConfig(URLDecoder& items) {
  if (UiCommandItems(items, "endDeadzoneConfig", 0, 0)) disableDeadzoneConfiguration(0);
}

void CUIManager::StartPtrCalib(URLDecoder& items) {
  if (UiCommandItems(items, "startPtrCalib", 0, 0)) enableAimingCalibration(0, false);
}

void CUIManager::AdvancePtrCalib(URLDecoder& items) {
  if (UiCommandItems(items, "advancePtrCalib", 0, 0)) advanceAimingCalibration(0);
}

void CUIManager::CancelPtrCalib(URLDecoder& items) {
  if (UiCommandItems(items, "cancelPtrCalib", 0, 0)) disableAimingCalibration(0);
}

void CUIManager::SetGestureOptions(URLDecoder& items) {
  if (!UiCommandItems(items, "setGestureOptions", 8, 8)) return;
  const float sensitivity = items.Float(7) / 100.0f;
  if (!(sensitivity >= 0.0f && sensitivity <= 1.0f)) {
    UiCommandRange("setGestureOptions", 7, items.Int(7), 0, 100);
    return;
  }
  // Items 0 and 4 are the movie's own.
  set180Gesture(0, false, items.Int(1) != 0);
  setReloadGesture(0, false, items.Int(2) != 0);
  setStanceGesture(0, false, items.Int(3) != 0);
  setMeleeGesture(0, false, items.Int(5) != 0);
  setZoomGesture(0, false, items.Int(6) != 0);
  setGestureSensitivity(0, false, sensitivity);
}

void CUIManager::SetScreenDimEnabled(URLDecoder& items) {
  // The host's screen dims as its own system decides; the choice is kept for the
  // movies.
  if (UiCommandItems(items, "setScreenDimEnabled", 1, 1)) s_screenDimEnabled = items.Int(0) > 0;
}
