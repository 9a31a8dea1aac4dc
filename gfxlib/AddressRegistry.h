#pragma once
// A set of addresses at which the library built or checked an object, so that data
// from files can be trusted only where it names one (texture objects a primitive
// binds, models that passed their checks).
//
// The addresses are kept sorted in one vector, so remembering an address allocates
// only when the vector grows and forgetting never frees: a registry whose entries
// outlive the files that made them (states kept for the rest of the program) costs
// no host allocation per entry.
//
// Threads: any (model files may be linked on a worker); a mutex guards the set.

#include <cstdint>
#include <mutex>
#include <vector>

namespace ZQGLInternal {

class AddressRegistry {
 public:
  void Remember(const void* object);
  // Forgets every address inside [begin, begin + bytes).
  void Forget(const void* begin, uint64_t bytes);
  bool Contains(const void* object) const;

 private:
  mutable std::mutex mGuard;
  std::vector<uintptr_t> mAddresses;  // ascending, no repeats
};

}  // namespace ZQGLInternal
