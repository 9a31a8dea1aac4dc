#include "game/flow/Views.h"

#include <array>

#include "core/AllocInfo.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "render/CCamera.h"
#include "render/CScreen.h"

CViewport g_viewport;
CViewport g_mpViewports[SSplitScreenLayouts::kCount];
CCamera* g_pCamera = nullptr;

namespace {

SSplitScreenLayouts s_layouts;

CViewport ToViewport(const SScreenRect& rect, int index) {
  return CViewport(static_cast<float>(rect.left), static_cast<float>(rect.top),
                   static_cast<float>(rect.right), static_cast<float>(rect.bottom), index);
}

}  // namespace

void Gameloop_SetupViewports() {
  std::array<int32_t, 4> positions = {0, 1, 2, 3};
  int32_t localPlayers = 1;
  if (const SCoreGameSettings* core = g_GameSettings.GetCoreSettings()) {
    for (int player = 0; player < 4; ++player) positions[player] = core->mpPlayers[player].screenId;
    if (core->mpGameFlags & SCoreGameSettings::kMultiplayer) localPlayers = core->mpPlayerCount;
  }
  s_layouts = ComputeSplitScreenLayouts(CScreen::m_sWidth, CScreen::m_sHeight, positions, localPlayers);
  for (int index = 0; index < SSplitScreenLayouts::kCount; ++index) {
    g_mpViewports[index] = ToViewport(s_layouts.views[index], index);
  }
}

// The bars are filled with immediate drawing, which the program does not have yet:
// between split-screen views the screen keeps its clear colour.
void GameLoop_DrawViewportGap() {}

CCamera* GetGlobalCamera() {
  if (g_pCamera == nullptr) {
    AllocInfo label("mainloop:518");
    g_pCamera = new CCamera;
  }
  return g_pCamera;
}
