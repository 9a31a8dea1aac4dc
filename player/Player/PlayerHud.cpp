// What a local player's heads-up display reads of him: the cross-hair's target and the
// full-view overlay of a scope aimed through.
#include "effects/CSprite.h"
#include "player/Player/Player.h"
#include "player/PlayerWeaponObject.h"

SceneNode* Player::GetCrossHairAim(float& offset, float& distance) const {
  offset = m_crossHairOffset;
  distance = m_crossHairDistance;
  return m_crossHairTarget.Get();
}

CSprite* Player::GetWeaponOverlay() const {
  const PlayerWeaponObject* model = m_currentModel;
  if (!IsEnabled(kAimingFlag) || model == nullptr || model->GetZoomKind() != PlayerWeaponObject::kScopeZoom) {
    return nullptr;
  }
  return model->GetAimOverlay();
}

// A model with a mask tells the frame's draw and the low-health effects the overlay
// shows; any other model, and a frame without an overlay, clear it.
void Player::SetWeaponOverlayDrawn(bool drawn) {
  if (m_currentModel != nullptr) m_currentModel->SetAimMaskShown(drawn && m_currentModel->GetAimMask() != nullptr);
}
