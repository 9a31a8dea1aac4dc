// The wrist-strap and Nunchuk reminders shown on a cold start, and the black frames
// that clear the screen between phases of the game.

#include <cstdio>

#include "effects/CSprite.h"
#include "game/CGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/ServiceWiring.h"
#include "game/flow/StartUp.h"
#include "input/CInputManager.h"
#include "platform/sc/SC.h"
#include "platform/vi/VI.h"
#include "render/CDrawContext.h"
#include "ui/CHomeMenu.h"
#include "ui/CStaticScreen.h"

namespace {

constexpr uint32_t kFadeRetraces = 30;
constexpr uint32_t kHoldRetraces = 60;
constexpr uint32_t kFadeOutRetraces = 35;
constexpr uint32_t kStrapWaitRetraces = 840;
constexpr uint32_t kNunchukWaitRetraces = 240;
constexpr float kFadeTicks = 30.0f;

// Language codes by console language 0 to 9.
constexpr const char* kStrapLanguageCodes[10] = {"jp", "us", "ger", "fre", "spa",
                                                 "ita", "dut", "us", "us", "us"};

int32_t GameLanguageForConsoleLanguage(uint8_t language) {
  switch (language) {
    case SC_LANG_GERMAN: return 3;
    case SC_LANG_FRENCH: return 2;
    case SC_LANG_SPANISH: return 5;
    case SC_LANG_ITALIAN: return 4;
    default: return 0;
  }
}

// One frame of a reminder screen: reset and power, input, the HOME menu, then the
// fade and the menu drawn in a 2D pass on the orthographic draw context.
void ReminderFrame() {
  PollResetAndPower();
  ServiceControllersAndHomeMenu();
  CDrawContext* context = g_screen.GetOrthographicDrawContext();
  if (context != nullptr) context->BeginDraw(g_screen.GetClear());
  g_StaticScreen.UpdateTextureFade(1.0f);
  CHomeMenu::GetInstance()->Draw();
  if (context != nullptr) context->EndDraw();
  WaitScreen();
}

// Runs frames until `retraces` have passed since the phase began, or the test says
// the phase may end.
void RunPhase(uint32_t retraces, bool (*endsEarly)()) {
  const uint32_t start = VIGetRetraceCount();
  while (VIGetRetraceCount() - start < retraces) {
    ReminderFrame();
    if (endsEarly != nullptr && endsEarly()) return;
  }
}

bool AnyInput() { return g_inputMgr.GetInputAnyDevice(); }
bool AnyInputWithEveryNunchuk() { return HasNunchukOnAllDevices() && g_inputMgr.GetInputAnyDevice(); }

void ShowReminder(const char* base, uint32_t waitRetraces, bool (*endsWait)()) {
  TouchGameDefinition();
  CSprite* sprite = new CSprite(GetLocalizedStrapFilename(base), CSprite::kLoadDefault);
  g_StaticScreen.SetUpdateTextureFadeWS(SCGetAspectRatio() == SC_ASPECT_RATIO_16x9);
  g_StaticScreen.FadeTextureIn(sprite, kFadeTicks);
  RunPhase(kFadeRetraces, nullptr);
  RunPhase(kHoldRetraces, nullptr);
  RunPhase(waitRetraces, endsWait);
  g_screen.SetClear(true);
  g_StaticScreen.FadeTextureOut(sprite, kFadeTicks);
  RunPhase(kFadeOutRetraces, nullptr);
  g_StaticScreen.SetUpdateTextureFadeWS(false);
  TouchGameDefinition();
  delete sprite;
}

// An untextured black rectangle at half alpha over the whole screen.
void DrawBlackOverScreen() {
  const float width = static_cast<float>(CScreen::m_sWidth);
  const float height = static_cast<float>(CScreen::m_sHeight);
  constexpr float kDepth = 1.0f;  // in front of the orthographic camera
  const ZQGL::Colour black{0, 0, 0, 128};
  _spritepolyvert corners[4] = {{0.0f, 0.0f, 0.0f, 0.0f, kDepth, black},
                                {0.0f, 0.0f, width, 0.0f, kDepth, black},
                                {0.0f, 0.0f, width, height, kDepth, black},
                                {0.0f, 0.0f, 0.0f, height, kDepth, black}};
  CSprite::DrawPolyNoTex(corners, 4, CSprite::kConvexPolygon);
}

}  // namespace

const char* GetLocalizedStrapFilename(const char* base) {
  static char name[256];
  const uint8_t language = SCGetLanguage();
  const char* code = kStrapLanguageCodes[language < 10 ? language : 1];
  const bool wide = SCGetAspectRatio() == SC_ASPECT_RATIO_16x9;
  std::snprintf(name, sizeof(name), "%s_%s%s.gsh", base, code, wide ? "_ws" : "");
  if (g_GameSettings.GetSkuType() == CGameSettings::SKU_MULTI) {
    g_GameSettings.SetLanguage(GameLanguageForConsoleLanguage(language));
  }
  return name;
}

bool HasNunchukOnAllDevices() {
  const CDeviceManager& devices = g_inputMgr.GetDeviceManager();
  for (uint8_t port = 0; port < devices.GetNumDevices(); ++port) {
    if (CRevDevice::IsMissingNunchuk(devices.GetPortNum(port))) return false;
  }
  return true;
}

void ClearScreen() {
  // Without a graphics device (no screen set up) there is no frame to open.
  const bool opened = g_beginEndNestLevel == 0 && g_screen.GetRenderContext() != nullptr;
  if (opened) g_screen.BeginRenderFrame();
  const bool clear = g_screen.GetClear();
  g_screen.SetClear(true);
  for (int frame = 0; frame < 3; ++frame) {
    DrawBlackOverScreen();
    WaitScreen();
  }
  if (opened) g_screen.EndRenderFrame();
  g_screen.SetClear(clear);
}

void WiiDisplayStrapReminderScreen() { ShowReminder("DATA/STRAP/strap", kStrapWaitRetraces, AnyInput); }

void WiiDisplayNunchukReminderScreen() {
  g_screen.SetClear(false);
  ShowReminder("DATA/STRAP/nunchuck", kNunchukWaitRetraces, AnyInputWithEveryNunchuk);
}
