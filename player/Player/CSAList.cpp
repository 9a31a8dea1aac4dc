/*
 * Keeps a player's prompts in a fixed array of slots, where id 0 marks a free slot and m_count
 * follows the number taken. Adding, removing and sweeping change a slot and the count together,
 * and the lookups trust that count to give up early. Removal leaves holes, so searches walk the
 * whole array.
 */
#include "player/Player/CSAList.h"

#include <cmath>

#include "scriptobjects/BSUtil.h"

namespace {

constexpr uint32_t kHighestWinningPriority = 10;

// The unit direction from the player to the entry; a zero, NaN or subnormal length
// leaves the difference as it is (zero) or scales it to nothing.
CVector3 DirectionTo(const CVector3& from, const CVector3& to) {
  CVector3 t = to - from;
  float length = t.Length();
  if (std::isnan(length) || std::fpclassify(length) == FP_SUBNORMAL) length = INFINITY;
  if (length != 0.0f) t = t * (1.0f / length);
  return t;
}

}  // namespace

bool CSAList::AddEntry(const CSAEntry& entry) {
  if (entry.id == 0) return false;
  CSAEntry* target = nullptr;
  // The id is looked for in every slot before a free one is taken. With id 7 in slot 3 and slot 0
  // freed, taking the first hole would store 7 twice.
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
  // Starts at 11, so a priority of 10 can still win and 11 cannot.
  uint32_t bestPriority = kHighestWinningPriority + 1;
  for (CSAEntry& entry : m_entries) {
    if (entry.id == 0) continue;
    const CVector3 t = DirectionTo(position, entry.position);
    const float d = t.Dot(view);
    // Below 0.5 the entry lies more than 60 degrees off a unit view; one exactly at the player
    // gives 0 and fails too.
    if (entry.facing && d < 0.5f) {
      entry.NotifyOfNotFaced();
      continue;
    }
    // The negated dot measures the entry's direction against the way back to the player: a
    // coneCosine of 0.5 admits players within 60 degrees of a unit direction, and 1 or more
    // switches the test off.
    if (entry.coneCosine < 1.0f && -entry.direction.Dot(t) < entry.coneCosine) continue;
    if (entry.priority < bestPriority) {
      best = &entry;
      bestPriority = entry.priority;
    } else if (best != nullptr && entry.priority == bestPriority && d > DirectionTo(position, best->position).Dot(view)) {
      best = &entry;
    }
  }
  return best;
}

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
