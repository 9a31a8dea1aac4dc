/*
 * Shows the player's squad as a centred row of icons tinted by health. Initialize creates the
 * icons hidden and links them to this element; Update then reads the squad and sets each icon's
 * colour, place and visibility, and Draw draws them. Both skip icon slots that are still null.
 */
#include "ui/hud/BuddyStatus.h"

#include <algorithm>
#include <cstdio>

#include "ai/agent/SoldierAI.h"
#include "ai/squads/PlayerSquad.h"
#include "core/CRC32.h"
#include "objects/CSoldierObject.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

namespace {

constexpr uint8_t kIconAlpha = 128;

// The member's health as a share of his maximum; 0 for a maximum of 0.
float HealthRatio(const CSoldierObject& soldier) {
  const AI::Life::Health& health = soldier.GetAgent().GetHealthController();
  return health.GetMaxHealth() > 0.0f ? health.GetHealth() / health.GetMaxHealth() : 0.0f;
}

}  // namespace

void BuddyStatus::Initialize(HudManager& manager) {
  for (int index = 0; index < kIconCount; ++index) {
    char name[24];
    std::snprintf(name, sizeof name, "buddy%d", index);
    SpriteObject* icon = new SpriteObject(static_cast<int>(ZQ::CRC32::CalcString(name)));
    if (icon == nullptr) continue;
    icon->AddSprite(CHeadsUpDisplay::GetSprite(static_cast<int>(kIconSprite)), 0);
    icon->SetSize(kIconSize, kIconSize);
    icon->SetVisibility(false, kWithChildren);
    manager.Add(icon, HudManager::kModeNormal);
    // The link refers to both objects by their crc, with this element as the parent the icon is
    // centred on.
    manager.Link(m_crc, icon->m_crc, kParentVCentre | kParentHCentre, 0);
    m_icons[index] = icon;
  }
}

void BuddyStatus::Update(float dt, IAvatarContext* avatar) {
  float ratios[kIconCount] = {};
  int members = 0;
  if (const PlayerSquad* squad = PlayerSquad::Instance()) {
    members = std::min(squad->GetNumSoldiersInSquad(), kIconCount);
    for (int index = 0; index < members; ++index) {
      const CSoldierObject* soldier = (*squad)[index];
      if (soldier == nullptr) {
        // The row ends at the first null member; later ones are not shown even if present.
        members = index;
        break;
      }
      ratios[index] = HealthRatio(*soldier);
    }
  }
  HudObject::Update(dt, avatar);
  for (int index = 0; index < kIconCount; ++index) {
    SpriteObject* icon = m_icons[index];
    if (icon == nullptr) continue;
    const float ratio = std::clamp(ratios[index], 0.0f, 1.0f);
    // Full health gives white and falling health turns the icon red: a ratio of 0.5 gives 127 for
    // green and blue. At 0 or below the icon is black instead.
    const uint8_t g = static_cast<uint8_t>(255.0f * ratio);
    icon->m_color = ratios[index] <= 0.0f ? CColor{0, 0, 0, kIconAlpha} : CColor{255, g, g, kIconAlpha};
    // Each member moves the row's start 10 units left, so three members start at -30, with
    // kIconSpacing between icons.
    icon->m_offset = CVector3{-10.0f * static_cast<float>(members) + kIconSpacing * static_cast<float>(index), 0.0f, 0.0f};
    icon->m_bVisible = index < members;
    icon->m_bChanged = true;
    icon->Update(dt, avatar);
  }
}

void BuddyStatus::Draw() {
  HudObject::Draw();
  if (!m_draw) return;
  for (SpriteObject* icon : m_icons) {
    if (icon != nullptr) icon->Draw();
  }
}

}  // namespace hud
