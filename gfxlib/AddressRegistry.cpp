#include "gfxlib/AddressRegistry.h"

namespace ZQGLInternal {

void AddressRegistry::Remember(const void* object) {
  if (object == nullptr) return;
  const std::lock_guard<std::mutex> lock(mGuard);
  mAddresses.insert(reinterpret_cast<uintptr_t>(object));
}

void AddressRegistry::Forget(const void* begin, uint64_t bytes) {
  if (begin == nullptr || bytes == 0) return;
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin);
  const std::lock_guard<std::mutex> lock(mGuard);
  mAddresses.erase(mAddresses.lower_bound(first), mAddresses.lower_bound(first + bytes));
}

bool AddressRegistry::Contains(const void* object) const {
  const std::lock_guard<std::mutex> lock(mGuard);
  return mAddresses.count(reinterpret_cast<uintptr_t>(object)) != 0;
}

}  // namespace ZQGLInternal
