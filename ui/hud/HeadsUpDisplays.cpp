#include "ui/hud/HeadsUpDisplays.h"

#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/LetterBoxOverlay.h"

namespace HeadsUpDisplays {

void InitClass() { CHeadsUpDisplay::InitClass(); }

void ShutdownClass() { CHeadsUpDisplay::ShutdownClass(); }

CCamera* NewHudCamera() { return new CHudCamera; }

bool Exists() { return CHeadsUpDisplay::sm_pActiveHUD != nullptr; }

void SetDrawEnabled(bool enabled) {
  if (CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD) hud->SetDrawEnabled(enabled);
}

void Update(float dt) {
  if (CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD) hud->Update(dt);
}

void UpdatePause(float dt) {
  if (CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD) hud->UpdatePauseHud(dt);
}

void Draw(float dt) {
  if (CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD) hud->Draw(dt);
}

void DrawPause(float dt) {
  if (CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD) hud->DrawPause(dt);
}

float SequenceLetterboxCurtain(CCamera* camera) {
  CHeadsUpDisplay* hud = HudOf(camera);
  if (hud == nullptr || !hud->GetLetterBox().IsOpenedBySequence()) return 0.0f;
  return hud::LetterBoxOverlay::GetCurtainHeight();
}

}  // namespace HeadsUpDisplays
