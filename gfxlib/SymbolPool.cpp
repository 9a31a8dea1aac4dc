#include "gfxlib/SymbolPool.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "gfxlib/ZQGLMemory.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/os/OSReport.h"

namespace ZQGL {

namespace {

// Raised to 512 by start-up before anything is published.
int gSymbolPoolDefaultSize = 1;

// The table is the library's own memory, not a console record: its slots are host
// pointers, so it takes capacity x sizeof(pointer) bytes.
constexpr unsigned long kSlotBytes = sizeof(void*);

}  // namespace

// The entry is one block: the value, then the name with its zero. Its size,
// name length + 5, is what the free hook is given back.
struct SymbolPool::Entry {
  uint32_t value;
  // The name follows at byte 4.
};
static_assert(sizeof(SymbolPool::Entry) == 4);

namespace {

char* NameOf(SymbolPool::Entry* entry) { return reinterpret_cast<char*>(entry) + 4; }
const char* NameOf(const SymbolPool::Entry* entry) { return reinterpret_cast<const char*>(entry) + 4; }

unsigned long EntryBytes(const SymbolPool::Entry* entry) { return std::strlen(NameOf(entry)) + 5; }

void FreeEntry(SymbolPool::Entry* entry) { ZQGLInternal::ZQGLFree(entry, EntryBytes(entry)); }

}  // namespace

void SetSymbolPoolDefaultSize(int size) { gSymbolPoolDefaultSize = size; }

int GetSymbolPoolDefaultSize() { return gSymbolPoolDefaultSize; }

uint32_t SymbolPoolHash(const char* name) {
  uint32_t h = 0;
  for (const char* p = name; *p != '\0'; ++p) {
    // Each byte counts as a signed char: bytes above 0x7F are sign-extended.
    const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    h = h ^ c ^ (h << 5);
  }
  return h;
}

// A default below 1 would leave a table with no slot; one slot is the least that
// works (the first insertion then grows it to two).
uint32_t SymbolPool::CurrentDefault() {
  return gSymbolPoolDefaultSize > 0 ? static_cast<uint32_t>(gSymbolPoolDefaultSize) : 1u;
}

namespace {

// Set once the process has begun to exit (after main, before the static pools are
// destroyed): from then on the memory library's locks belong to threads that are gone,
// and the arena goes with the process anyway.
std::atomic<bool> g_processExiting{false};

void WatchForProcessExit() {
  // Registered after every static pool was built, so it runs before their destructors.
  static const bool registered = (std::atexit([] { g_processExiting = true; }), true);
  (void)registered;
}

}  // namespace

SymbolPool::~SymbolPool() {
  if (!g_processExiting) FreeMemory();
}

bool SymbolPool::AddSymbol(const char* name, uint32_t value) {
  WatchForProcessExit();
  if (name == nullptr) return false;
  const size_t length = std::strlen(name);
  auto* entry = static_cast<Entry*>(ZQGLInternal::ZQGLMalloc(length + 5, "ZQGL::SymbolEntry"));
  if (entry == nullptr) {
    OSReport("ZQGL::SymbolPool: no memory for symbol \"%s\"\n", name);
    return false;
  }
  entry->value = value;
  std::memcpy(NameOf(entry), name, length + 1);
  if (!Insert(NameOf(entry), entry)) {
    FreeEntry(entry);
    return false;
  }
  return true;
}

bool SymbolPool::Insert(const char* name, Entry* entry) {
  if (mpSymbolTable == nullptr) {
    const uint32_t capacity = CurrentDefault();
    auto** table =
        static_cast<Entry**>(ZQGLInternal::ZQGLMalloc(capacity * kSlotBytes, "ZQGL::SymbolPool::mpSymbolTable"));
    if (table == nullptr) {
      OSReport("ZQGL::SymbolPool: no memory for a table of %u slots\n", capacity);
      return false;
    }
    std::memset(table, 0, capacity * kSlotBytes);
    mCapacity = capacity;
    mpSymbolTable = table;
  }
  // The table is never full between calls, so an empty slot exists.
  uint32_t slot = SymbolPoolHash(name) % mCapacity;
  while (mpSymbolTable[slot] != nullptr) slot = (slot + 1) % mCapacity;
  mpSymbolTable[slot] = entry;
  ++mCount;
  if (mCount < mCapacity) return true;
  if (Grow()) return true;
  // A full table would leave the next insertion without a slot: hand the entry back.
  OSReport("ZQGL::SymbolPool: no memory to grow past %u slots; \"%s\" not added\n", mCapacity, name);
  mpSymbolTable[slot] = nullptr;
  --mCount;
  return false;
}

// Doubles the table and places every entry again in old slot order.
bool SymbolPool::Grow() {
  const uint32_t oldCapacity = mCapacity;
  Entry** oldTable = mpSymbolTable;
  const uint32_t capacity = oldCapacity * 2;
  auto** table =
      static_cast<Entry**>(ZQGLInternal::ZQGLMalloc(capacity * kSlotBytes, "ZQGL::SymbolPool::mpSymbolTable"));
  if (table == nullptr) return false;
  std::memset(table, 0, capacity * kSlotBytes);
  mpSymbolTable = table;
  mCapacity = capacity;
  mCount = 0;
  for (uint32_t slot = 0; slot < oldCapacity; ++slot) {
    Entry* entry = oldTable[slot];
    uint32_t target = SymbolPoolHash(NameOf(entry)) % mCapacity;
    while (mpSymbolTable[target] != nullptr) target = (target + 1) % mCapacity;
    mpSymbolTable[target] = entry;
    ++mCount;
  }
  ZQGLInternal::ZQGLFree(oldTable, oldCapacity * kSlotBytes);
  return true;
}

int64_t SymbolPool::FindSlot(const char* name) const {
  if (mpSymbolTable == nullptr || name == nullptr) return -1;
  // Removals leave holes inside runs, so empty slots do not end the search: it looks
  // at capacity + 1 slots (the home slot twice) before giving up.
  uint32_t slot = SymbolPoolHash(name) % mCapacity;
  for (uint64_t probes = 0; probes <= mCapacity; ++probes) {
    const Entry* entry = mpSymbolTable[slot];
    if (entry != nullptr && std::strcmp(NameOf(entry), name) == 0) return slot;
    slot = (slot + 1) % mCapacity;
  }
  return -1;
}

void SymbolPool::RemoveSymbol(const char* name) {
  const int64_t slot = FindSlot(name);
  if (slot < 0) return;
  FreeEntry(mpSymbolTable[slot]);
  mpSymbolTable[slot] = nullptr;
  --mCount;
}

uint32_t SymbolPool::Search(const char* name, bool* found) const {
  const int64_t slot = FindSlot(name);
  if (found) *found = slot >= 0;
  return slot >= 0 ? mpSymbolTable[slot]->value : 0;
}

void SymbolPool::Empty() {
  if (mpSymbolTable == nullptr) return;
  for (uint32_t slot = 0; slot < mCapacity; ++slot) {
    if (mpSymbolTable[slot] != nullptr) {
      FreeEntry(mpSymbolTable[slot]);
      mpSymbolTable[slot] = nullptr;
    }
  }
  mCount = 0;
}

void SymbolPool::FreeMemory() {
  if (mpSymbolTable == nullptr) return;
  Empty();
  ZQGLInternal::ZQGLFree(mpSymbolTable, mCapacity * kSlotBytes);
  mpSymbolTable = nullptr;
}

// ---- constructor pools ----

namespace detail {

namespace {

// Code addresses of the program image are console addresses (the image lies below
// the arena), so they fit the pools' 32-bit values.
uint32_t FunctionAddress(const void* function) { return kestrel::ToConsole(function); }

const void* FunctionAt(uint32_t address) { return kestrel::ToHost<const void>(address); }

}  // namespace

bool FunctionPairPool::AddPair(const char* typeName, const void* constructor, const void* destructor) {
  if (!mConstructors.AddSymbol(typeName, FunctionAddress(constructor))) return false;
  if (!mDestructors.AddSymbol(typeName, FunctionAddress(destructor))) {
    // Keep the two pools in step: a type has both or neither.
    mConstructors.RemoveSymbol(typeName);
    return false;
  }
  return true;
}

void FunctionPairPool::RemovePair(const char* typeName) {
  mConstructors.RemoveSymbol(typeName);
  mDestructors.RemoveSymbol(typeName);
}

const void* FunctionPairPool::FindFirst(const char* typeName) const {
  return FunctionAt(mConstructors.Search(typeName, nullptr));
}

const void* FunctionPairPool::FindSecond(const char* typeName) const {
  return FunctionAt(mDestructors.Search(typeName, nullptr));
}

void FunctionPairPool::FreeMemory() {
  mConstructors.FreeMemory();
  mDestructors.FreeMemory();
}

}  // namespace detail

namespace {

template <typename F>
const void* CodeAddress(F function) {
  return reinterpret_cast<const void*>(function);
}

template <typename F>
F AsFunction(const void* address) {
  return reinterpret_cast<F>(const_cast<void*>(address));
}

}  // namespace

bool ConstructorPool::AddType(const char* typeName, TypedConstructor constructor, TypedDestructor destructor) {
  return mPools.AddPair(typeName, CodeAddress(constructor), CodeAddress(destructor));
}
void ConstructorPool::RemoveType(const char* typeName) { mPools.RemovePair(typeName); }
TypedConstructor ConstructorPool::FindConstructor(const char* typeName) const {
  return AsFunction<TypedConstructor>(mPools.FindFirst(typeName));
}
TypedDestructor ConstructorPool::FindDestructor(const char* typeName) const {
  return AsFunction<TypedDestructor>(mPools.FindSecond(typeName));
}
void ConstructorPool::FreeMemory() { mPools.FreeMemory(); }

bool RuntimeAllocConstructorPool::AddType(const char* typeName, RuntimeAllocConstructor constructor,
                                          RuntimeAllocDestructor destructor) {
  return mPools.AddPair(typeName, CodeAddress(constructor), CodeAddress(destructor));
}
void RuntimeAllocConstructorPool::RemoveType(const char* typeName) { mPools.RemovePair(typeName); }
RuntimeAllocConstructor RuntimeAllocConstructorPool::FindConstructor(const char* typeName) const {
  return AsFunction<RuntimeAllocConstructor>(mPools.FindFirst(typeName));
}
RuntimeAllocDestructor RuntimeAllocConstructorPool::FindDestructor(const char* typeName) const {
  return AsFunction<RuntimeAllocDestructor>(mPools.FindSecond(typeName));
}
void RuntimeAllocConstructorPool::FreeMemory() { mPools.FreeMemory(); }

}  // namespace ZQGL
