// The queries through which the options movies read player 0's controller and gesture
// options, the pointer calibration's prompt, and the frame of the movie open in a
// movie control.

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/SPlayerProfile.h"
#include "input/Calibration.h"
#include "input/GestureOptions.h"
#include "ui/CMoviePlayer.h"
#include "ui/CUIManager.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/URLEncoder.h"

namespace {

constexpr int32_t kUiOptionReplyBytes = 1024;

// The calibration's prompts: the pointer does not see the dots, then the two targets.
constexpr uint32_t kUiPromptNoPointer = 0x4F702B6A;
constexpr uint32_t kUiPromptFirstTarget = 0x78ED197D;
constexpr uint32_t kUiPromptSecondTarget = 0x6601B803;

// Cuts off the fraction instead of rounding: 0.5 gives 50 and 0.999 gives 99.
int32_t UiPercent(float value) { return static_cast<int32_t>(value * 100.0f); }

}  // namespace

// Sends ten values in the positions where SetGameSettings takes them, so a movie can send back
// what it read; an option added to one has to be added to the other in the same place. Without
// settings no values follow the command.
URLEncoder CUIManager::LoadVarGameSettings(URLDecoder&) {
  URLEncoder reply(kUiOptionReplyBytes);
  reply.SetCommand("gameSettings");
  const SCoreGameSettings* core = g_GameSettings.GetCoreSettings();
  if (core == nullptr) return reply;
  const SControllerOptions& options = core->profile.controllerOptions;
  reply.AppendValue(s_hudShown ? 1 : 0);
  reply.AppendValue(static_cast<int32_t>(core->profile.controlScheme));
  reply.AppendValue(options.invertLook != 0 ? 1 : 0);
  reply.AppendValue(options.vibration != 0 ? 1 : 0);
  reply.AppendValue(s_secondController ? 1 : 0);
  reply.AppendValue(s_grenadeCooking ? 1 : 0);
  reply.AppendValue(UiPercent(options.analogSensitivity));
  reply.AppendValue(UiPercent(options.secondSensitivity));
  // 0 stands for dynamic aim on and 1 for off, the numbers SetGameSettings expects in this
  // position.
  reply.AppendValue(usingDynamicAim(0, false) ? 0 : 1);
  reply.AppendValue(getConstrainView(0, false) ? 1 : 0);
  return reply;
}

URLEncoder CUIManager::LoadVarGetGestureOptions(URLDecoder&) {
  URLEncoder reply(kUiOptionReplyBytes);
  reply.SetCommand("getGestureOptions");
  if (g_GameSettings.GetCoreSettings() == nullptr) return reply;
  // A fixed 0 keeps the place of item 0, as the one below does for item 4: SetGestureOptions reads
  // neither, but the other values must stay in its order.
  reply.AppendValue(0);
  reply.AppendValue(using180Gesture(0, false) ? 1 : 0);
  reply.AppendValue(usingReloadGesture(0, false) ? 1 : 0);
  reply.AppendValue(usingStanceGesture(0, false) ? 1 : 0);
  reply.AppendValue(0);
  reply.AppendValue(usingMeleeGesture(0, false) ? 1 : 0);
  reply.AppendValue(usingZoomGesture(0, false) ? 1 : 0);
  reply.AppendValue(UiPercent(getGestureSensitivity(0, false)));
  return reply;
}

URLEncoder CUIManager::LoadVarPtrCalibState(URLDecoder&) {
  URLEncoder reply(kUiOptionReplyBytes);
  uint32_t prompt = 0;
  const uint8_t* running = configuringAimingCalibration(0);
  if (running != nullptr && *running != 0) {
    // Missing pointer data comes before the step, since neither target can be aimed at until the
    // pointer works. A step other than 0 or 1 leaves the prompt at 0.
    if (!isPointerDataValid()) {
      prompt = kUiPromptNoPointer;
    } else if (getCalibrationStep() == 0) {
      prompt = kUiPromptFirstTarget;
    } else if (getCalibrationStep() == 1) {
      prompt = kUiPromptSecondTarget;
    }
  }
  // Prompt 0 means nothing to show, either because no calibration runs or because its step has no
  // prompt; the variable is then sent without a value.
  if (prompt == 0) {
    reply.AppendName("ptrCalibState");
    return reply;
  }
  const char* text = System::StringTable::Find(prompt);
  reply.AppendNameValue("ptrCalibState", text != nullptr ? text : UIManagerStringTableLookup(prompt));
  return reply;
}

URLEncoder CUIManager::LoadVarGetOpenMovieFrame(URLDecoder&) {
  URLEncoder reply(kUiOptionReplyBytes);
  reply.SetCommand("openMovieFrame");
  // No movie open: frame 0.
  reply.AppendValue(static_cast<int32_t>(s_pMoviePlayer != nullptr ? s_pMoviePlayer->FramesDrawn() : 0));
  return reply;
}
