/*
 * Forwards the library's interface calls to the game's allocation, mutex and thread primitives.
 * Mutexes and threads start with a count of one and delete themselves when Release brings it to
 * zero. A thread goes through Begin, its entry and WaitForEnd; active_ stays true from Begin until
 * the join, even if the entry has already returned.
 */
#include "save/MemoryCardAdapters.h"

#include "core/AllocInfo.h"
#include "core/CoreThread.h"
#include "core/Locale.h"
#include "core/VOP.h"

constinit std::atomic<const void*> g_pTextDatabase{nullptr};
constinit std::atomic<const void*> g_pMiscTextDatabase{nullptr};

namespace {

constexpr uint32_t kStackFlags = 0x80;
constexpr int32_t kLibraryAlignment = 32;
constexpr int32_t kStackAlignment = 16;

}  // namespace

void* MCAllocator::Alloc(uint32_t size, const ZQ::TagValuePair*) {
  // VOP_allocalign is given a signed size, so larger requests fail here with null instead of
  // turning negative in the cast.
  if (size > INT32_MAX) return nullptr;
  return VOP_allocalign("MemoryCard.cpp:124", static_cast<int32_t>(size), kLibraryAlignment, MEMFLAG_CLASS_ALIGN);
}

void MCAllocator::Free(void* block, uint32_t) { VOP_free(block); }

MCMutex::MCMutex() { MUTEX_create(&mutex_); }

MCMutex::~MCMutex() { MUTEX_destroy(&mutex_); }

Veskmc::IMutex* MCMutex::CreateInstance() {
  AllocInfo label("MemoryCard.cpp:172");
  return new MCMutex;
}

int MCMutex::AddRef() { return ++refCount_; }

int MCMutex::Release() {
  const int count = --refCount_;
  if (count == 0) delete this;
  return count;
}

MCThread::~MCThread() {
  if (active_.load()) WaitForEnd(0);
  if (created_) THREAD_destroy(&thread_);
}

Veskmc::IThread* MCThread::CreateInstance() {
  AllocInfo label("MemoryCard.cpp:225");
  return new MCThread;
}

int MCThread::AddRef() { return ++refCount_; }

int MCThread::Release() {
  const int count = --refCount_;
  if (count == 0) delete this;
  return count;
}

void MCThread::Begin(Veskmc::ThreadEntry entry) {
  entry_ = entry;
  stack_ = stackSize_ <= INT32_MAX
               ? VOP_allocalign("ThreadStack", static_cast<int32_t>(stackSize_), kStackAlignment, kStackFlags)
               : nullptr;
  if (THREAD_createparam(&thread_, EntryProc, this, stack_, stackSize_, priority_) != 1) {
    VOP_free(stack_);
    stack_ = nullptr;
    return;
  }
  created_ = true;
  // Stored last: EntryProc yields until it sees this, so the entry runs only once created_ and the
  // thread object are set.
  active_.store(true);
}

void* MCThread::EntryProc(void* adapter) {
  auto* self = static_cast<MCThread*>(adapter);
  while (!self->active_.load()) THREAD_yield(1);
  self->entry_(self);
  return nullptr;
}

void MCThread::WaitForEnd(int) {
  if (!active_.load()) return;
  THREAD_waitexit(&thread_);
  // Freed only after the join, since the thread was running on this block.
  VOP_free(stack_);
  stack_ = nullptr;
  active_.store(false);
}

void MCThread::Sleep(int milliseconds) { THREAD_yield(milliseconds); }

void MCThread::SetPriority(int priority) {
  priority_ = priority;
  if (active_.load()) THREAD_setpriority(&thread_, priority);
}

const uint16_t* MCLocaleGetStrCallback(uint32_t id) {
  for (const void* table : {g_pTextDatabase.load(), g_pMiscTextDatabase.load()}) {
    // A table that is not loaded yet is skipped, so an id can still be found in the other one.
    if (table == nullptr) continue;
    if (const USTR* text = LOCALE_getstr(table, static_cast<int32_t>(id))) return text;
  }
  return nullptr;
}
