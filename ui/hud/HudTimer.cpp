/*
 * Two widgets work as a pair here. HudTimer reads the avatar's remaining time; in multiplayer it
 * formats it as text, in single player it passes it to the active display's StopWatchTimer through
 * SetStopWatchTime. The stop watch does not count the time down itself: its Update uses the last
 * value given for the slide and the ticks, and its Draw turns that value into hand angle, meter
 * fill and visibility. SetupStopWatchTimer must run first for an event, because it sets the sweep
 * rate that the angle depends on.
 */
#include "ui/hud/HudTimer.h"

#include <cstdio>

#include "audio/GameSoundEvents.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "game/CGameSettings.h"
#include "render/CScreen.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudArt.h"
#include "ui/hud/HudColours.h"
#include "ui/hud/HudLayoutIds.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/Meters.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

namespace {

constexpr int kSecondsPerMinute = 60;
constexpr float kFullTurnDegrees = 360.0f;
// The slide into view takes a fifth of a second.
constexpr float kSlidesPerSecond = 5.0f;
// The meter shows at half alpha while time is left.
constexpr uint8_t kMeterAlpha = 128;
// The stop watch's target sits beside the compass's centre.
constexpr uint32_t kTargetAnchorId = kCompassCentreId;
constexpr float kTargetAcross = 0.3f;
constexpr float kTargetGap = 10.0f;

}  // namespace

// The fraction is dropped, so 125.7 gives "02:05" and 0.9 gives an empty string and false. Minutes
// do not roll over into hours: 3600 seconds reads "60:00".
bool FormatTimerText(float seconds, bool french, char* text, size_t size) {
  const int whole = static_cast<int>(seconds);
  const int minutes = whole / kSecondsPerMinute;
  const int rest = whole % kSecondsPerMinute;
  if (minutes == 0 && rest == 0) {
    if (size > 0) text[0] = '\0';
    return false;
  }
  std::snprintf(text, size, french ? "%02d'%02d\"" : "%02d:%02d", minutes, rest);
  return true;
}

void HudTimer::CreateTimer(const char* fontName, const CVector3& position, int fontSize, HudManager& manager) {
  char name[80];
  // The text's id is derived from the timer's own id, so timers with different ids get differently
  // named texts in the same manager.
  std::snprintf(name, sizeof name, "%x_Text", static_cast<unsigned>(m_crc));
  FontObject* text = new FontObject(ZQ::CRC32::CalcString(name));
  text->SetText("");
  float scale = 1.0f;
  CFontManager::GetInstance()->FindFont(ZQ::CRC32::CalcString(fontName != nullptr ? fontName : ""), fontSize,
                                        &text->m_font, &scale, nullptr);
  text->m_scale = scale;
  text->m_offset = position;
  m_text = text;
  manager.Add(text, HudManager::kModeNormal);
  manager.Link(m_crc, text->m_crc, kParentTopIn | kParentLeftIn, 0);
}

void HudTimer::CreateTimerWithBackground(const char* fontName, const CVector3& position, int fontSize,
                                         SpriteObject* background, HudManager& manager) {
  // A null background is allowed and leaves a plain text timer.
  if (background != nullptr) {
    m_background = background;
    manager.Add(background, HudManager::kModeNormal);
    manager.Link(m_crc, background->m_crc, kParentVCentre | kParentHCentre, 0);
  }
  CreateTimer(fontName, position, fontSize, manager);
}

void HudTimer::Update(float dt, IAvatarContext* avatar) {
  if (avatar == nullptr) {
    SceneNode* node = CScene::g_scene.GetAvatar(0);
    avatar = node != nullptr ? SceneNodeCast<IAvatarContext>(node) : nullptr;
  }
  const float seconds = avatar != nullptr ? avatar->GetHudTimer() : 0.0f;
  if (!g_GameSettings.IsMultiplayer()) {
    // m_active lets one final zero through. For the times 0.2, 0, 0 the watch is given 0.2, then
    // 0, which hides it, and then nothing more. Testing for zero before the hand-over but outside
    // this latch would leave the watch showing its last positive time.
    if (seconds > 0.0f) m_active = true;
    if (m_active) {
      if (seconds == 0.0f) m_active = false;
      CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
      if (StopWatchTimer* watch = hud != nullptr ? hud->GetStopWatchTimer() : nullptr) watch->SetStopWatchTime(seconds, true);
    }
  } else if (m_text != nullptr) {
    char text[16];
    const bool shown =
        FormatTimerText(seconds, g_GameSettings.GetLanguage() == CGameSettings::LANGUAGE_FRE, text, sizeof text);
    m_text->SetText(text);
    // The change goes to the children as well, so the background disappears together with the
    // text.
    SetVisibility(shown, kWithChildren);
  }
  HudObject::Update(dt, avatar);
}

void StopWatchTimer::CreateSprites(uint32_t dial, uint32_t hand) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  // The sprites go into the active display's main layer, so nothing is made without one. The
  // m_dial test makes a repeated call harmless: no second pair is added.
  if (hud == nullptr || m_dial != nullptr) return;
  const int width = static_cast<int>(m_width);
  const int height = static_cast<int>(m_height);
  const uint32_t centred = kParentVCentre | kParentHCentre;
  m_dial = AddChildSprite(hud->GetMainManager(), m_crc, dial, dial, width, height, centred, "stop watch");
  m_hand = AddChildSprite(hud->GetMainManager(), m_crc, hand, hand, width, height, centred, "stop watch");
}

void StopWatchTimer::SetTimerVisibility(bool visible) {
  if (m_dial != nullptr) m_dial->SetVisibility(visible, kThisOnly);
  if (m_hand != nullptr) m_hand->SetVisibility(visible, kThisOnly);
}

void StopWatchTimer::SetMeter(ArcMeter* meter, HudManager& manager) {
  if (meter == nullptr) return;
  m_meter = meter;
  meter->m_vertical = true;
  meter->SetProgress(1.0f, true);
  manager.Add(meter, HudManager::kModeNormal);
  manager.Link(m_crc, meter->m_crc, kParentVCentre | kParentHCentre, 0);
}

void StopWatchTimer::SetupStopWatchTimer(const CVector3& position, float totalSeconds) {
  // Written as a negated comparison so that NaN also falls back to the default, which keeps the
  // division below away from zero. A total of 12 seconds gives 30 degrees a second; the default 6
  // gives 60.
  if (!(totalSeconds > 0.0f)) totalSeconds = kDefaultSeconds;
  m_finalTickPlayed = false;
  m_tickTimer = kTickSeconds;
  m_sweepRate = kFullTurnDegrees / totalSeconds;
  m_worldPosition = position;
  m_appearance = 0.0f;
  // The watch stays still and silent until SetStopWatchTime is next called with running set.
  // m_timeLeft is not touched here and keeps its old value until then.
  m_running = false;
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  const HudObject* anchor = hud != nullptr ? hud->GetMainManager().GetObject(static_cast<int>(kTargetAnchorId)) : nullptr;
  if (anchor != nullptr) {
    // Without the anchor object, the previous target stays in force. Otherwise the target lies
    // above the anchor's position by the gap plus the watch's scaled height, and to the right by
    // 0.3 of the anchor's width.
    m_target = CVector3{anchor->m_position.x + kTargetAcross * anchor->m_width,
                        anchor->m_position.y - (kTargetGap + m_height * CScreen::m_sHeightScale), anchor->m_position.z};
  }
}

void StopWatchTimer::Update(float dt, IAvatarContext* avatar) {
  HudObject::Update(dt, avatar);
  UpdateStopWatchTimer(dt);
  if (m_meter != nullptr) m_meter->Update(dt, avatar);
  if (m_slideIn) {
    // A straight blend between the watch's own position and the target: at an appearance of 0 it
    // is the former, at 0.5 halfway, at 1 the target. It comes after the base update and the slide
    // step, so it uses this frame's values.
    const CVector3 place = m_position + (m_target - m_position) * m_appearance;
    if (m_dial != nullptr) {
      const CVector3 moved = place - m_dial->m_position;
      m_dial->m_position = place;
      // The hand is shifted by the dial's movement rather than set to the same place, which
      // preserves any offset between the two.
      if (m_hand != nullptr) m_hand->m_position += moved;
    }
    if (m_meter != nullptr) m_meter->m_position = place;
  }
}

void StopWatchTimer::UpdateStopWatchTimer(float dt) {
  // Once the time is used up, the slide and the ticks both stop where they are.
  if (!(m_timeLeft > 0.0f)) return;
  if (m_slideIn && m_running) {
    // With dt at 1 frame this adds about 0.083, so the slide takes 12 frames; the clamp removes
    // the slight excess of the last one.
    m_appearance += kSlidesPerSecond * kSecondsPerTick * dt;
    if (m_appearance > 1.0f) m_appearance = 1.0f;
  }
  HandleStopWatchTicks(dt);
}

void StopWatchTimer::HandleStopWatchTicks(float dt) {
  if (m_finalTickPlayed || !m_soundsEnabled || !m_running) return;
  m_tickTimer -= kSecondsPerTick * dt;
  if (m_tickTimer > 0.0f) return;
  // Checked when a tick falls due, not the moment the limit is crossed. Ignoring frame rounding, a
  // 6 second event ticks at 5.75, 5.5 and so on to 3.5, then plays the final sound at 3.25. The
  // flag then keeps it silent until SetupStopWatchTimer clears it.
  if (m_timeLeft <= kFinalTickSeconds) {
    PlayTickSound(kFinalAlias);
    m_finalTickPlayed = true;
    return;
  }
  m_tickTimer = kTickSeconds;
  PlayTickSound(m_tickOrTock ? kTickAlias : kTockAlias);
  m_tickOrTock = !m_tickOrTock;
}

void StopWatchTimer::PlayTickSound(uint32_t alias) {
  SoundAliasEvent(alias, PositionSoundEmitter{m_worldPosition}).SendEvent();
}

// For a 6 second event, 1.5 seconds left gives 360 - 1.5 x 60 = 270 degrees and a meter a quarter
// full. At zero the dial and hand are hidden, while the meter is made invisible through its alpha.
void StopWatchTimer::UpdateStopWatchAppearance() {
  const float degrees = HandDegrees();
  if (m_hand != nullptr) {
    m_hand->m_rotation = degrees * kestrel::core::kDegreesToRadians;
    m_hand->m_bChanged = true;
  }
  const bool timeLeft = m_timeLeft > 0.0f;
  if (m_meter != nullptr) {
    m_meter->SetProgress(1.0f - degrees / kFullTurnDegrees, true);
    CColor colour = StopWatchColors::MeterColor;
    colour.a = timeLeft ? kMeterAlpha : 0;
    m_meter->m_color = colour;
  }
  SetTimerVisibility(timeLeft);
}

void StopWatchTimer::Draw() {
  if (!m_bVisible) return;
  // This must come before the base draw, or the children would show the previous frame's angle and
  // visibility.
  UpdateStopWatchAppearance();
  HudObject::Draw();
}

}  // namespace hud
