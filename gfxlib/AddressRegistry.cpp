/*
 * Every change and lookup holds the lock and binary-searches the sorted vector, so the order that
 * Remember keeps is what Forget and Contains depend on.
 */
#include "gfxlib/AddressRegistry.h"

#include <algorithm>

namespace ZQGLInternal {

void AddressRegistry::Remember(const void* object) {
  if (object == nullptr) return;
  const uintptr_t address = reinterpret_cast<uintptr_t>(object);
  const std::lock_guard<std::mutex> lock(mGuard);
  const auto at = std::lower_bound(mAddresses.begin(), mAddresses.end(), address);
  if (at == mAddresses.end() || *at != address) mAddresses.insert(at, address);
}

void AddressRegistry::Forget(const void* begin, uint64_t bytes) {
  if (begin == nullptr || bytes == 0) return;
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
  const std::lock_guard<std::mutex> lock(mGuard);
  // Both bounds are lower bounds, so the end is exclusive: 0x20 bytes from 0x1000 drop 0x1000 to
  // 0x101F and keep 0x1020.
  mAddresses.erase(std::lower_bound(mAddresses.begin(), mAddresses.end(), first),
                   std::lower_bound(mAddresses.begin(), mAddresses.end(), first + bytes));
}

bool AddressRegistry::Contains(const void* object) const {
  const std::lock_guard<std::mutex> lock(mGuard);
  return std::binary_search(mAddresses.begin(), mAddresses.end(), reinterpret_cast<uintptr_t>(object));
}

}  // namespace ZQGLInternal
