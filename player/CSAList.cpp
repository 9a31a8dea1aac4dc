/*
 * Holds the prompts a player can be offered in a limited set of slots and picks the one to offer.
 * An entry with id 0 is a free slot, and m_count follows the number of used ones, so a path that
 * fills or empties a slot has to adjust it. The search weighs priority, view direction and an
 * optional cone around the entry. The input and notify methods pass what the player does on to the
 * entry's script object as events, for certain entry types only.
 */
#include "player/CSAList.h"

#include <cmath>
#include <cstring>

#include "scriptobjects/BSUtil.h"

namespace {

constexpr uint32_t kIconCrcs[20] = {0,          0x390e53fa, 0x85e24eb9, 0x16654d3a, 0x85e24eb9, 0x85e24eb9, 0x85e24eb9,
                                    0xca01d58b, 0x85e24eb9, 0x85e24eb9, 0x390e53fa, 0x3e4467b9, 0x85e24eb9, 0x85e24eb9,
                                    0x85e24eb9, 0x85e24eb9, 0x363787e4, 0x85e24eb9, 0x85e24eb9, 0};
constexpr int32_t kTypeDemolitionA = 11;
constexpr int32_t kTypeDemolitionB = 12;
constexpr int32_t kTypeWeaponUpgrade = 18;
constexpr uint32_t kHighestWinningPriority = 10;

bool IsDemolitionPrompt(int32_t type) { return type == kTypeDemolitionA || type == kTypeDemolitionB; }

// The unit direction from the player to the entry; a zero, NaN or subnormal length
// leaves the difference as it is (zero) or scales it to nothing.
CVector3 DirectionTo(const CVector3& from, const CVector3& to) {
  CVector3 t = to - from;
  float length = t.Length();
  if (std::isnan(length) || std::fpclassify(length) == FP_SUBNORMAL) length = INFINITY;
  if (length != 0.0f) t = t * (1.0f / length);
  return t;
}

void SendToScript(BSObject* object, int event) {
  if (object != nullptr) BSObjectTriggerEvent(object, event, nullptr, nullptr);
}

}  // namespace

// coneAngle is the full width in radians: 1.57 is halved to 0.785 and stored as the cosine 0.707,
// while 0 gives 1, which the search reads as no cone.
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
  // strncpy writes no terminator when it cuts a long text off, so the last byte is set here.
  text[kTextLength - 1] = '\0';
}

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
  coneCosine = 1.0f;
  scriptObject = nullptr;
  dirty = false;
}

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

void CSAEntry::UpdatePlayerCSAInput(Player&, bool pressed) const {
  if (IsDemolitionPrompt(type)) SendToScript(scriptObject, pressed ? kEventPressed : kEventReleased);
}

void CSAEntry::NotifyOfLostFocus(Player&) const {
  if (IsDemolitionPrompt(type)) SendToScript(scriptObject, kEventLostFocus);
}

void CSAEntry::NotifyOfPlayerDeath(Player&) const {
  if (IsDemolitionPrompt(type)) SendToScript(scriptObject, kEventPlayerDied);
}

void CSAEntry::NotifyOfPlayerWeaponSwap(Player&, bool upgrading) const {
  if (type != kTypeWeaponUpgrade) return;
  SendToScript(scriptObject, kEventNotFaced);
  if (upgrading) SendToScript(scriptObject, kEventWeaponUpgradeSwap);
}

bool CSAList::AddEntry(const CSAEntry& entry) {
  if (entry.id == 0) return false;
  CSAEntry* target = nullptr;
  // Looking for the same id first keeps ids unique: with slots holding 0 and 7, a new entry 7 must
  // replace the second, not take the free first one.
  for (CSAEntry& slot : m_entries) {
    if (slot.id == entry.id) {
      target = &slot;
      break;
    }
  }
  if (target == nullptr) {
    for (CSAEntry& slot : m_entries) {
      if (slot.id == 0) {
        target = &slot;
        ++m_count;
        break;
      }
    }
  }
  if (target == nullptr) return false;
  target->CopyFrom(entry);
  return true;
}

bool CSAList::RemoveEntry(int32_t id) {
  // Id 0 would match a free slot and lower m_count for nothing.
  if (id == 0) return false;
  for (CSAEntry& slot : m_entries) {
    if (slot.id == id) {
      slot.Clear();
      --m_count;
      return true;
    }
  }
  return false;
}

void CSAList::ClearAll() {
  for (CSAEntry& slot : m_entries) slot.Clear();
  m_count = 0;
}

CSAEntry* CSAList::FindEntry(int32_t id) {
  if (id == 0 || m_count <= 0) return nullptr;
  for (CSAEntry& slot : m_entries) {
    if (slot.id == id) return &slot;
  }
  return nullptr;
}

CSAEntry* CSAList::FindHighestPriorityEntry(const CVector3& position, const CVector3& view) {
  if (m_count <= 0) return nullptr;
  CSAEntry* best = nullptr;
  // Lower numbers win. Starting at 11 shuts out priorities above 10, and the null test below keeps
  // a priority of 11 from tying with no best entry.
  uint32_t bestPriority = kHighestWinningPriority + 1;
  for (CSAEntry& entry : m_entries) {
    if (entry.id == 0) continue;
    const CVector3 t = DirectionTo(position, entry.position);
    const float d = t.Dot(view);
    // With a unit view vector, 0.5 is the cosine of 60 degrees. The search has a side effect here:
    // a weapon upgrade that is not faced is told so on each call.
    if (entry.facing && d < 0.5f) {
      if (entry.type == kTypeWeaponUpgrade) SendToScript(entry.scriptObject, CSAEntry::kEventNotFaced);
      continue;
    }
    // t runs from the player to the entry, so the minus turns it round: an entry directed along
    // (0, 1, 0) with the player straight ahead has t = (0, -1, 0) and yields 1, the middle of the
    // cone.
    if (entry.coneCosine < 1.0f && -entry.direction.Dot(t) < entry.coneCosine) continue;
    if (entry.priority < bestPriority) {
      best = &entry;
      bestPriority = entry.priority;
    } else if (best != nullptr && entry.priority == bestPriority && d > DirectionTo(position, best->position).Dot(view)) {
      // On equal priority the entry nearer the middle of the view wins; a full tie keeps the
      // earlier slot.
      best = &entry;
    }
  }
  return best;
}

// The marking half of a mark and sweep by type: an entry added again before RemoveDirtyEntries
// takes the flag of the incoming copy, so one that arrives clean survives.
void CSAList::DirtyAllEntries(int32_t type) {
  for (CSAEntry& entry : m_entries) {
    if (entry.id != 0 && entry.type == type) entry.dirty = true;
  }
}

void CSAList::RemoveDirtyEntries(int32_t type) {
  for (CSAEntry& entry : m_entries) {
    if (entry.id != 0 && entry.type == type && entry.dirty) {
      entry.Clear();
      --m_count;
    }
  }
}
