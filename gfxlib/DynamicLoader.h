#pragma once
// Model files linked at load time. A model file is a relocatable object (ELF layout,
// little-endian headers) that the content tools write; the loader takes it from
// memory, turns its headers, symbols and relocations into the console's byte order in
// place, indexes its symbols, resolves undefined names (other loaded files, the
// caller's address callback, the global symbol pool, or objects built at load time
// from "RUNTIME_ALLOC::" names) and patches every relocated word with a big-endian
// console address. Then it constructs the file's typed objects (textures, models)
// whose type has a constructor registered in gConsPool.
//
// The file is never copied: the caller owns the buffers (console memory) and keeps
// them alive while anything uses the file. A file that fails the loader's checks
// (offsets, sizes, indices outside the file) is refused with a message naming it and
// left untouched; the loader then behaves as a released one.
//
// Main thread only.

#include <cstdint>
#include <type_traits>

#include "gfxlib/ElfRecord.h"
#include "gfxlib/SymbolPool.h"

namespace ZQGL {

class DynamicLoader {
 public:
  struct Symbol {
    const char* name = nullptr;
    const char* type = nullptr;  // the empty string for a symbol without a type
    void* address = nullptr;
    bool own = false;  // not resolved from outside the file
  };

  // Type name of shape images held inside a model file.
  static constexpr const char* ShapeType = "SHAPE";

  // A file whole in one buffer: Initialize, then Resolve. fileName only names the file
  // in messages.
  DynamicLoader(void* data, uint32_t size, AddressCallback callback = nullptr,
                const char* fileName = "model file");
  // A file whose first `size` bytes lie in `data` and the rest (`secondSize` bytes) in
  // `secondData`. Resolve is left to the caller when noResolve is true.
  DynamicLoader(void* data, uint32_t size, void* secondData, uint32_t secondSize, bool noResolve,
                AddressCallback callback = nullptr, const char* fileName = "model file");
  ~DynamicLoader();
  DynamicLoader(const DynamicLoader&) = delete;
  DynamicLoader& operator=(const DynamicLoader&) = delete;

  // Resolves, relocates and constructs once; nothing when released, refused or done.
  void Resolve();
  // Leaves the list of loaded files and frees the index; data and objects stay.
  void Release();

  // False when the file was refused or released.
  bool IsLoaded() const { return mpElfRecord != nullptr; }
  bool IsResolved() const { return mResolved != 0; }

  bool GetAddr(const char* type, const char* name, void*& address) const;
  Symbol GetSymbol(int index) const;
  bool GetNextSymbol(const char* type, int& index, Symbol& symbol) const;
  bool GetNextAddr(const char* type, int& index, void*& address) const;
  void* GetElfData() const { return mpData; }
  // The file's handle for dlsym; null when refused or released.
  const ElfRecord* GetHandle() const { return mpElfRecord; }
  int GetSymbolCount() const;
  // The name messages give the file.
  const char* GetFileName() const { return mpFileName; }
  // Whether the loader builds a typed object of `type` at `address` when it links the
  // file: a symbol of that type the file defines as its own (not one a resolution
  // marked as found elsewhere) whose type has a constructor.
  bool BuildsTypedObjectAt(const char* type, uint32_t address) const;
  // The bytes of the file, both parts.
  uint64_t GetFileBytes() const { return uint64_t{mSize} + mSecondSize; }

  // Whether [object, object + bytes) lies inside one program-data section of this
  // file: typed-object constructors check their record before building it in place.
  bool ContainsObject(const void* object, uint32_t bytes) const;
  // The same for a console address read from the file's data, before it is turned
  // into a pointer; ranges of up to 2^64 bytes can be asked without overflow.
  bool ContainsAddress(uint32_t address, uint64_t bytes) const;
  // Bytes from a console address to the end of the program-data section holding it;
  // 0 when no section of this file holds it.
  uint32_t BytesLeftAt(uint32_t address) const;
  // Whether [address, address + bytes) lies inside one program-data section of any
  // loaded file.
  static bool LoadedFileHolds(uint32_t address, uint64_t bytes);
  // Whether a shape image held in this file is whole inside it: a shape is outside
  // input, so its block chain must lie in the file's data, with the pixels in the
  // image block.
  bool ContainsShape(const void* shape) const;

  // Address of a symbol defined in a loaded file, or null.
  static void* dlsym(const ElfRecord* handle, const char* name);

  // Publishes `count` objects of type T from `first` under a name for model files to
  // link to. The size comes from the type: model checks keep every read a field makes
  // through the name inside those bytes. A name published again names the new
  // variable (the pool would otherwise keep both entries).
  template <typename T>
  static bool RegisterVar(const char* name, const T* first, uint32_t count = 1) {
    static_assert(!std::is_void_v<T>, "a published variable needs a type that gives its size");
    return Publish(name, first, uint64_t{sizeof(T)} * count);
  }
  static void UnRegisterVar(const char* name);
  static void* GetRegisteredVar(const char* name, bool& found);
  // Whether [address, address + bytes) lies whole inside one variable that is
  // published now, under the name and at the address it was published with.
  static bool PublishedVarHolds(uint32_t address, uint64_t bytes);

  // Publish or withdraw every image of a checked shape file as "shape_" + its name.
  static void RegisterShapes(void* shapeFile);
  static void UnRegisterShapes(void* shapeFile);
  // Publishes image `index` of a checked shape file alone, unless its name is taken.
  static void RegisterShape(void* shapeFile, int index);

  static SymbolPool gSymbolPool;
  static ConstructorPool gConsPool;
  static RuntimeAllocConstructorPool gRuntimeAllocConsPool;

 private:
  struct TypedObject {
    TypedDestructor destructor;
    void* object;
  };
  struct RuntimeObject {
    RuntimeAllocDestructor destructor;
    void* object;
    int size;
    RuntimeObject* next;
  };
  struct ResolveReport;

  static bool Publish(const char* name, const void* address, uint64_t bytes);

  void Initialize(AddressCallback callback);
  void RunConstructors();
  bool Constructible(uint32_t index, Symbol& symbol) const;
  void RunDestructors();
  void ApplyRelocation(const ElfSectionView& target, ElfRelocation& entry, ResolveReport& report);
  uint32_t SymbolValueForRelocation(ElfSymbol& symbol, ResolveReport& report);
  bool ResolveByName(ElfSymbol& symbol);
  void MarkResolved(ElfSymbol& symbol, uint32_t address, uint8_t mark);
  void* BuildRuntimeObject(const char* name, const char* type, bool& built);

  ElfRecord* mpElfRecord = nullptr;
  int mTypedObjectCount = 0;
  TypedObject* mpTypedObjects = nullptr;
  RuntimeObject* mpRuntimeObjects = nullptr;
  uint8_t* mpData = nullptr;
  uint32_t mSize = 0;
  uint8_t* mpSecondData = nullptr;
  uint32_t mSecondSize = 0;
  [[maybe_unused]] AddressCallback mCallback = nullptr;  // the record holds the one in use
  uint8_t mResolved = 0;
  const char* mpFileName = "model file";
};

}  // namespace ZQGL
