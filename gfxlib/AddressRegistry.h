#pragma once
// A set of addresses at which the library built or checked an object, so that data
// from files can be trusted only where it names one (texture objects a primitive
// binds, models that passed their checks).
//
// Threads: any (model files may be linked on a worker); a mutex guards the set.

#include <cstdint>
#include <mutex>
#include <set>

namespace ZQGLInternal {

class AddressRegistry {
 public:
  void Remember(const void* object);
  // Forgets every address inside [begin, begin + bytes).
  void Forget(const void* begin, uint64_t bytes);
  bool Contains(const void* object) const;

 private:
  mutable std::mutex mGuard;
  std::set<uintptr_t> mAddresses;
};

}  // namespace ZQGLInternal
