// The multiplayer player's communication-intent menu: the d-pad menu of his view's
// HUD, opened and closed by his controllers, with a pause after each message sent.
// While a static camera shows his view his controllers do not run, but the menu still
// takes their input.
#include "player/control/CPlayerController.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/interfaces/PlayerSteps.h"
#include "render/CCamera.h"

void PlayerMP::UpdateCommIntent() {
  const int count = GetNumControllers();
  for (int index = 0; index < count; ++index) {
    if (auto* controller = dynamic_cast<CPlayerController*>(GetController(index))) {
      controller->PreUpdateCommIntent(*this);
    }
    if (GetNumControllers() != count) break;
  }
}

bool PlayerMP::SetCommunicateIntentEnableFlag(bool on) {
  CCamera* camera = GetCamera();
  if (camera == nullptr) return false;
  const auto setIntentMenuEnabled = kestrel::player::g_steps.setIntentMenuEnabled;
  if (on) {
    if (IsEnabled(kCommunicateIntentFlag) || m_commIntentTimer > 0.0f) return false;
    Enable(kCommunicateIntentFlag);
    if (setIntentMenuEnabled != nullptr) setIntentMenuEnabled(*camera, true);
    return true;
  }
  if (!IsEnabled(kCommunicateIntentFlag)) return false;
  Disable(kCommunicateIntentFlag);
  if (setIntentMenuEnabled != nullptr) setIntentMenuEnabled(*camera, false);
  return true;
}

void PlayerMP::CommunicateIntent(int direction) {
  CCamera* camera = GetCamera();
  if (camera == nullptr || !IsEnabled(kCommunicateIntentFlag)) return;
  const auto sendIntent = kestrel::player::g_steps.sendIntent;
  if (sendIntent == nullptr || !sendIntent(*camera, direction, this)) return;
  m_commIntentTimer = s_CommIntentDelayTicks;
  Disable(kCommunicateIntentFlag);
}
