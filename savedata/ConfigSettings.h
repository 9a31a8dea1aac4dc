#pragma once
// What the game hands the save-data library: the library allocates no memory, makes
// no thread or mutex and knows no text by itself, so it asks these. The game's own
// implementations are in save/ (MemoryCardAdapters.h).

#include <cstdint>

namespace ZQ {

// One element of an allocation's tag list.
struct TagValuePair {
  uint32_t tag = 0;
  uintptr_t value = 0;
  const TagValuePair* next = nullptr;
};

namespace Allocator {

// The tags the library passes: the block's alignment, then its name.
inline constexpr uint32_t kTagName = 1;
inline constexpr uint32_t kTagAlignment = 2;

class IAllocator {
 public:
  // A block of `size` bytes, or null.
  virtual void* Alloc(uint32_t size, const TagValuePair* tags) = 0;
  virtual void Free(void* block, uint32_t size) = 0;
  virtual int AddRef() = 0;
  virtual int Release() = 0;
  virtual ~IAllocator() = default;
};

}  // namespace Allocator
}  // namespace ZQ

namespace Veskmc {

// A mutex prototype: CreateInstance makes a new mutex; Lock may be taken again by its
// owner. The base counts nothing: AddRef and Release return 0.
class IMutex {
 public:
  virtual IMutex* CreateInstance() = 0;
  virtual int AddRef() { return 0; }
  virtual int Release() { return 0; }
  virtual void Lock() = 0;
  virtual void Unlock() = 0;

 protected:
  ~IMutex() = default;  // a mutex destroys itself in Release
};

// The entry of a thread: called with the thread object itself.
using ThreadEntry = int (*)(void* thread);

// A thread prototype: CreateInstance makes a new thread, not started.
class IThread {
 public:
  virtual IThread* CreateInstance() = 0;
  virtual int AddRef() { return 0; }
  virtual int Release() { return 0; }
  virtual void SetStackSize(uint32_t bytes) = 0;
  virtual void Begin(ThreadEntry entry) = 0;
  // Waits until the thread's entry has returned.
  virtual void WaitForEnd(int unused) = 0;
  // Sleeps the calling thread.
  virtual void Sleep(int milliseconds) = 0;
  // A priority of the core's scale, +3 (highest) to -3.
  virtual void SetPriority(int priority) = 0;

 protected:
  ~IThread() = default;  // a thread destroys itself in Release
};

// The text of a string id (16-bit characters ended by a 0), or null.
using LocaleGetStrCallback = const uint16_t* (*)(uint32_t id);

struct ConfigSettings {
  ZQ::Allocator::IAllocator* allocator = nullptr;
  IThread* thread = nullptr;
  IMutex* mutex = nullptr;
  LocaleGetStrCallback getString = nullptr;
};

}  // namespace Veskmc
