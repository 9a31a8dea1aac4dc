// What a local player's heads-up display reads of him: the cross-hair's target and the
// full-view overlay of a scope aimed through.
#include "effects/CSprite.h"
#include "player/Player/Player.h"
#include "player/weapon/PlayerWeaponObject.h"

SceneNode* Player::GetCrossHairAim(float& offset, float& distance) const {
  offset = m_aiming.GetCrossHairOffset();
  distance = m_aiming.GetCrossHairDistance();
  return m_aiming.GetCrossHairNode();
}

CSprite* Player::GetWeaponOverlay() const {
  const PlayerWeaponObject* model = m_inventory.GetCurrent();
  if (!IsEnabled(kAimingFlag) || model == nullptr || model->GetZoomKind() != PlayerWeaponObject::kScopeZoom) {
    return nullptr;
  }
  return model->GetAimOverlay();
}

// A model with a mask tells the frame's draw and the low-health effects the overlay
// shows; any other model, and a frame without an overlay, clear it.
void Player::SetWeaponOverlayDrawn(bool drawn) {
  PlayerWeaponObject* model = m_inventory.GetCurrent();
  if (model != nullptr) model->SetAimMaskShown(drawn && model->GetAimMask() != nullptr);
}
