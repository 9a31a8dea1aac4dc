/*
 * Queues short messages in a ring and shows them one after another. SetDisplayMsg fills a free
 * record and shows it at once if nothing is running; otherwise Update reaches it when the records
 * before it run out. m_current names the record on display, ShowMessage copies its lines to the
 * text objects, and MoveIcon places its icon. Init and FindLayoutObjects supply the objects, and
 * any that are missing are skipped.
 */
#include "ui/hud/HudSpecialTextObject.h"

#include <algorithm>
#include <cstring>

#include "core/GameTicks.h"
#include "render/CScreen.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudArt.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

namespace {

constexpr uint32_t kFirstLineLink = HudObject::kParentVCentre | HudObject::kParentHCentre;

// At most 63 bytes of the text, cut before a UTF-8 character that would not fit.
void CopySpecialLine(char (&line)[HudSpecialTextObject::kLineBytes], const char* text) {
  if (text == nullptr) text = "";
  size_t length = std::strlen(text);
  // When cutting, the length steps back while the first dropped byte is a continuation byte. With
  // a two-byte character at bytes 62 and 63, it goes from 63 to 62 and the whole character is left
  // out.
  if (length >= sizeof line) {
    length = sizeof line - 1;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::memcpy(line, text, length);
  line[length] = '\0';
}

}  // namespace

void HudSpecialTextObject::Init(uint32_t fontType, int fontSize, const CVector3& position, HudManager& manager) {
  // A second call does nothing, so the first line is made and registered once.
  if (m_line1 != nullptr) return;
  m_line1 = new FontObject(kFirstLineId);
  m_line1->SetText("");
  float scale = 1.0f;
  CFontManager::GetInstance()->FindFont(fontType, fontSize, &m_line1->m_font, &scale, nullptr);
  m_line1->m_scale = scale;
  m_line1->m_offset = position;
  manager.Add(m_line1, HudManager::kModeNormal);
  manager.Link(m_crc, m_line1->m_crc, kFirstLineLink, 0);
}

void HudSpecialTextObject::FindLayoutObjects(HudManager& manager) {
  HudObject* second = manager.GetObject(static_cast<int>(kSecondLineId));
  m_line2 = second != nullptr ? second->AsFontObject() : nullptr;
  HudObject* icon = manager.GetObject(static_cast<int>(kIconId));
  m_icon = icon != nullptr ? icon->AsSpriteObject() : nullptr;
  if (m_icon != nullptr) m_icon->SetVisibility(false, kThisOnly);
  m_targets[0] = manager.GetObject(static_cast<int>(kFirstTargetId));
  m_targets[1] = manager.GetObject(static_cast<int>(kSecondTargetId));
}

void HudSpecialTextObject::ShowMessage(int index) {
  const Message& message = m_messages[index];
  const bool running = message.timeLeft > 0.0f;
  if (m_line1 != nullptr) m_line1->SetText(running ? message.line1 : "");
  if (m_line2 != nullptr) m_line2->SetText(running ? message.line2 : "");
  if (!running) return;
  // Values other than the two targets become kNoTranslation, which keeps the index m_iconMode - 1
  // in MoveIcon at 0 or 1.
  m_iconMode = message.translation == kToFirstTarget || message.translation == kToSecondTarget ? message.translation
                                                                                                : kNoTranslation;
}

void HudSpecialTextObject::SetDisplayMsg(const char* line1, const char* line2, uint32_t iconSprite, float seconds,
                                         EIconTranslation translation, HudObject* alignTo) {
  // An exact match with kCancel; other negative times are stored as 0 further down and show
  // nothing.
  if (seconds == kCancel) {
    for (Message& message : m_messages) message.timeLeft = message.fullTime = 0.0f;
    ShowMessage(m_current);
    return;
  }
  bool busy = false;
  bool cut = false;
  for (Message& message : m_messages) {
    if (message.timeLeft > 0.0f) busy = true;
    if (message.timeLeft > kCutSeconds) {
      message.timeLeft = kCutSeconds;
      cut = true;
    }
  }
  // If a message with 3 seconds left is cut to 1, a new one asking for 5 gets 1 as well. If the
  // old one had 0.5 left, nothing is cut and the new one keeps its 5. One second still leaves room
  // for the 0.8 second icon flight.
  if (cut) seconds = kCutSeconds;
  int slot = -1;
  // The search starts at the current record and goes round the ring, the same order in which
  // Update moves on.
  for (int step = 0; step < kRecordCount && slot < 0; ++step) {
    const int index = (m_current + step) % kRecordCount;
    if (m_messages[index].timeLeft <= 0.0f) slot = index;
  }
  // With all four running, the current record is given up and the ring moves on, so the new
  // message comes last: from 1, the order becomes 2, 3, 0, 1.
  if (slot < 0) {
    slot = m_current;
    m_current = (m_current + 1) % kRecordCount;
  }
  Message& message = m_messages[slot];
  // A time that is not a number would never run out.
  message.timeLeft = message.fullTime = seconds > 0.0f ? seconds : 0.0f;
  message.translation = translation;
  if (!(message.timeLeft > 0.0f)) return;
  CopySpecialLine(message.line1, line1);
  CopySpecialLine(message.line2, line2);
  message.iconSprite = iconSprite;
  message.alignTo = alignTo;
  message.iconTime = 0.0f;
  if (!busy) {
    m_current = slot;
    ShowMessage(slot);
  }
  if (m_icon != nullptr && iconSprite != 0) {
    message.iconTime = kIconSeconds;
    const SpriteElement element = WidgetSprite(iconSprite, "special text");
    // The sprite is stored under the record's number, which MoveIcon later selects through
    // m_currentSprite.
    if (element.sprite != nullptr) m_icon->AddSprite(element, static_cast<unsigned int>(slot));
  }
}

void HudSpecialTextObject::MoveIcon(const Message& message) {
  m_icon->m_parentAlignFlags = 0;
  m_icon->m_screenAlignFlags = 0;
  m_icon->m_currentSprite = m_current;
  CVector3 at = m_iconHome;
  float scale = 1.0f;
  HudObject* target = message.alignTo;
  // An object given with the message wins over the layout's targets, but without a translation the
  // icon stays at home in either case.
  if (target == nullptr && m_iconMode != kNoTranslation) target = m_targets[m_iconMode - 1];
  if (m_iconMode != kNoTranslation && target != nullptr && message.iconTime > 0.0f) {
    // Straight along the line at an even pace, shrinking as it goes.
    const float t = std::clamp((message.fullTime - message.timeLeft) / message.iconTime, 0.0f, 1.0f);
    // With a full time of 3, 2.6 left and an icon time of 0.8, t is 0.5: the icon is halfway and
    // its scale is 0.65. After 0.8 seconds t stays at 1, so it rests on the target.
    at.x += t * (target->m_position.x - m_iconHome.x);
    at.y += t * (target->m_position.y - m_iconHome.y);
    scale = 1.0f + t * (kEndScale - 1.0f);
  }
  m_icon->m_position = at;
  // A negative home width means that the size has not been taken yet.
  if (m_iconHomeWidth >= 0.0f) {
    m_icon->m_width = m_iconHomeWidth * scale;
    m_icon->m_height = m_iconHomeHeight * scale;
  }
  m_icon->m_bChanged = true;
}

void HudSpecialTextObject::Update(float dt, IAvatarContext* avatar) {
  const float seconds = kSecondsPerTick * dt;
  Message& current = m_messages[m_current];
  if (current.timeLeft > 0.0f) {
    // Just the current record counts down, so waiting messages keep their full time.
    current.timeLeft -= seconds;
    if (current.timeLeft <= 0.0f) {
      current.timeLeft = 0.0f;
      // Moves on by one record whether or not it holds a message; ShowMessage blanks the lines if
      // it has no time left.
      m_current = (m_current + 1) % kRecordCount;
      ShowMessage(m_current);
    }
  }
  if (m_icon != nullptr) {
    // The icon's home is where the layout first put it.
    if (m_iconHome.x * m_iconHome.x + m_iconHome.y * m_iconHome.y < 0.000001f) {
      // A zero step lets the icon work out its position without time passing. A home at the origin
      // counts as unknown, so this is tried again in the next update.
      m_icon->Update(0.0f, avatar);
      m_iconHome = m_icon->m_position;
    }
    // Taken once, before MoveIcon first changes the size; reading it again later would shrink an
    // already shrunken icon.
    if (m_iconHomeWidth < 0.0f && m_iconHomeHeight < 0.0f) {
      m_iconHomeWidth = m_icon->m_width;
      m_iconHomeHeight = m_icon->m_height;
    }
    // Read again through m_current, as the countdown above may have moved on to another record.
    const Message& shown = m_messages[m_current];
    const bool showIcon = shown.iconSprite != 0 && shown.timeLeft > 0.0f;
    if (showIcon) MoveIcon(shown);
    // The icon is placed before it is made visible, so it does not appear at an old spot.
    if (showIcon != m_icon->m_bVisible) m_icon->SetVisibility(showIcon, kThisOnly);
  }
  HudObject::Update(dt, avatar);
}

}  // namespace hud
