#pragma once
// The tables behind the physics handles. Only platform/physics includes this file.
//
// A handle is 32 bits: the low kSlotBits hold the record's slot counted from 1, the
// bits above it the slot's generation, which moves on each time the slot's record is
// freed. A handle kept past its record's end therefore names no record, even once
// the slot holds a newer one, and lookups refuse it with a message. Freed slots are
// reused oldest first, so a slot comes round again only after every other free slot;
// a slot whose generation has run through all its values is retired, so that no
// handle value is ever given twice.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace kestrel::physics::detail {

// Prints that a handle of the kind (a word such as "body") was refused.
void ReportRefusedHandle(const char* kind, uint32_t handle);

template <typename Record>
class HandleTable {
 public:
  static constexpr uint32_t kSlotBits = 20;
  static constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1u;
  static constexpr uint32_t kGenerationMask = (1u << (32 - kSlotBits)) - 1u;

  explicit HandleTable(const char* kind) : m_kind(kind) {}

  // Keeps the record and returns its handle; 0, leaving the record with the caller,
  // when every slot is taken.
  uint32_t Add(std::unique_ptr<Record>&& record) {
    uint32_t slot;
    if (!m_freeSlots.empty()) {
      slot = m_freeSlots.front();
      m_freeSlots.pop_front();
    } else {
      if (m_slots.size() >= kSlotMask) return 0;
      m_slots.emplace_back();
      slot = static_cast<uint32_t>(m_slots.size() - 1);
    }
    m_slots[slot].record = std::move(record);
    return HandleOf(slot);
  }

  // The record of a live handle; null for 0 and, with a message, for a handle whose
  // record is gone or that was never given.
  Record* Find(uint32_t handle) const {
    if (handle == 0) return nullptr;
    const uint32_t slot = (handle & kSlotMask) - 1u;
    if ((handle & kSlotMask) == 0 || slot >= m_slots.size() || m_slots[slot].record == nullptr ||
        HandleOf(slot) != handle) {
      ReportRefusedHandle(m_kind, handle);
      return nullptr;
    }
    return m_slots[slot].record.get();
  }

  // Frees the record of a live handle (the caller found it first).
  void Remove(uint32_t handle) {
    const uint32_t slot = (handle & kSlotMask) - 1u;
    m_slots[slot].record.reset();
    m_slots[slot].generation = (m_slots[slot].generation + 1u) & kGenerationMask;
    if (m_slots[slot].generation != 0) m_freeSlots.push_back(slot);
  }

  // Takes a live handle's record out of the table, freeing its slot as Remove does.
  std::unique_ptr<Record> Take(uint32_t handle) {
    const uint32_t slot = (handle & kSlotMask) - 1u;
    std::unique_ptr<Record> record = std::move(m_slots[slot].record);
    Remove(handle);
    return record;
  }

 private:
  struct Slot {
    std::unique_ptr<Record> record;
    uint32_t generation = 0;
  };
  uint32_t HandleOf(uint32_t slot) const { return (m_slots[slot].generation << kSlotBits) | (slot + 1u); }

  const char* m_kind;
  std::vector<Slot> m_slots;
  std::deque<uint32_t> m_freeSlots;
};

}  // namespace kestrel::physics::detail
