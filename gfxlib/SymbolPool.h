#pragma once
// Named 32-bit values that model files link against. A symbol's value is a console
// address (a static object of the program image, arena memory, or a function of the
// program), so relocated words in model data can hold it as it stands.
//
// The pool is an open-addressed table without tombstones: lookups walk the whole
// table past empty slots, so a miss costs capacity + 1 probes. Inserts happen at
// start-up and when shape files are published; lookups while model files resolve.
// Main thread only (no lock), like the rest of model loading.

#include <cstdint>
#include <type_traits>

namespace ZQGL {

class DynamicLoader;

// The capacity that pools take when constructed and when their table is created.
// 1 until start-up raises it (to 512) before anything is published.
void SetSymbolPoolDefaultSize(int size);
int GetSymbolPoolDefaultSize();

// The hash of a symbol name: every byte taken as a signed char, folded in unsigned
// 32-bit arithmetic as h = h ^ c ^ (h << 5). Model-file tools use the same hash.
uint32_t SymbolPoolHash(const char* name);

class SymbolPool {
 public:
  struct Entry;  // the 32-bit value followed by the name and its zero; name length + 5 bytes

  // Count 0, capacity = the default, no table yet. Usable in constant initialisation
  // (static pools are built before main): the default is then still 1, as it is at
  // static initialisation, and the table takes the raised default when created.
  constexpr SymbolPool()
      : mCount(0), mCapacity(std::is_constant_evaluated() ? 1u : CurrentDefault()), mpSymbolTable(nullptr) {}
  // Frees the entries and the table, except while the process exits (static pools
  // keep theirs then).
  ~SymbolPool();
  SymbolPool(const SymbolPool&) = delete;
  SymbolPool& operator=(const SymbolPool&) = delete;

  // Adds an entry even when the name is present already. False (with a message) when
  // the library's allocator refuses the entry or the table, or name is null; the pool
  // is then unchanged.
  bool AddSymbol(const char* name, uint32_t value);
  // Removes and frees the first entry of that name in probe order; nothing if absent.
  void RemoveSymbol(const char* name);
  // The value of the first entry of that name in probe order; 0 and found false when
  // absent. found may be null.
  uint32_t Search(const char* name, bool* found) const;

  // Frees every entry and clears the slots; the table and capacity stay.
  void Empty();
  // Empty, then frees the table (the next insertion creates one again).
  void FreeMemory();

  uint32_t GetCount() const { return mCount; }
  uint32_t GetCapacity() const { return mCapacity; }

 private:
  static uint32_t CurrentDefault();

  // Places an entry from its home slot onwards and grows a table that became full.
  // False when the table cannot be created or grown; the entry is then not held.
  bool Insert(const char* name, Entry* entry);
  // The slot holding the first entry of that name in probe order, or -1.
  int64_t FindSlot(const char* name) const;
  bool Grow();

  uint32_t mCount;
  uint32_t mCapacity;
  Entry** mpSymbolTable;
};

// Constructors and destructors of objects that live inside model files, by type name.
// The constructor gets the object's address, the loader and the symbol's name.
using TypedConstructor = void (*)(void* object, DynamicLoader* loader, const char* name);
using TypedDestructor = void (*)(void* object);

// Constructors of objects built at load time from a symbol's text (the part after
// "RUNTIME_ALLOC::"). size and destroy are out-parameters; destroy comes in false.
// The result may be null.
using RuntimeAllocConstructor = void* (*)(const char* text, DynamicLoader* loader, int& size, bool& destroy,
                                          const char* symbolName);
using RuntimeAllocDestructor = void (*)(void* object, int size);

namespace detail {

// Two symbol pools keyed by the same type name: constructors first, destructors
// second. Functions are held as their console addresses (the program image lies
// below the arena), and compared only within this run.
class FunctionPairPool {
 public:
  constexpr FunctionPairPool() = default;

  // False when either entry cannot be made; then neither is held.
  bool AddPair(const char* typeName, const void* constructor, const void* destructor);
  void RemovePair(const char* typeName);
  const void* FindFirst(const char* typeName) const;
  const void* FindSecond(const char* typeName) const;
  void FreeMemory();

 private:
  SymbolPool mConstructors;
  SymbolPool mDestructors;
};

}  // namespace detail

class ConstructorPool {
 public:
  constexpr ConstructorPool() = default;

  bool AddType(const char* typeName, TypedConstructor constructor, TypedDestructor destructor);
  void RemoveType(const char* typeName);
  TypedConstructor FindConstructor(const char* typeName) const;  // null when absent
  TypedDestructor FindDestructor(const char* typeName) const;    // null when absent
  void FreeMemory();

 private:
  detail::FunctionPairPool mPools;
};

class RuntimeAllocConstructorPool {
 public:
  constexpr RuntimeAllocConstructorPool() = default;

  bool AddType(const char* typeName, RuntimeAllocConstructor constructor, RuntimeAllocDestructor destructor);
  void RemoveType(const char* typeName);
  RuntimeAllocConstructor FindConstructor(const char* typeName) const;  // null when absent
  RuntimeAllocDestructor FindDestructor(const char* typeName) const;    // null when absent
  void FreeMemory();

 private:
  detail::FunctionPairPool mPools;
};

}  // namespace ZQGL
