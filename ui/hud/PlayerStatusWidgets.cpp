/*
 * Runs the ring of hit markers and the stance icons, and stores the class icon's sprites. The ring
 * and the stance widget build their pieces as separate sprite objects, register them with the
 * active HUD's main manager and link them under themselves; without an active HUD, or once the
 * pieces exist, building does nothing. Their updates change the pieces first and run the base
 * update afterwards. For the stance icons, Update picks a state per piece and HandleFading turns
 * the states into alpha.
 */
#include "ui/hud/PlayerStatusWidgets.h"

#include <algorithm>
#include <cmath>

#include "core/CRC32.h"
#include "core/MathFun.h"
#include "scene/SceneNode.h"

#include "game/CGameSettings.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudArt.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudVisibility.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

namespace {

constexpr const char* kHitPieceNames[HitIndicator::kPieceCount] = {
    "hit_north", "hit_north_east", "hit_east", "hit_south_east", "hit_south", "hit_south_west", "hit_west", "hit_north_west"};

}  // namespace

void HitIndicator::Initialize(uint32_t spriteId) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud == nullptr || m_pieces[0] != nullptr) return;
  HudManager& manager = hud->GetMainManager();
  const SpriteElement art = WidgetSprite(spriteId, "hit indicator");
  for (int index = 0; index < kPieceCount; ++index) {
    SpriteObject* piece = new SpriteObject(static_cast<int>(ZQ::CRC32::CalcString(kHitPieceNames[index])));
    piece->AddSprite(art, 0);
    piece->SetSize(static_cast<int>(m_width), static_cast<int>(m_height));
    piece->m_color = m_color;
    piece->SetVisibility(false, kThisOnly);
    // Markers sit 45 degrees apart. Index 0 gets the offset (0, -d) and index 2, at -90 degrees,
    // gets (d, 0): up and right with y growing downwards. Adding half the height puts a marker's
    // inner edge on the radius, so a radius of 10 and a height of 20 give d = 20.
    const float angle = -static_cast<float>(index) * kestrel::core::kQuarterPi;
    const float distance = m_radius + 0.5f * piece->m_height;
    piece->m_rotation = angle;
    piece->m_offset = CVector3{-std::cos(angle - kestrel::core::kHalfPi) * distance,
                               std::sin(angle - kestrel::core::kHalfPi) * distance, 0.0f};
    manager.Add(piece, HudManager::kModeNormal);
    manager.Link(m_crc, piece->m_crc, kParentVCentre | kParentHCentre, 0);
    piece->AdjustForSafeArea(false);
    m_pieces[index] = piece;
  }
}

void HitIndicator::NotifyHitIndicator(int index) {
  if (index < 0 || index >= kPieceCount) return;
  m_lastHit = index;
  SpriteObject* piece = m_pieces[index];
  if (piece == nullptr) return;
  piece->SetVisibility(true, kThisOnly);
  // A fade still running from an earlier hit is dropped, so a repeated hit gets the full time
  // again.
  piece->StopFade();
  piece->StartOneShotFade(kFadeFrames);
}

// The ring turns first, so that the base update lays the markers out (and steps their
// fades) once a frame.
void HitIndicator::Update(float dt, IAvatarContext* avatar) {
  SceneNode* node = avatar != nullptr ? avatar->GetAvatarNode() : nullptr;
  if (node == nullptr) {
    HudObject::Update(dt, avatar);
    return;
  }
  CVector3 forward;
  node->GetForward(forward);
  forward.SetLength(1.0f);
  // acos gives only 0 to 180 degrees, so the sign comes from the other two components: forward (1,
  // 0, 0) gives 90 degrees and (-1, 0, 0) gives -90. The clamp keeps a value rounded just above 1
  // from producing NaN.
  float heading = std::acos(MathFunClamp(forward.y, -1.0f, 1.0f));
  if (-forward.z > forward.x) heading = -heading;
  const float delta = heading - m_rotation;
  m_rotation = heading;
  m_bChanged = true;
  for (SpriteObject* piece : m_pieces) {
    if (piece == nullptr) continue;
    // Only the change since the last update is applied, because a marker already carries its own
    // angle and the earlier turns. The offset turns with the opposite sign, which keeps the
    // pairing of angle and place that Initialize set up.
    piece->m_rotation += delta;
    piece->m_offset.RotateAboutZ(-delta);
    piece->m_bChanged = true;
  }
  HudObject::Update(dt, avatar);
}

void HitIndicator::Draw() {
  for (SpriteObject* piece : m_pieces) {
    if (piece != nullptr) piece->Draw();
  }
}

StanceIndicator::StanceIndicator(int crc) : HudObject(crc, kHudElement) {
  // m_lastStance starts as standing, so Update sees no change of stance at first; in multiplayer
  // the standing icon therefore has to begin as shown here.
  m_states[0] = g_GameSettings.IsMultiplayer() ? kShown : kHidden;
}

void StanceIndicator::CreateSprites(uint32_t standing, uint32_t crouching, uint32_t prone) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (hud == nullptr || m_pieces[0] != nullptr) return;
  HudManager& manager = hud->GetMainManager();
  const uint32_t ids[3] = {standing, crouching, prone};
  float scaleX = 1.0f, scaleY = 1.0f;
  for (int piece = 0; piece < 3; ++piece) {
    SpriteObject* object = new SpriteObject(static_cast<int>(ids[piece]));
    object->AddSprite(WidgetSprite(ids[piece], "stance indicator"), 0);
    const SpriteElement& element = object->m_sprites[0];
    const int width = ElementPixelWidth(element);
    const int height = ElementPixelHeight(element);
    if (piece == 0) {
      object->SetSize(static_cast<int>(m_width), static_cast<int>(m_height));
      // The other two keep their art's proportions to the standing icon's.
      if (width > 0 && height > 0) {
        // Standing art of 32x64 in a 16x32 widget gives 0.5 for both scales, and crouching art of
        // 48x40 then becomes 24x20. The standing piece has to be built first, because the later
        // ones use its scales.
        scaleX = m_width / static_cast<float>(width);
        scaleY = m_height / static_cast<float>(height);
      }
    } else if (width > 0 && height > 0) {
      object->SetSize(static_cast<int>(static_cast<float>(width) * scaleX),
                      static_cast<int>(static_cast<float>(height) * scaleY));
    } else {
      object->SetSize(static_cast<int>(m_width), static_cast<int>(m_height));
    }
    manager.Add(object, HudManager::kModeNormal);
    manager.Link(m_crc, object->m_crc, kParentBottomIn | kParentRightIn, 0);
    m_pieces[piece] = object;
  }
  SetPiecesAlpha(0);
}

void StanceIndicator::SetPiecesAlpha(int alpha) {
  for (SpriteObject* piece : m_pieces) {
    if (piece == nullptr) continue;
    piece->m_color.a = static_cast<uint8_t>(alpha);
    piece->m_bChanged = true;
  }
}

void StanceIndicator::SetPiecesColour(const CColor& colour) {
  for (SpriteObject* piece : m_pieces) {
    if (piece != nullptr) piece->m_color = colour;
  }
}

void StanceIndicator::Update(float dt, IAvatarContext* avatar) {
  if (!m_enabled) {
    SetPiecesAlpha(0);
    HudObject::Update(dt, avatar);
    return;
  }
  if (g_GameSettings.IsMultiplayer() && avatar != nullptr) {
    if (g_GameSettings.IsMultiplayerTeamGame()) {
      const int team = avatar->GetTeamEnum();
      if (team != m_lastTeam) {
        SetPiecesColour(MPUtilities::GetTeamColor(team));
        m_lastTeam = team;
        // The colour assignment overwrites alpha too, so the clearing comes after it; the icon
        // then fades in anew in the team's colour.
        SetPiecesAlpha(0);
      }
    } else if (m_playerColourPending) {
      SetPiecesColour(MPUtilities::GetPlayerColor(avatar->GetPlayerIndex()));
      SetPiecesAlpha(0);
      m_playerColourPending = false;
    }
  }
  const int stance = avatar != nullptr ? avatar->GetStanceIndex() : kStanceStanding;
  if (stance == kStanceCrouching) {
    m_lastStance = kStanceCrouching;
    m_states[0] = kHidden;
    m_states[1] = kShown;
    m_states[2] = kHidden;
  } else if (stance == kStanceProne) {
    m_lastStance = kStanceProne;
    m_states[0] = kHidden;
    m_states[1] = kHidden;
    m_states[2] = kShown;
  } else {
    // Any other stance, or no avatar, counts as standing. Only the change to standing sets the
    // state and the timer; doing so on every update would undo the slow fade that HandleFading
    // starts.
    if (m_lastStance != kStanceStanding) {
      m_states[0] = kShown;
      m_standingTimer = kStandingFrames;
    }
    m_lastStance = kStanceStanding;
    m_states[1] = kHidden;
    m_states[2] = kHidden;
  }
  HandleFading(dt);
  HudObject::Update(dt, avatar);
}

void StanceIndicator::HandleFading(float dt) {
  // With a maximum of 255 these are 85 and 17: three steps for a fast fade and fifteen for a slow
  // one. The steps are taken per call, whereas the standing timer counts dt.
  const int fast = m_maxAlpha / 3;
  const int slow = m_maxAlpha / 15;
  const bool multiplayer = g_GameSettings.IsMultiplayer();
  for (int index = 0; index < 3; ++index) {
    SpriteObject* piece = m_pieces[index];
    if (piece == nullptr) continue;
    int alpha = piece->m_color.a;
    switch (m_states[index]) {
      case kShown: {
        piece->SetVisibility(true, kThisOnly);
        const int dimmed = HudVisibility::DimmedAlpha(HudVisibility::kStance, -1);
        // A result of 0 or more replaces the ramp and, through the break, also holds the standing
        // timer.
        if (dimmed >= 0) {
          alpha = dimmed;
          break;
        }
        // The snap covers maxima that do not divide by three: at 100 the step is 33, and 99 goes
        // to 100 and not to 132.
        alpha = alpha > m_maxAlpha - fast ? m_maxAlpha : alpha + fast;
        if (index == 0 && alpha >= m_maxAlpha && !multiplayer) {
          m_standingTimer -= dt;
          if (m_standingTimer <= 0.0f) m_states[0] = kFadingSlowly;
        }
        break;
      }
      case kFadingSlowly:
        if (alpha <= slow) {
          alpha = 0;
          piece->SetVisibility(false, kThisOnly);
          m_states[index] = kHidden;
        } else {
          alpha -= slow;
        }
        break;
      default:
        if (alpha <= fast) {
          alpha = 0;
          piece->SetVisibility(false, kThisOnly);
        } else {
          alpha -= fast;
        }
        break;
    }
    piece->m_color.a = static_cast<uint8_t>(alpha);
    piece->m_bChanged = true;
  }
}

// The ids are copied, so the caller's array need not outlive the call.
void ClassIndicator::CreateSprites(const uint32_t (&sprites)[5]) { std::copy(std::begin(sprites), std::end(sprites), m_sprites); }

}  // namespace hud
