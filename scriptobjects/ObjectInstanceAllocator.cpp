/*
 * Hands out and takes back equal slots from a fixed block, keeping the free list inside the slots;
 * Init must lay the list before a slot can be taken.
 */
#include "scriptobjects/ObjectInstanceAllocator.h"

void BSUtilObjectInstanceMemoryAllocator::Init(void* base, size_t objectSize, int capacity) {
  m_base = static_cast<unsigned char*>(base);
  m_slotSize = base != nullptr ? SlotSize(objectSize) : 0;
  // The link word is the slot's last: with 8-byte pointers a 20-byte object gets a 32-byte slot
  // with its link at 24.
  m_linkOffset = m_slotSize - (base != nullptr ? sizeof(void*) : 0);
  m_capacity = base != nullptr && capacity > 0 ? capacity : 0;
  m_used = 0;
  m_freeHead = m_capacity > 0 ? m_base : nullptr;
  for (int i = 0; i < m_capacity; ++i) {
    void* slot = m_base + static_cast<size_t>(i) * m_slotSize;
    LinkOf(slot) = i + 1 < m_capacity ? m_base + static_cast<size_t>(i + 1) * m_slotSize : nullptr;
  }
}

void* BSUtilObjectInstanceMemoryAllocator::GetFreeElement() {
  if (m_freeHead == nullptr || m_used >= m_capacity) return nullptr;
  void* slot = m_freeHead;
  m_freeHead = LinkOf(slot);
  LinkOf(slot) = nullptr;
  ++m_used;
  return slot;
}

void BSUtilObjectInstanceMemoryAllocator::FreeElement(void* element) {
  if (!DoWeOwnThisMemory(element)) return;
  LinkOf(element) = m_freeHead;
  m_freeHead = element;
  --m_used;
}

bool BSUtilObjectInstanceMemoryAllocator::DoWeOwnThisMemory(const void* element) const {
  // Init leaves the slot size zero for a null base, so this return also keeps the remainder below
  // from dividing by zero.
  if (m_base == nullptr || element == nullptr) return false;
  const unsigned char* address = static_cast<const unsigned char*>(element);
  if (address < m_base || address >= m_base + GetTotalSize()) return false;
  return static_cast<size_t>(address - m_base) % m_slotSize == 0;
}
