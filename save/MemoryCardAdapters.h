#pragma once
// The game's side of the save-data library's configuration: memory from the game's
// heaps, threads and mutexes of the core, and the texts of the two save-message
// tables. The memory-card object makes one of each and hands them to the library.

#include <atomic>
#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"
#include "core/Mutex.h"
#include "platform/os/OSThread.h"
#include "savedata/ConfigSettings.h"

// The two save-message tables (prepared locale images), searched in this order; null
// until the memory-card object has loaded them.
extern std::atomic<const void*> g_pTextDatabase;
extern std::atomic<const void*> g_pMiscTextDatabase;

// The library's memory: 32-byte aligned blocks of the game's heaps. Lives as long as
// the memory-card object; its count is not kept.
class MCAllocator final : public ZQ::Allocator::IAllocator {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  void* Alloc(uint32_t size, const ZQ::TagValuePair* tags) override;
  void Free(void* block, uint32_t size) override;
  int AddRef() override { return 0; }
  int Release() override { return 0; }
};

// A recursive mutex of the core, reference-counted: the last Release destroys it.
class MCMutex final : public Veskmc::IMutex {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  MCMutex();
  ~MCMutex();
  MCMutex(const MCMutex&) = delete;
  MCMutex& operator=(const MCMutex&) = delete;

  IMutex* CreateInstance() override;
  int AddRef() override;
  int Release() override;
  void Lock() override { MUTEX_lock(&mutex_); }
  void Unlock() override { MUTEX_unlock(&mutex_); }

 private:
  int refCount_ = 1;
  MUTEX mutex_{};
};

// A platform thread of the core, reference-counted: the last Release waits for a
// running thread to end, then destroys it.
class MCThread final : public Veskmc::IThread {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  static constexpr uint32_t kDefaultStackBytes = 0x4000;

  MCThread() = default;
  ~MCThread();
  MCThread(const MCThread&) = delete;
  MCThread& operator=(const MCThread&) = delete;

  IThread* CreateInstance() override;
  int AddRef() override;
  int Release() override;
  void SetStackSize(uint32_t bytes) override { stackSize_ = bytes; }
  // Allocates the stack block and starts the thread, which calls `entry` with this
  // adapter once it is marked active.
  void Begin(Veskmc::ThreadEntry entry) override;
  void WaitForEnd(int unused) override;
  void Sleep(int milliseconds) override;
  void SetPriority(int priority) override;

  bool IsActive() const { return active_.load(); }

 private:
  static void* EntryProc(void* adapter);

  int refCount_ = 1;
  Veskmc::ThreadEntry entry_ = nullptr;
  uint32_t stackSize_ = kDefaultStackBytes;
  void* stack_ = nullptr;
  OSThread thread_{};
  int priority_ = 0;
  bool created_ = false;
  std::atomic<bool> active_{false};  // set by Begin, read by the new thread
};

// The text of a string id in the first save-message table, else in the second, else
// null.
const uint16_t* MCLocaleGetStrCallback(uint32_t id);
