#pragma once
// Console addresses: 32-bit values that name memory in the console arena or the
// program image. Code converts between them and host pointers only here; any other
// address stops the program, in every build.

#include <cstdint>

#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleArena.h"

namespace kestrel {

[[noreturn]] void ConsoleAddressFault(const char* direction, uintptr_t address);

// Whether p lies in the arena or the program image. Inline: the memory library and
// every record walk convert on their hot paths.
inline bool IsConsoleAddressable(const void* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (a - kMem1Base < kMem1Size || a - kMem2Base < kMem2Size) return ConsoleArenaIsMapped();
  return InProgramImage(p);
}

// The console address of p; 0 for null.
inline uint32_t ToConsole(const void* p) {
  if (p == nullptr) return 0;
  if (!IsConsoleAddressable(p)) ConsoleAddressFault("to", reinterpret_cast<uintptr_t>(p));
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// The host pointer for a console address; null for 0.
template <typename T = void>
inline T* ToHost(uint32_t address) {
  if (address == 0) return nullptr;
  void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(address));
  if (!IsConsoleAddressable(p)) ConsoleAddressFault("from", address);
  return static_cast<T*>(p);
}

// A pointer slot as console records hold it: four bytes, big-endian, any alignment.
template <typename T>
class ConsolePtr {
 public:
  ConsolePtr() = default;
  ConsolePtr(T* p) { set(p); }  // NOLINT: slots are assigned like pointers
  ConsolePtr& operator=(T* p) {
    set(p);
    return *this;
  }

  T* get() const { return ToHost<T>(address()); }
  void set(T* p) { StoreBE32(bytes_, ToConsole(p)); }
  uint32_t address() const { return LoadBE32(bytes_); }
  void setAddress(uint32_t address) { StoreBE32(bytes_, address); }

  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return address() != 0; }

 private:
  uint8_t bytes_[4] = {};
};

static_assert(sizeof(ConsolePtr<int>) == 4 && alignof(ConsolePtr<int>) == 1);

}  // namespace kestrel
