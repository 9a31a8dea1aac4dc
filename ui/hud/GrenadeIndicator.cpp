/*
 * Keeps up to four grenades in slots and turns each one's stored position into an arrow around the
 * view's centre. A slot index ties an entry to its arrow, so adding fills a free slot and removing
 * empties it and hides the arrow with the same index. Update recomputes the arrows' bearing, alpha
 * and visibility from the player's position and heading, then derives the centre icon's visibility
 * from them. Init makes the sprites; entries can be listed before that, but nothing is shown for
 * them.
 */
#include "ui/hud/GrenadeIndicator.h"

#include <cmath>

#include "core/MathFun.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudArt.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

namespace {

// Negative y is up, so the icon sits 40 units above the centre; unlike the arrows' distance, this
// is not multiplied by the scale factor.
constexpr float kCentreRise = -40.0f;

// A hidden piece at the warning's alpha, centred on the widget.
SpriteObject* WarningPiece(HudManager& manager, int parent, uint32_t id, uint32_t sprite, float width, float height) {
  SpriteObject* piece =
      AddChildSprite(manager, parent, id, sprite, static_cast<int>(width), static_cast<int>(height),
                     HudObject::kParentVCentre | HudObject::kParentHCentre, "grenade indicator");
  piece->m_color.a = GrenadeIndicator::kBrightAlpha;
  piece->SetVisibility(false, HudObject::kThisOnly);
  return piece;
}

}  // namespace

void GrenadeIndicator::Init() {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud == nullptr || m_centre != nullptr) return;
  HudManager& manager = hud->GetMainManager();
  m_centre = WarningPiece(manager, m_crc, kCentreId, kCentreId, m_width, m_height);
  m_centre->m_offset = CVector3{0.0f, kCentreRise, 0.0f};
  for (int arrow = 0; arrow < kMaxGrenades; ++arrow) {
    m_arrows[arrow] = WarningPiece(manager, m_crc, GrenadeArrowCRC[arrow], kArrowSprite, m_width, m_height);
  }
}

bool GrenadeIndicator::GrenadeInList(const CThrownBullet* grenade) const {
  // Free slots hold null, so a null argument would otherwise match one of them and count as
  // listed.
  if (grenade == nullptr) return false;
  for (const Entry& entry : m_entries) {
    if (entry.grenade == grenade) return true;
  }
  return false;
}

void GrenadeIndicator::AddGrenadeIndicator(const CThrownBullet* grenade, const CVector3& position,
                                           const SceneNode* viewer) {
  if (grenade == nullptr || GrenadeInList(grenade)) return;
  if (viewer == nullptr) viewer = CScene::g_scene.GetAvatar(0);
  // The position is stored once and not refreshed while the grenade stays listed. With no viewer
  // and no first avatar the distance test is skipped and the grenade is listed wherever it lies.
  if (viewer != nullptr && position.DistanceSquaredXY(viewer->GetPosition()) > kFarSquared) return;
  for (Entry& entry : m_entries) {
    if (entry.grenade != nullptr) continue;
    entry = Entry{grenade, position};
    return;
  }
}

void GrenadeIndicator::RemoveGrenadeIndicator(const CThrownBullet* grenade) {
  if (grenade == nullptr) return;
  for (int slot = 0; slot < kMaxGrenades; ++slot) {
    if (m_entries[slot].grenade != grenade) continue;
    m_entries[slot] = Entry{};
    if (m_arrows[slot] != nullptr) m_arrows[slot]->SetVisibility(false, kThisOnly);
  }
}

void GrenadeIndicator::Clear() {
  // The pointer is passed by value, so emptying the entry during the loop does no harm; free slots
  // pass null, which the call ignores.
  for (const Entry& entry : m_entries) RemoveGrenadeIndicator(entry.grenade);
}

int GrenadeIndicator::GetCount() const {
  int count = 0;
  for (const Entry& entry : m_entries) count += entry.grenade != nullptr ? 1 : 0;
  return count;
}

int GrenadeIndicator::ArrowAlpha(float distanceSquared) {
  if (distanceSquared >= kFarSquared) return 0;
  if (distanceSquared <= kNearSquared) return kBrightAlpha;
  // The fade is linear in the squared distance: 52 gives 1 - 48/96 = 0.5, and 30 + 72 (145 * 0.5
  // truncated) makes 102. At 100 the alpha drops straight from about 30 to 0.
  const float nearness = 1.0f - (distanceSquared - kNearSquared) / (kFarSquared - kNearSquared);
  return kFaintAlpha + static_cast<int>(static_cast<float>(kBrightAlpha - kFaintAlpha) * nearness);
}

void GrenadeIndicator::UpdateOffsets(IAvatarContext* avatar) {
  SceneNode* node = avatar != nullptr ? avatar->GetAvatarNode() : nullptr;
  if (node == nullptr) return;
  const CVector3 player = node->GetPosition();
  CVector3 forward;
  node->GetForward(forward);
  forward.z = 0.0f;
  forward.SetLength(1.0f);
  for (int slot = 0; slot < kMaxGrenades; ++slot) {
    SpriteObject* arrow = m_arrows[slot];
    if (m_entries[slot].grenade == nullptr || arrow == nullptr) continue;
    CVector3 toward = m_entries[slot].position - player;
    toward.z = 0.0f;
    // Must be taken before SetLength, which makes the vector one unit long and loses the distance.
    const float distanceSquared = toward.LengthSquared();
    toward.SetLength(1.0f);
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos returns
    // NaN, hence the clamp.
    float angle = std::acos(MathFunClamp(forward.Dot(toward), -1.0f, 1.0f));
    // acos gives no side, so the sign of the cross product supplies it: forward (0, 1) and toward
    // (1, 0) give -1, and the angle becomes minus a quarter turn.
    if (forward.x * toward.y - forward.y * toward.x < 0.0f) angle = -angle;
    CVector3 offset{0.0f, 1.0f, 0.0f};
    offset.RotateAboutZ(-angle);
    // An angle of 0, a grenade straight ahead, leaves (0, 1) unturned, and the negative factor
    // puts the arrow 30 units times the scale above the centre.
    arrow->m_offset = offset * (-kArrowDistance * m_scaleFactor);
    arrow->m_rotation = angle;
    arrow->m_bChanged = true;
    const int alpha = ArrowAlpha(distanceSquared);
    arrow->m_color.a = static_cast<uint8_t>(alpha > 0 ? alpha : kBrightAlpha);
    arrow->SetVisibility(alpha > 0, kThisOnly);
  }
}

void GrenadeIndicator::Update(float dt, IAvatarContext* avatar) {
  HudObject::Update(dt, avatar);
  UpdateOffsets(avatar);
  if (m_centre == nullptr) return;
  // Runs after UpdateOffsets because it reads the visibility just set there. An arrow hidden by a
  // removal therefore takes the icon with it only at the next Update.
  m_centre->SetVisibility(false, kThisOnly);
  for (SpriteObject* arrow : m_arrows) {
    if (arrow != nullptr && arrow->m_bVisible) m_centre->SetVisibility(true, kThisOnly);
  }
}

void GrenadeIndicator::Draw() {
  if (!m_bVisible) return;
  if (m_centre != nullptr && m_centre->m_bVisible) m_centre->Draw();
  for (SpriteObject* arrow : m_arrows) {
    if (arrow != nullptr && arrow->m_bVisible) arrow->Draw();
  }
}

}  // namespace hud
