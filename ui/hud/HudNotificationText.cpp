/*
 * Shows queued messages one at a time beside an icon, typing each in, blinking it, holding it and
 * typing it out. Init builds the icons and the text object, which the manager then owns while the
 * widget keeps plain pointers. AddNotification puts a message into a free record and starts the
 * sequence if the widget is idle. Update then drives Step, which moves through the states and
 * takes the next pending record when one is finished. After the last one the icon lingers and
 * fades, and the widget returns to idle.
 */
#include "ui/hud/HudNotificationText.h"

#include <algorithm>
#include <cstring>

#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/StringTable.h"
#include "effects/CFont.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudArt.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudSounds.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

namespace {

constexpr uint32_t kNotificationLink = HudObject::kParentTopIn | HudObject::kParentRightIn;
constexpr uint8_t kOpaque = 255;

// The bytes of the UTF-8 character that starts with `lead`: three from 0xE0, two from
// 0x80, else one; never past the text's end.
int NotificationCharBytes(const char* at) {
  // Plain char may be signed, in which case a lead byte such as 0xE2 would be negative and count
  // as a single byte.
  const auto lead = static_cast<unsigned char>(at[0]);
  const int bytes = lead >= 0xE0 ? 3 : lead >= 0x80 ? 2 : 1;
  for (int index = 1; index < bytes; ++index) {
    if (at[index] == '\0') return index;
  }
  return bytes;
}

}  // namespace

HudNotificationText::HudNotificationText(int crc) : HudObject(crc, kHudElement) {}

void HudNotificationText::CreateSprite(HudManager& manager, NotificationType type, const std::string& name) {
  SpriteObject* icon = new SpriteObject(static_cast<int>(ZQ::CRC32::CalcString(name.c_str())));
  // An empty name still gets an icon object, only without sprites, so the type's entry in m_icons
  // is filled.
  if (!name.empty()) {
    icon->AddSprite(WidgetSprite(ZQ::CRC32::CalcString((name + "_normal").c_str()), "notification text"), kIconNormal);
    icon->AddSprite(WidgetSprite(ZQ::CRC32::CalcString((name + "_hilite").c_str()), "notification text"), kIconHilite);
  }
  icon->SetVisibility(false, kThisOnly);
  // Link looks both objects up by id, so the icon must be added first and the widget itself must
  // already be in this manager.
  manager.Add(icon, HudManager::kModeNormal);
  manager.Link(m_crc, icon->m_crc, kNotificationLink, 0);
  m_icons[type] = icon;
}

void HudNotificationText::Init(const Setup& setup, HudManager& manager) {
  m_setup = setup;
  SetVisibility(false, kThisOnly);
  // A second Init takes over the new setup values but keeps the existing icons, font and base
  // position.
  if (m_text != nullptr) return;
  // The layout's second icon is the checkpoints'.
  static constexpr NotificationType kLayoutOrder[kIconCount] = {kObjective, kCheckpoint, kMedal1, kMedal2,
                                                                kMedal3,    kMedal4,     kMedal5};
  for (int index = 0; index < kIconCount; ++index) CreateSprite(manager, kLayoutOrder[index], setup.icons[index]);
  SetIcon(kObjective, kIconNormal);
  m_icons[kObjective]->SetVisibility(false, kThisOnly);
  // An icon without art measures -1; the widget and the text's place take it as none.
  const float iconWidth = std::max(m_icons[kObjective]->m_width, 0.0f);
  SetSize(kWidth, static_cast<int>(std::max(m_icons[kObjective]->m_height, 0.0f)));
  m_text = new FontObject(kTextId);
  m_text->SetText("");
  float scale = 1.0f;
  CFontManager::GetInstance()->FindFont(setup.fontType, setup.fontSize, &m_text->m_font, &scale, nullptr);
  m_text->m_scale = scale;
  manager.Add(m_text, HudManager::kModeNormal);
  manager.Link(m_crc, m_text->m_crc, kNotificationLink, 0);
  // With an icon 32 wide and a font size of 16, the base is x -32 and y 16 - 8 = 8.
  m_basePosition = CVector3{-iconWidth, 0.5f * iconWidth - 0.5f * static_cast<float>(setup.fontSize), 0.0f};
  AdjustMultilineObjective(m_records[m_current]);
}

void HudNotificationText::SetIcon(int type, IconState state) {
  // Hiding all icons first leaves at most one visible. For a type without an icon none is shown
  // and m_iconType keeps its value.
  for (SpriteObject* icon : m_icons) {
    if (icon != nullptr) icon->SetVisibility(false, kThisOnly);
  }
  SpriteObject* icon = GetIcon(type);
  if (icon == nullptr) return;
  icon->SetVisibility(true, kThisOnly);
  m_iconType = type;
  icon->m_currentSprite = state == kIconHilite ? kIconHilite : kIconNormal;
  const SpriteElement& element = icon->m_sprites[icon->m_currentSprite];
  icon->SetSize(ElementPixelWidth(element), ElementPixelHeight(element));
}

int HudNotificationText::StrWidth(const char* text) {
  int widest = 0;
  int line = 0;
  for (const char* at = text; *at != '\0';) {
    if (*at == '\n') {
      line = 0;
      ++at;
      continue;
    }
    at += NotificationCharBytes(at);
    if (++line > widest) widest = line;
  }
  return widest;
}

// Cuts every line to the given number of characters, so the lines of a message type in together:
// "AB\nCDE" cut to 2 gives "AB\nCD". Characters are copied whole and room is kept for the final
// zero. The result lies in one static buffer and lasts only until the next call.
const char* HudNotificationText::Truncated(const char* text, int characters) {
  static char s_buffer[kTextBytes];
  int out = 0;
  int line = 0;
  for (const char* at = text; *at != '\0';) {
    const int bytes = *at == '\n' ? 1 : NotificationCharBytes(at);
    if (out + bytes >= kTextBytes) break;
    if (*at == '\n') {
      line = 0;
    } else if (line++ >= characters) {
      at += bytes;
      continue;
    }
    std::memcpy(s_buffer + out, at, static_cast<size_t>(bytes));
    out += bytes;
    at += bytes;
  }
  s_buffer[out] = '\0';
  return s_buffer;
}

void HudNotificationText::AdjustMultilineObjective(const NotificationText& record) {
  if (m_text == nullptr) return;
  // Starting from the base each time keeps repeated calls from adding up the half-line shift.
  m_text->m_offset = m_basePosition;
  if (std::strchr(record.text, '\n') != nullptr && m_text->m_font != nullptr) {
    m_text->m_offset.y -= 0.5f * m_text->m_font->GetHeight() * m_text->m_scale;
  }
  m_text->m_bChanged = true;
}

void HudNotificationText::AddNotification(const char* text, NotificationType type, float seconds, uint32_t soundAlias) {
  if (text == nullptr) return;
  bool cut = false;
  // A new message shortens those still waiting or showing, and if it shortened any, its own time
  // is cut as well.
  for (NotificationText& record : m_records) {
    if (record.timeLeft > kCutSeconds) {
      record.timeLeft = kCutSeconds;
      cut = true;
    }
  }
  if (cut) seconds = kCutSeconds;
  // The search for an empty record starts at the current one and wraps round. If none is empty,
  // the current record is reused.
  int slot = m_current;
  for (int step = 0; step < kRecordCount; ++step) {
    const int index = (m_current + step) % kRecordCount;
    if (m_records[index].text[0] == '\0') {
      slot = index;
      break;
    }
  }
  NotificationText& record = m_records[slot];
  record.timeLeft = seconds;
  // Written this way round, the test also turns away a NaN.
  if (!(seconds > 0.0f)) return;
  // A limit of kTextBytes characters is never reached before the byte limit, so this call only
  // ensures that the text ends on a whole character.
  std::strncpy(record.text, Truncated(text, kTextBytes), sizeof record.text - 1);
  record.text[sizeof record.text - 1] = '\0';
  record.type = type >= 0 && type < kIconCount ? type : kObjective;
  record.soundAlias = soundAlias;
  record.done = false;
  // While another message is running the record just waits for NextPending to find it.
  if (m_state != kIdle) return;
  SetVisibility(true, kThisOnly);
  m_current = slot;
  m_state = kIconFadingIn;
  m_stateTimer = kIconFadeIn;
  SetIcon(record.type, kIconNormal);
}

bool HudNotificationText::AddNotification(uint32_t textId, int32_t type, float seconds, uint32_t soundAlias) {
  CHeadsUpDisplay* display = CHeadsUpDisplay::sm_pActiveHUD;
  HudNotificationText* widget = display != nullptr ? display->GetNotificationText() : nullptr;
  const char* text = System::StringTable::Find(textId);
  if (widget == nullptr || text == nullptr) return false;
  widget->AddNotification(text, static_cast<NotificationType>(type), seconds, soundAlias);
  return true;
}

// Despite the name this starts the typing in. The caller sets m_current and m_iconType first, as
// both are read here.
void HudNotificationText::TransitionToScrollingOut() {
  m_charactersShown = 0.0f;
  SetIcon(m_iconType, kIconNormal);
  const NotificationText& record = m_records[m_current];
  if (record.soundAlias != 0) SendPlayerSound(record.soundAlias);
  AdjustMultilineObjective(record);
  m_state = kTypingIn;
}

int HudNotificationText::NextPending() const {
  for (int step = 0; step < kRecordCount; ++step) {
    const int index = (m_current + step) % kRecordCount;
    if (m_records[index].text[0] != '\0' && !m_records[index].done) return index;
  }
  return -1;
}

void HudNotificationText::Step(float seconds) {
  NotificationText& record = m_records[m_current];
  SpriteObject* icon = GetIcon(m_iconType);
  switch (m_state) {
    case kIdle:
      break;
    case kIconFadingIn:
      m_stateTimer -= seconds;
      if (m_stateTimer > 0.0f) {
        // Halfway through the fade this gives 127.
        const auto alpha = static_cast<uint8_t>(static_cast<int>(kOpaque * (kIconFadeIn - m_stateTimer) / kIconFadeIn));
        if (icon != nullptr) icon->m_color = CColor{kOpaque, kOpaque, kOpaque, alpha};
      } else {
        m_iconType = record.type;
        TransitionToScrollingOut();
        if (icon != nullptr) icon->m_color = CColor{kOpaque, kOpaque, kOpaque, kOpaque};
      }
      break;
    case kTypingIn: {
      // The icon may still be in the fade that kWaiting started when a new message came.
      if (icon != nullptr) icon->StopFade();
      if (m_charactersShown < static_cast<float>(StrWidth(record.text))) {
        // The count is a float so that fractions carry over: at 20 characters per second and 60
        // frames per second, each frame adds a third of a character.
        m_charactersShown += static_cast<float>(m_setup.charactersPerSecond) * seconds;
        m_text->SetText(Truncated(record.text, static_cast<int>(m_charactersShown)));
      } else {
        m_text->StartBlinkingFade(m_setup.blinkPeriod, -1);
        m_state = kBlinking;
        // Six periods: 0.25 gives 1.5 seconds.
        m_stateTimer = 2.0f * 3.0f * m_setup.blinkPeriod;
      }
      m_text->m_color = m_setup.colour;
      break;
    }
    case kBlinking:
      m_stateTimer -= seconds;
      if (m_stateTimer <= 0.0f) {
        m_text->StopFade();
        m_state = kHolding;
      }
      break;
    case kHolding:
      // The time runs only while holding, so typing, blinking and waiting in the queue do not use
      // it up.
      record.timeLeft -= seconds;
      if (record.timeLeft <= 0.0f) m_state = kTypingOut;
      break;
    case kTypingOut:
      if (m_charactersShown > 0.0f) {
        m_charactersShown -= static_cast<float>(m_setup.charactersPerSecond) * seconds;
        m_text->SetText(m_charactersShown > 0.0f ? Truncated(record.text, static_cast<int>(m_charactersShown)) : "");
        break;
      }
      // Clearing the text frees the record for AddNotification and keeps NextPending from choosing
      // it again.
      record.done = true;
      record.text[0] = '\0';
      if (const int next = NextPending(); next >= 0) {
        m_current = next;
        m_iconType = m_records[next].type;
        TransitionToScrollingOut();
      } else {
        m_state = kWaiting;
        m_stateTimer = kLingerSeconds;
      }
      break;
    case kWaiting:
      if (const int next = NextPending(); next >= 0) {
        m_current = next;
        m_iconType = m_records[next].type;
        TransitionToScrollingOut();
      } else if (icon == nullptr || !icon->m_bVisible) {
        for (NotificationText& each : m_records) each = NotificationText{};
        SetVisibility(false, kThisOnly);
        m_state = kIdle;
      } else {
        // True only on the step that uses up the timer, for example 0.01 left and a step of 0.02,
        // so the fade starts once. When the icon is no longer visible, the branch above resets the
        // widget.
        if (m_stateTimer > 0.0f && seconds >= m_stateTimer) icon->StartOneShotFade(kLingerSeconds);
        m_stateTimer -= seconds;
      }
      break;
  }
}

void HudNotificationText::Update(float dt, IAvatarContext* avatar) {
  if (!m_enabled) return;
  // The incoming dt counts ticks, while the timers in Step run in seconds.
  const float seconds = kSecondsPerTick * dt;
  if (m_state == kIdle || m_text == nullptr) {
    HudObject::Update(dt, avatar);
    return;
  }
  Step(seconds);
  HudObject::Update(seconds, avatar);
}

void HudNotificationText::Draw() {
  if (!m_bChanged) HudObject::Draw();
}

}  // namespace hud
