/*
 * Holds one prompt's data and forwards what happens to it to the script object behind it. An entry
 * is filled by the full constructor, by ForScriptObject or by copying, and Clear returns it to the
 * free state. The notifiers change nothing in the entry: they test its type, then send an event
 * number through SendToScript, so prompts of other types stay silent.
 */
#include "objects/CSAEntry.h"

#include <cmath>
#include <cstring>

#include "platform/arena/ConsoleAddress.h"
#include "scriptobjects/BSUtil.h"

namespace {

// Indexed by prompt type, so the order is fixed: slot 11 must stay the gun icon and slot 16 the
// medical kit's. Types 0 and 19 hold 0, the same answer CSAGetIconCRC gives outside the table.
constexpr uint32_t kIconCrcs[20] = {0,          0x390e53fa, 0x85e24eb9, CSAEntry::kDroppedWeaponIcon, 0x85e24eb9, 0x85e24eb9, 0x85e24eb9,
                                    0xca01d58b, 0x85e24eb9, 0x85e24eb9, 0x390e53fa, CSAEntry::kGunPromptIcon, 0x85e24eb9, 0x85e24eb9,
                                    0x85e24eb9, 0x85e24eb9, CSAEntry::kMedkitPromptIcon, 0x85e24eb9, 0x85e24eb9, 0};
constexpr int32_t kTypeDemolitionA = 11;
constexpr int32_t kTypeDemolitionB = 12;

bool IsDemolitionPrompt(int32_t type) { return type == kTypeDemolitionA || type == kTypeDemolitionB; }

void SendToScript(BSObject* object, int event) {
  if (object != nullptr) BSObjectTriggerEvent(object, event, nullptr, nullptr);
}

}  // namespace

// The cone is kept as the cosine of its half angle: a full angle of 1.571 radians is halved to
// 0.785 and stored as about 0.707.
CSAEntry::CSAEntry(int32_t entryId, uint32_t entryPriority, const char* entryText, uint32_t entryIcon, bool show,
                   bool needsFacing, int32_t entryType, const CVector3& entryPosition, const CVector3& entryDirection,
                   float coneAngle, BSObject* entryScript)
    : id(entryId),
      priority(entryPriority),
      type(entryType),
      iconId(entryIcon),
      showText(show),
      facing(needsFacing),
      position(entryPosition),
      direction(entryDirection),
      coneCosine(std::cos(coneAngle * 0.5f)),
      scriptObject(entryScript) {
  if (entryText != nullptr) std::strncpy(text, entryText, kTextLength - 1);
  text[kTextLength - 1] = '\0';
}

// Fields not set here keep the values Clear gave them in the default constructor. The entry holds
// a plain pointer to the object, so it must be withdrawn before the object goes away.
CSAEntry CSAEntry::ForScriptObject(BSObject& owner, int32_t type, const char* text, const CVector3& position) {
  CSAEntry entry;
  entry.id = IdOf(owner);
  entry.priority = kScriptPromptPriority;
  entry.type = type;
  entry.iconId = CSAGetIconCRC(type);
  entry.showText = true;
  if (text != nullptr) std::strncpy(entry.text, text, kTextLength - 1);
  entry.text[kTextLength - 1] = '\0';
  entry.position = position;
  entry.scriptObject = &owner;
  return entry;
}

// The object's console address: unique while it lives, as prompt ids must be.
int32_t CSAEntry::IdOf(const BSObject& owner) { return static_cast<int32_t>(kestrel::ToConsole(&owner)); }

void CSAEntry::Clear() {
  id = 0;
  priority = kDefaultPriority;
  type = 0;
  iconId = 0;
  showText = true;
  facing = false;
  text[0] = '\0';
  m_owner = nullptr;
  direction = CVector3(0.0f, 1.0f, 0.0f);
  // The cosine of a zero half angle.
  coneCosine = 1.0f;
  scriptObject = nullptr;
  dirty = false;
}

// The copy constructor and assignment both rely on this, so a field added to the class must be
// copied here too.
void CSAEntry::CopyFrom(const CSAEntry& other) {
  id = other.id;
  priority = other.priority;
  type = other.type;
  iconId = other.iconId;
  showText = other.showText;
  facing = other.facing;
  std::memcpy(text, other.text, kTextLength);
  text[kTextLength - 1] = '\0';
  position = other.position;
  direction = other.direction;
  coneCosine = other.coneCosine;
  scriptObject = other.scriptObject;
  dirty = other.dirty;
  m_owner = other.m_owner.Get();
}

uint32_t CSAEntry::CSAGetIconCRC(int32_t type) { return type >= 0 && type < 20 ? kIconCrcs[type] : 0; }

void CSAEntry::UpdatePlayerCSAInput(bool pressed) const {
  if (IsDemolitionPrompt(type)) SendToScript(scriptObject, pressed ? kEventPressed : kEventReleased);
}

void CSAEntry::NotifyOfLostFocus() const {
  if (IsDemolitionPrompt(type)) SendToScript(scriptObject, kEventLostFocus);
}

void CSAEntry::NotifyOfPlayerDeath() const {
  if (IsDemolitionPrompt(type)) SendToScript(scriptObject, kEventPlayerDied);
}

// Event 88 goes out before 91; without an upgrade only 88 is sent.
void CSAEntry::NotifyOfPlayerWeaponSwap(bool upgrading) const {
  if (type != kTypeWeaponUpgrade) return;
  SendToScript(scriptObject, kEventNotFaced);
  if (upgrading) SendToScript(scriptObject, kEventWeaponUpgradeSwap);
}

void CSAEntry::NotifyOfNotFaced() const {
  if (type == kTypeWeaponUpgrade) SendToScript(scriptObject, kEventNotFaced);
}
