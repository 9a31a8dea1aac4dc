/*
 * Serves pieces from one 16-byte aligned block by moving m_used forward. Create must succeed
 * before Alloc gives anything, and Release makes every piece handed out invalid at once.
 */
#include "scriptobjects/QuickMallocHeap.h"

#include <climits>

#include "core/MemoryLibrary.h"
#include "core/Print.h"
#include "core/VOP.h"

bool QuickMallocHeap::Create(size_t bytes) {
  Release();
  if (bytes == 0) return true;
  // The size is passed on as a signed 32-bit number, which a larger value would not survive.
  if (bytes > static_cast<size_t>(INT_MAX)) return false;
  m_block = static_cast<unsigned char*>(VOP_allocalign("trigger-phase heap", static_cast<int32_t>(bytes), 16,
                                                       MEMFLAG_CLASS_ALIGN));
  if (m_block == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "QuickMallocHeap: no block of %zu bytes\n", bytes);
    return false;
  }
  m_size = bytes;
  return true;
}

void QuickMallocHeap::Release() {
  if (m_block != nullptr) VOP_free(m_block);
  m_block = nullptr;
  m_size = 0;
  m_used = 0;
}

void* QuickMallocHeap::Alloc(size_t size, size_t alignment) {
  if (m_block == nullptr || alignment == 0) return nullptr;
  // Rounds the offset up: with 20 bytes used and alignment 16, 35 / 16 * 16 gives 32.
  const size_t start = (m_used + alignment - 1) / alignment * alignment;
  // Testing start first keeps the subtraction from wrapping, and comparing size with what remains
  // avoids a sum that could overflow.
  if (start > m_size || size > m_size - start) return nullptr;
  m_used = start + size;
  return m_block + start;
}

bool QuickMallocHeap::Owns(const void* address) const {
  const unsigned char* at = static_cast<const unsigned char*>(address);
  return m_block != nullptr && at >= m_block && at < m_block + m_size;
}
