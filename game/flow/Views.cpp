#include "game/flow/Views.h"

#include <array>

#include "core/AllocInfo.h"
#include "effects/CFader.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/Game.h"
#include "gfxlib/DrawGouraudShared.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/HeadsUpDisplays.h"

CViewport g_mpViewports[SSplitScreenLayouts::kCount];
CCamera* g_pCamera = nullptr;

namespace {

SSplitScreenLayouts s_layouts;

CViewport ToViewport(const SScreenRect& rect, int index) {
  return CViewport(static_cast<float>(rect.left), static_cast<float>(rect.top),
                   static_cast<float>(rect.right), static_cast<float>(rect.bottom), index);
}

// The split-screen view a local player's fades cover.
const CViewport* ViewOfPlayer(int player) {
  const int layout = SplitScreenLayoutOfPlayer(player, g_GameSettings.GetLocalPlayerCount());
  return layout >= 0 && layout < SSplitScreenLayouts::kCount ? &g_mpViewports[layout] : nullptr;
}

// The bars a full-screen fade leaves uncovered: those of the first avatar's camera
// while a sequence holds them open, except on a multiplayer map.
float HeldLetterboxCurtain() {
  const Level* level = Game::s_Game.levelInfo.GetCurrentLevel();
  if (level != nullptr && level->type == Level::kTypeMultiplayer) return 0.0f;
  SceneNode* first = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  const IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(first);
  return avatar != nullptr ? HeadsUpDisplays::SequenceLetterboxCurtain(avatar->GetCamera()) : 0.0f;
}

}  // namespace

void Gameloop_SetupViewports() {
  CFader::SetPlayerViewportFunction(&ViewOfPlayer);
  CFader::SetLetterboxCurtainFunction(&HeldLetterboxCurtain);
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
  HeadsUpDisplays::SetViewports(g_mpViewports, SSplitScreenLayouts::kCount);
}

namespace {

// Two black triangles over a bar, in the 2D pass's screen units.
void AddBar(ZQGL::DrawGouraudShared& batch, const SScreenRect& bar) {
  constexpr float kDepth = 1.0f;  // in front of the orthographic camera
  constexpr uint32_t kBlack = 0x000000FF;
  const float left = static_cast<float>(bar.left), right = static_cast<float>(bar.right);
  const float top = static_cast<float>(bar.top), bottom = static_cast<float>(bar.bottom);
  batch.AddVertex(left, top, kDepth, kBlack);
  batch.AddVertex(right, top, kDepth, kBlack);
  batch.AddVertex(right, bottom, kDepth, kBlack);
  batch.AddVertex(left, top, kDepth, kBlack);
  batch.AddVertex(right, bottom, kDepth, kBlack);
  batch.AddVertex(left, bottom, kDepth, kBlack);
}

}  // namespace

// Two players share the screen stacked (views 1 and 2), so only the horizontal bar
// separates them; three and four players use the quadrants and both bars.
void GameLoop_DrawViewportGap() {
  CDrawContext* context = CScreen::m_spScreen != nullptr ? CScreen::m_spScreen->GetOrthographicDrawContext() : nullptr;
  if (context == nullptr) return;
  context->BeginDraw(false);
  ZQGL::DrawGouraudShared batch;
  batch.SetPrimitiveType(GX_TRIANGLES);
  batch.GetState().SetCullEnable(false);
  batch.GetState().SetDepthTestMethod(ZQGL::DTM_ALWAYS);
  AddBar(batch, s_layouts.horizontalGap);
  if (g_GameSettings.GetLocalPlayerCount() > 2) AddBar(batch, s_layouts.verticalGap);
  batch.End();
  context->EndDraw();
}

CCamera* GetGlobalCamera() {
  if (g_pCamera == nullptr) {
    AllocInfo label("mainloop:518");
    g_pCamera = HeadsUpDisplays::NewHudCamera();
  }
  return g_pCamera;
}
