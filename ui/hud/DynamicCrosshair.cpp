/*
 * Builds four arm sprites and a centre dot, then on each update spaces the arms by accuracy and
 * colours the parts by what the player aims at. Init makes the parts; the other methods skip parts
 * that are still null, so they may run before it. Update places the arms first, then tests the
 * aim, and last hands the colour to the parts and updates them. SetAccuracy and SetDisplayMode
 * only store values, which take effect at the next Update.
 */
#include "ui/hud/DynamicCrosshair.h"

#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "objects/CAvatarBody.h"
#include "objects/CSoldierObject.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudArt.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

namespace {

constexpr CColor kHostileColour{255, 0, 0, 255};
constexpr CColor kCentreColour{255, 255, 0, 255};
// Each arm's turn, in arm order (below, above, left, right).
constexpr float kArmRotation[DynamicCrosshair::kArmCount] = {-kestrel::core::kHalfPi, kestrel::core::kHalfPi,
                                                             kestrel::core::kPi, 0.0f};

constexpr uint32_t kCentred = HudObject::kParentVCentre | HudObject::kParentHCentre;

}  // namespace

void DynamicCrosshair::Init() {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  // The dot is made last, so an existing dot means the arms exist too and a second call adds no
  // duplicates. Without an active display nothing is made, and Init can be called again later.
  if (hud == nullptr || m_centre != nullptr) return;
  HudManager& manager = hud->GetMainManager();
  for (int arm = 0; arm < kArmCount; ++arm) {
    m_arms[arm] = AddChildSprite(manager, m_crc, CrosshairCRC[arm], CrosshairCRC[arm], static_cast<int>(m_width),
                                 static_cast<int>(m_height), kCentred, "crosshair");
    m_arms[arm]->m_rotation = kArmRotation[arm];
  }
  m_centre = AddChildSprite(manager, m_crc, kCentreId, kCentreId, kCentreSize, kCentreSize, kCentred, "crosshair");
  m_centre->m_color = kCentreColour;
  UpdateOffsets();
}

float DynamicCrosshair::ArmRadius() const {
  const float radius = m_innerRadius + (m_outerRadius - m_innerRadius) * m_accuracy;
  // Radii 10 and 30 with accuracy 0.5 give 20; accuracy 1.5 gives 40, which is cut to 30. The
  // negated test also catches a NaN, which a plain less-than would let through.
  if (!(radius >= m_innerRadius)) return m_innerRadius;
  return radius > m_outerRadius ? m_outerRadius : radius;
}

void DynamicCrosshair::UpdateOffsets() {
  const float r = ArmRadius();
  // Same arm order as kArmRotation and CrosshairCRC. Y grows downwards, so the arm below the
  // centre has the positive offset.
  const CVector3 offsets[kArmCount] = {{0.0f, r, 0.0f}, {0.0f, -r, 0.0f}, {-r, 0.0f, 0.0f}, {r, 0.0f, 0.0f}};
  for (int arm = 0; arm < kArmCount; ++arm) {
    if (m_arms[arm] == nullptr) continue;
    m_arms[arm]->m_offset = offsets[arm];
    m_arms[arm]->m_bChanged = true;
  }
}

void DynamicCrosshair::ShowParts(bool arms, bool full) {
  for (SpriteObject* arm : m_arms) {
    if (arm != nullptr) arm->SetVisibility(arms, kThisOnly);
  }
  // The dot does not depend on `arms`: Disable(false) hides the arms and leaves the dot showing.
  if (m_centre != nullptr) m_centre->SetVisibility(!full, kThisOnly);
}

void DynamicCrosshair::Enable(bool full) { ShowParts(true, full); }

void DynamicCrosshair::Disable(bool full) { ShowParts(false, full); }

void DynamicCrosshair::SetDisplayMode(int mode) { m_alpha = mode == 1 ? kFriendlyAlpha : kNormalAlpha; }

bool DynamicCrosshair::IsHostileTarget(SceneNode& target, const IAvatarContext& avatar) {
  if (CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(&target)) {
    if (!soldier->HasAgent()) return false;
    const ISoldierAgent& agent = soldier->GetSoldierAgent();
    return agent.GetTeam() != avatar.GetTeamEnum() && agent.GetHealth() != 0.0f;
  }
  const CAvatarBody* body = SceneNodeCast<CAvatarBody>(&target);
  if (body == nullptr || body->IsDead()) return false;
  const IAvatarContext* owner = body->GetAvatarContext();
  if (owner == nullptr) return false;
  // Players are compared by team only in team games and by player index otherwise, whereas
  // soldiers above are compared by team in every mode.
  if (g_GameSettings.IsMultiplayerTeamGame()) return owner->GetTeamEnum() != avatar.GetTeamEnum();
  return owner->GetPlayerIndex() != avatar.GetPlayerIndex();
}

void DynamicCrosshair::Update(float dt, IAvatarContext* avatar) {
  HudObject::Update(dt, avatar);
  UpdateOffsets();
  bool hostile = false;
  if (avatar != nullptr && avatar->GetHealth() > 0.0f) {
    float measure = 0.0f, distance = 0.0f;
    SceneNode* target = avatar->GetCrossHairAim(measure, distance);
    hostile = target != nullptr && measure < kHostileAimMeasure && IsHostileTarget(*target, *avatar);
  }
  CColor colour = kHostileColour;
  if (!hostile) {
    colour = m_color;
    // The conversion truncates: 0.5 gives 127 and 0.175 gives 44. The mode's alpha replaces the
    // one in m_color, while the hostile red keeps its 255.
    colour.a = static_cast<uint8_t>(255.0f * m_alpha);
  }
  for (HudObject* part : {static_cast<HudObject*>(m_arms[0]), static_cast<HudObject*>(m_arms[1]),
                          static_cast<HudObject*>(m_arms[2]), static_cast<HudObject*>(m_arms[3]),
                          static_cast<HudObject*>(m_centre)}) {
    if (part == nullptr) continue;
    part->m_color = colour;
    part->m_bChanged = true;
    part->Update(dt, avatar);
  }
}

void DynamicCrosshair::Draw() {
  if (!m_bVisible) return;
  for (SpriteObject* arm : m_arms) {
    if (arm != nullptr) arm->Draw();
  }
  if (m_centre != nullptr) m_centre->Draw();
}

}  // namespace hud
