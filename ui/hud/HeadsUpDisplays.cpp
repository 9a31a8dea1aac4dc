/*
 * Passes the game loop's requests on to one of three displays: the active one, the multiplayer
 * global one, or the one belonging to a given camera. The display is looked up again on each call,
 * and the update and draw functions do nothing when it is null, so they may be called with no
 * display present. Drawing goes through InTwoDPass, which gets the target view and a callback that
 * draws the display.
 */
#include "ui/hud/HeadsUpDisplays.h"

#include "render/CViewport.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/LetterBoxOverlay.h"
#include "ui/hud/TwoDPass.h"

namespace HeadsUpDisplays {

using hud::InTwoDPass;

namespace {

CViewport& WholeScreen() { return hud::WholeScreenView(); }

}  // namespace

void InitClass() { CHeadsUpDisplay::InitClass(); }

void ShutdownClass() { CHeadsUpDisplay::ShutdownClass(); }

CCamera* NewHudCamera() { return new CHudCamera; }

void SetViewports(const CViewport* viewports, int count) { CHeadsUpDisplay::SetViewports(viewports, count); }

bool Exists() { return CHeadsUpDisplay::sm_pActiveHUD != nullptr; }

void SetDrawEnabled(bool enabled) { CHeadsUpDisplay::SetDrawEnabled(enabled); }

void Update(float dt) {
  if (CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD) hud->Update(dt);
}

void UpdatePause(float dt) {
  if (CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD) hud->UpdatePauseHud(dt);
}

void Draw(float dt) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud == nullptr) return;
  InTwoDPass(WholeScreen(), [&] { hud->Draw(dt); });
}

void DrawPause(float dt) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud == nullptr) return;
  InTwoDPass(WholeScreen(), [&] { hud->DrawPause(dt); });
}

void DrawView(CCamera& camera, CViewport& view, float dt) {
  // The display comes from the camera rather than from the active pointer, so each split-screen
  // view draws its own.
  CHeadsUpDisplay* hud = HudOf(&camera);
  if (hud == nullptr) return;
  InTwoDPass(view, [&] { hud->Draw(dt); });
}

void InitMPGlobalHUD() { CHeadsUpDisplay::InitMPGlobalHUD(); }

void UpdateMPGlobal(float dt) {
  if (CHeadsUpDisplay* global = CHeadsUpDisplay::sm_pMPGlobalHUD) global->Update(dt);
}

void DrawMPGlobal(float dt) {
  CHeadsUpDisplay* global = CHeadsUpDisplay::sm_pMPGlobalHUD;
  if (global == nullptr) return;
  // The pause layer shares the pass and is drawn second, so it lands on top of the display.
  InTwoDPass(WholeScreen(), [&] {
    global->Draw(dt);
    global->DrawPause(dt);
  });
}

float SequenceLetterboxCurtain(CCamera* camera) {
  CHeadsUpDisplay* hud = HudOf(camera);
  if (hud == nullptr || !hud->GetLetterBox().IsOpenedBySequence()) return 0.0f;
  // Only the test above belongs to the camera's display; the height is a static value of the
  // overlay class, the same for every view.
  return hud::LetterBoxOverlay::GetCurtainHeight();
}

}  // namespace HeadsUpDisplays
