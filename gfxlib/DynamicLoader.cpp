/*
 * Links model files in place. A constructor indexes the buffers into an ElfRecord, puts it at the
 * head of the hashhead list and, unless told not to, calls Resolve, which patches the relocated
 * words, looks up undefined names on the way and then builds the typed objects. Lookups in a file
 * go through its record and find nothing once Release has freed it, while the lists of built
 * objects last until the destructor. The hashhead list and the pools are shared by all loaders, so
 * what is loaded or published beforehand decides what a name links to.
 */
#include "gfxlib/DynamicLoader.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/BigEndian.h"
#include "gfxlib/Model.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/Shape.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/arena/ConsoleAddress.h"

namespace ZQGL {

// Constant initialisation has the pools in place before any dynamic initialiser runs, so static
// constructors in other files can already register with them.
constinit SymbolPool DynamicLoader::gSymbolPool;
constinit ConstructorPool DynamicLoader::gConsPool;
constinit RuntimeAllocConstructorPool DynamicLoader::gRuntimeAllocConsPool;

namespace {

constexpr char kRuntimePrefix[] = "RUNTIME_ALLOC::";
// Leaves out the terminator: 15 characters, so name + 15 is the text after the prefix.
constexpr size_t kRuntimePrefixLength = sizeof kRuntimePrefix - 1;
constexpr int kMaxPrintedUnresolved = 32;

const char* const kPossibleCauses =
    "\nPossible causes:\n"
    "    - You forgot to add the symbol to the global symbol pool before loading\n"
    "      this ELF.\n"
    "    - You forgot to provide an address if using an address callback function.\n"
    "    - You forgot to load another ELF that contains the symbol before loading\n"
    "      this ELF.\n"
    "    - If a missing symbol is a rendermethod, you may have forgotten to force\n"
    "      linkage.  The code does not explicitly reference rendermethods, so the\n"
    "      linker likes to optimize them out.\n"
    "    - There is a problem with the ELF file.\n";

// Marks from kMarkOtherFile to kMarkRuntimeObject, ends included, mean found outside. A new mark
// for MarkResolved must fall in that range, or its symbols would count as the file's own.
bool IsOwnMark(uint8_t mark) { return mark < kMarkOtherFile || mark > kMarkRuntimeObject; }

void* HostAddress(uint32_t address) { return kestrel::ToHost<void>(address); }

}  // namespace

// Unresolved names printed during one Resolve: each name-table string once, 32 at most.
struct DynamicLoader::ResolveReport {
  bool anyUnresolved = false;
  int printedCount = 0;
  const char* printed[kMaxPrintedUnresolved] = {};

  // Names are compared by pointer: relocations against one symbol pass the same name-table string,
  // so it prints once. The heading comes with the first failure; names past the 32nd are left out.
  void Unresolved(const char* name) {
    if (!anyUnresolved) {
      PrintMessage(0, "\n------------------------------------\n");
      PrintMessage(0, "ERROR: DynamicLoader::Resolve - Failed to resolve the following undefined\n"
                      "relocation symbol(s):\n\n");
      anyUnresolved = true;
    }
    if (printedCount >= kMaxPrintedUnresolved) return;
    for (int i = 0; i < printedCount; ++i)
      if (printed[i] == name) return;
    PrintMessage(0, "   %s\n", name);
    printed[printedCount++] = name;
  }
};

DynamicLoader::DynamicLoader(void* data, uint32_t size, AddressCallback callback, const char* fileName)
    : mpData(static_cast<uint8_t*>(data)), mSize(size), mCallback(callback), mpFileName(fileName) {
  Initialize(callback);
  Resolve();
}

// A missing second part counts as zero bytes whatever secondSize says, so GetFileBytes counts the
// first buffer alone.
DynamicLoader::DynamicLoader(void* data, uint32_t size, void* secondData, uint32_t secondSize, bool noResolve,
                             AddressCallback callback, const char* fileName)
    : mpData(static_cast<uint8_t*>(data)),
      mSize(size),
      mpSecondData(static_cast<uint8_t*>(secondData)),
      mSecondSize(secondData ? secondSize : 0),
      mCallback(callback),
      mpFileName(fileName) {
  Initialize(callback);
  if (!noResolve) Resolve();
}

// Release goes first, so the file is off the shared list before its objects die and no name can
// link to them any more. RunDestructors needs no record, as its lists hold their own pointers.
// Typed objects lie in the caller's buffers, which must therefore outlive the loader.
DynamicLoader::~DynamicLoader() {
  Release();
  RunDestructors();
  ZQGLInternal::ForgetCheckedModels(mpData, mSize);
  ZQGLInternal::ForgetCheckedModels(mpSecondData, mSecondSize);
}

// A refused file leaves mpElfRecord null, which Resolve, Release and the lookups test for. New
// records go to the head, so ResolveByName tries the latest loaded file first.
void DynamicLoader::Initialize(AddressCallback callback) {
  const ModelFileBuffers file{mpData, mSize, mpSecondData, mSecondSize};
  mpElfRecord = LoadElfRecord(file, mpFileName ? mpFileName : "model file", this, callback);
  if (mpElfRecord == nullptr) return;
  mpElfRecord->next = hashhead;
  if (hashhead) hashhead->previous = mpElfRecord;
  hashhead = mpElfRecord;
}

// A record without a predecessor is the head, so hashhead moves on to its successor. Clearing the
// pointer makes a second call do nothing, such as the destructor's after an explicit Release.
void DynamicLoader::Release() {
  ElfRecord* record = mpElfRecord;
  if (record == nullptr) return;
  if (record->previous) record->previous->next = record->next;
  else hashhead = record->next;
  if (record->next) record->next->previous = record->previous;
  FreeElfRecord(record);
  mpElfRecord = nullptr;
}

// ---- resolving ----

void DynamicLoader::Resolve() {
  ElfRecord* record = mpElfRecord;
  if (record == nullptr || record->resolved) return;
  // Set before the work because the pass cannot be repeated: it swaps bytes in place and adds
  // addresses to the words, so a second run would swap back and add again. It also stops a
  // constructor, which is handed this loader, from re-entering.
  record->resolved = 1;
  ResolveReport report;
  for (uint32_t i = 0; i < record->sectionCount; ++i) {
    const ElfSectionView& view = record->sections[i];
    if (view.type != SHT_REL) continue;
    auto* entries = reinterpret_cast<ElfRelocation*>(view.data);
    const ElfSectionView& target = record->sections[view.relocationTarget];
    // The division ignores a partial entry at the end of the section.
    for (uint32_t e = 0; e < view.size / kElfRelocationBytes; ++e) ApplyRelocation(target, entries[e], report);
  }
  if (report.anyUnresolved) {
    PrintMessage(0, "%s", kPossibleCauses);
    PrintMessage(0, "------------------------------------\n\n");
  }
  // Constructors wait until all sections are relocated, since an object's fields may point into
  // another section. Unresolved names are reported above but do not hold this step back.
  RunConstructors();
  mResolved = 1;
}

void DynamicLoader::ApplyRelocation(const ElfSectionView& target, ElfRelocation& entry, ResolveReport& report) {
  // The entry is itself little-endian in the file; both its words are swapped in place before its
  // fields are read below.
  uint8_t* raw = reinterpret_cast<uint8_t*>(&entry);
  kestrel::StoreBE32(raw, kestrel::LoadLE32(raw));
  kestrel::StoreBE32(raw + 4, kestrel::LoadLE32(raw + 4));
  // The low byte of info is the type and the upper 24 bits the symbol: 0x00000502 is type 2 for
  // symbol 5. The end of the patched word is computed in 64 bits, as offset 0xFFFFFFFE plus 4
  // would wrap to 2 and pass the check.
  const uint32_t offset = entry.offset, type = entry.info & 0xFFu, symbolIndex = entry.info >> 8;
  // Checked when the file was loaded; checked again since the entry lies in the caller's memory.
  if (symbolIndex >= mpElfRecord->symbolCount || uint64_t{offset} + 4 > target.size) {
    PrintMessage(0, "DynamicLoader: %s: relocation outside the file skipped\n", mpFileName);
    return;
  }
  // The first relocation to an outside name does the search; MarkResolved then rewrites the
  // symbol, so later ones get the address without searching.
  const uint32_t S = SymbolValueForRelocation(mpElfRecord->symbols[symbolIndex], report);
  uint8_t* P = target.data + offset;
  const uint32_t word = kestrel::LoadLE32(P);
  // Swapped whatever the type, so kinds that patch nothing still leave the word big-endian. A word
  // may be the target of one entry only, since another would swap it back.
  kestrel::StoreBE32(P, word);
  switch (type) {
    case 0: case 1: case 3:
      break;
    // The word already in place is the addend: 0x10 with S = 0x80001000 becomes 0x80001010.
    case 2:
      kestrel::StoreBE32(P, word + S);
      break;
    // The low 26 bits count words, so they are shifted to bytes for the sum and back for storing;
    // the top six opcode bits are kept. With S = 0x80001000 and a field of 4, T is 0x80001010 and
    // the new field 0x404.
    case 4: {
      const uint32_t place = kestrel::ToConsole(P) + 4;
      const uint32_t T = S + ((word & 0x03FFFFFFu) << 2);
      if ((T & 0xFC000000u) != (place & 0xFC000000u))
        PrintMessage(0, "dlopen: Result of patching jmp instruction is outside of range of possible jump. "
                        "(%x vs. %x) Aborting.\n", place, T);
      kestrel::StoreBE32(P, (word & 0xFC000000u) | ((T >> 2) & 0x03FFFFFFu));
      break;
    }
    case 5:  // the half at P itself: the upper half of the swapped word
      kestrel::StoreBE16(P, static_cast<uint16_t>(kestrel::LoadBE16(P) + (S >> 16)));
      break;
    // Patches the half at P too, with the low half of S: 0x0010 and S = 0x80001234 give 0x1244.
    // The cast drops a carry, so the neighbouring half never changes.
    case 6:
      kestrel::StoreBE16(P, static_cast<uint16_t>(kestrel::LoadBE16(P) + (S & 0xFFFFu)));
      break;
    // These kinds, like those under default, are reported and passed over: the word keeps its
    // swapped value with no address added, and the link goes on.
    case 7: case 12:
      PrintMessage(0, "dlopen: Cannot deal with GP relative relocations. Aborting\n");
      break;
    case 8:
      PrintMessage(0, "dlopen: Cannot deal with MIPS_LITERAL relocation yet\n");
      break;
    case 9:
      PrintMessage(0, "dlopen: Cannot deal with MIPS_GOT16 relocation yet\n");
      break;
    default:
      PrintMessage(0, "dlopen: Cannot deal with relocation type %d yet\n", static_cast<int>(type));
  }
}

uint32_t DynamicLoader::SymbolValueForRelocation(ElfSymbol& symbol, ResolveReport& report) {
  const ElfRecord& record = *mpElfRecord;
  const int kind = symbol.info & 0xF;
  // The low four bits of info are the ELF symbol type; 0 to 3 (none, object, function, section)
  // are treated alike. Returning 0 adds nothing to the word.
  if (kind >= 4) {
    PrintMessage(0, "dlopen: Relocation to a symbol type I don't understand! (symbol %s type %d)\n",
                 ElfSymbolName(record, symbol), kind);
    return 0;
  }
  // A symbol with a valid section index skips the search. ResolveByName gives a found one section
  // index 1, so the sum at the end serves both cases. A name found nowhere is reported and its raw
  // value used.
  if (!ElfSectionIndexValid(record, symbol.sectionIndex) && !ResolveByName(symbol)) {
    report.Unresolved(ElfSymbolName(record, symbol));
    return symbol.value;
  }
  return kestrel::ToConsole(record.sections[symbol.sectionIndex].data) + symbol.value;
}

// The first source that knows the name wins: other loaded files, the file's callback, the symbol
// pool, then building an object. Success rewrites the symbol through MarkResolved; failure leaves
// it as it was.
bool DynamicLoader::ResolveByName(ElfSymbol& symbol) {
  const ElfRecord& record = *mpElfRecord;
  const char* name = ElfSymbolName(record, symbol);
  for (const ElfRecord* other = hashhead; other != nullptr; other = other->next) {
    if (other == &record) continue;
    if (void* address = dlsym(other, name)) {
      MarkResolved(symbol, kestrel::ToConsole(address), kMarkOtherFile);
      return true;
    }
  }
  if (record.callback) {
    bool found = false;
    // The flag decides, not the address: while found stays false the search goes on to the pool,
    // whatever the callback returned.
    void* address = record.callback(name, found);
    if (found) {
      MarkResolved(symbol, kestrel::ToConsole(address), kMarkCallback);
      return true;
    }
  }
  bool found = false;
  const uint32_t value = gSymbolPool.Search(name, &found);
  if (found) {
    MarkResolved(symbol, value, kMarkSymbolPool);
    return true;
  }
  // Reached when nothing else supplied the name, so a full RUNTIME_ALLOC:: name published in the
  // pool takes precedence over building the object.
  if (std::strncmp(name, kRuntimePrefix, kRuntimePrefixLength) != 0) return false;
  bool built = false;
  void* object = BuildRuntimeObject(name, ElfSymbolType(record, symbol), built);
  if (!built) return false;
  MarkResolved(symbol, kestrel::ToConsole(object), kMarkRuntimeObject);
  return true;
}

// Stores the outside address as an offset from section 1, so the usual base plus value yields it
// again, relying on 32-bit wraparound. With section 1 at 0x80100000, address 0x80000040 is stored
// as 0xFFF00040, and adding the base gives 0x80000040. The record's defined flag is not touched,
// which keeps dlsym from offering the symbol as this file's.
void DynamicLoader::MarkResolved(ElfSymbol& symbol, uint32_t address, uint8_t mark) {
  symbol.other = mark;
  symbol.sectionIndex = 1;
  symbol.value = address - kestrel::ToConsole(mpElfRecord->sections[1].data);
}

// The symbol's type picks the constructor, which gets the name without its prefix and then the
// full name. No constructor for the type means built is false and the name stays unresolved.
void* DynamicLoader::BuildRuntimeObject(const char* name, const char* type, bool& built) {
  const RuntimeAllocConstructor constructor = gRuntimeAllocConsPool.FindConstructor(type);
  built = constructor != nullptr;
  if (!built) return nullptr;
  int size = 0;
  bool destroy = false;
  void* object = constructor(name + kRuntimePrefixLength, this, size, destroy, name);
  // The constructor sets destroy when the object needs destroying with the loader; otherwise it is
  // not recorded.
  if (!destroy || object == nullptr) return object;
  auto* node = static_cast<RuntimeObject*>(ZQGLInternal::ZQGLMalloc(sizeof(RuntimeObject), nullptr));
  if (node == nullptr) {
    PrintMessage(0, "DynamicLoader: %s: no memory to record run-time object %s; it stays until exit\n",
                 mpFileName, name);
    return object;
  }
  *node = {gRuntimeAllocConsPool.FindDestructor(type), object, size, mpRuntimeObjects};
  // Pushed at the front, so RunDestructors takes the newest object first.
  mpRuntimeObjects = node;
  return object;
}

// ---- typed objects ----

// Only objects defined in the file as its own are built: an unresolved typed name has
// no place, and one marked as found elsewhere is not this file's to build.
bool DynamicLoader::Constructible(uint32_t index, Symbol& symbol) const {
  // Fills symbol as a by-product, which RunConstructors and BuildsTypedObjectAt then use without a
  // second lookup.
  if (mpElfRecord == nullptr || index >= mpElfRecord->symbolCount || !mpElfRecord->defined[index]) return false;
  symbol = GetSymbol(static_cast<int>(index));
  return symbol.own && gConsPool.FindConstructor(symbol.type) != nullptr;
}

bool DynamicLoader::BuildsTypedObjectAt(const char* type, uint32_t address) const {
  Symbol symbol;
  for (uint32_t i = 0; mpElfRecord != nullptr && i < mpElfRecord->symbolCount; ++i) {
    if (Constructible(i, symbol) && std::strcmp(symbol.type, type) == 0 && kestrel::ToConsole(symbol.address) == address)
      return true;
  }
  return false;
}

// Counts first so that the list can be allocated in one block, then builds in symbol order with
// the same test. Each constructor works in place, at the object's address in the file's data.
void DynamicLoader::RunConstructors() {
  const ElfRecord& record = *mpElfRecord;
  auto constructible = [&](uint32_t i, Symbol& symbol) { return Constructible(i, symbol); };
  int count = 0;
  Symbol symbol;
  for (uint32_t i = 0; i < record.symbolCount; ++i) count += constructible(i, symbol) ? 1 : 0;
  if (count > 0) {
    mpTypedObjects = static_cast<TypedObject*>(
        ZQGLInternal::ZQGLMalloc(count * sizeof(TypedObject), "ZQGL::dynamic destructor list"));
    if (mpTypedObjects == nullptr) {
      PrintMessage(0, "DynamicLoader: %s: no memory for its %d typed objects; none built\n", mpFileName, count);
      // Zero keeps the loop below from building objects that could not be recorded for
      // destruction.
      count = 0;
    }
  }
  int built = 0;
  // The bound on built keeps writes inside the list even if a constructor registers further types
  // and more symbols now pass the test.
  for (uint32_t i = 0; i < record.symbolCount && built < count; ++i) {
    if (!constructible(i, symbol)) continue;
    gConsPool.FindConstructor(symbol.type)(symbol.address, this, symbol.name);
    mpTypedObjects[built++] = {gConsPool.FindDestructor(symbol.type), symbol.address};
  }
  mTypedObjectCount = built;
}

// Typed objects go in reverse order of building, and before the run-time objects, because their
// relocated fields may point at those. A type without a destructor has a null entry, which is
// skipped.
void DynamicLoader::RunDestructors() {
  for (int i = mTypedObjectCount - 1; i >= 0; --i) {
    if (mpTypedObjects[i].destructor) mpTypedObjects[i].destructor(mpTypedObjects[i].object);
  }
  if (mpTypedObjects) ZQGLInternal::ZQGLFree(mpTypedObjects, mTypedObjectCount * sizeof(TypedObject));
  mpTypedObjects = nullptr;
  mTypedObjectCount = 0;
  while (RuntimeObject* node = mpRuntimeObjects) {
    mpRuntimeObjects = node->next;
    if (node->destructor) node->destructor(node->object, node->size);
    ZQGLInternal::ZQGLFree(node, sizeof(RuntimeObject));
  }
}

// ---- lookups ----

bool DynamicLoader::GetAddr(const char* type, const char* name, void*& address) const {
  address = nullptr;
  const ElfRecord* record = mpElfRecord;
  if (record == nullptr || name == nullptr) return false;
  if (type == nullptr) type = "";
  // Each of the 256 buckets heads a chain of symbol indices ended by a negative one. Names that
  // share a bucket share a chain, so name and type are both compared.
  for (int32_t i = record->buckets[ElfHash(name) % 256]; i >= 0; i = record->chain[i]) {
    const ElfSymbol& symbol = record->symbols[i];
    if (std::strcmp(ElfSymbolName(*record, symbol), name) != 0 ||
        std::strcmp(ElfSymbolType(*record, symbol), type) != 0)
      continue;
    // A defined symbol's value comes from the file: only an address inside its
    // section is handed out.
    if (ElfSectionIndexValid(*record, symbol.sectionIndex) &&
        symbol.value < record->sections[symbol.sectionIndex].size) {
      address = HostAddress(ElfSymbolAddress(*record, symbol));
      return true;
    }
  }
  // The callback is the last resort and is given the name alone, so the type asked for is not
  // checked against its answer.
  if (record->callback == nullptr) return false;
  bool found = false;
  address = record->callback(name, found);
  return found;
}

DynamicLoader::Symbol DynamicLoader::GetSymbol(int index) const {
  const ElfRecord* record = mpElfRecord;
  // An index out of range yields the default Symbol, with null name, type and address.
  if (record == nullptr || index < 0 || static_cast<uint32_t>(index) >= record->symbolCount) return {};
  const ElfSymbol& symbol = record->symbols[index];
  Symbol out;
  out.name = ElfSymbolName(*record, symbol);
  out.type = ElfSymbolType(*record, symbol);
  out.own = IsOwnMark(symbol.other);
  out.address = HostAddress(ElfSymbolAddress(*record, symbol));
  return out;
}

int DynamicLoader::GetSymbolCount() const {
  return mpElfRecord ? static_cast<int>(mpElfRecord->symbolCount) : 0;
}

// index is a cursor: start it at 0, and a match at symbol 3 leaves it at 4 for the next call. It
// is unchanged when nothing more matches. A null type asks for symbols without one.
bool DynamicLoader::GetNextSymbol(const char* type, int& index, Symbol& symbol) const {
  const int count = GetSymbolCount();
  for (int i = index < 0 ? 0 : index; i < count; ++i) {
    if (std::strcmp(ElfSymbolType(*mpElfRecord, mpElfRecord->symbols[i]), type ? type : "") != 0) continue;
    symbol = GetSymbol(i);
    index = i + 1;
    return true;
  }
  return false;
}

bool DynamicLoader::GetNextAddr(const char* type, int& index, void*& address) const {
  Symbol symbol;
  if (!GetNextSymbol(type, index, symbol)) return false;
  address = symbol.address;
  return true;
}

bool DynamicLoader::ContainsObject(const void* object, uint32_t bytes) const {
  const ElfRecord* record = mpElfRecord;
  if (record == nullptr || object == nullptr) return false;
  const auto* p = static_cast<const uint8_t*>(object);
  for (uint32_t i = 0; i < record->sectionCount; ++i) {
    const ElfSectionView& view = record->sections[i];
    // Only program data counts, so an address in the symbol or relocation tables is not accepted.
    if (view.type != SHT_PROGBITS || view.data == nullptr) continue;
    if (p >= view.data && static_cast<uint64_t>(p - view.data) + bytes <= view.size) return true;
  }
  return false;
}

bool DynamicLoader::ContainsAddress(uint32_t address, uint64_t bytes) const {
  const uint32_t left = BytesLeftAt(address);
  // The test for zero matters when bytes is 0: an address outside the file would otherwise pass as
  // holding an empty range.
  return left != 0 && bytes <= left;
}

namespace {

uint32_t RecordBytesLeftAt(const ElfRecord* record, uint32_t address) {
  if (record == nullptr || address == 0) return 0;
  for (uint32_t i = 0; i < record->sectionCount; ++i) {
    const ElfSectionView& view = record->sections[i];
    if (view.type != SHT_PROGBITS || view.data == nullptr) continue;
    // Example: a section at 0x80100000 of 0x100 bytes has 0x10 left at 0x801000F0, and none at
    // 0x80100100, its end.
    const uintptr_t start = reinterpret_cast<uintptr_t>(view.data);
    if (address >= start && address - start < view.size) return static_cast<uint32_t>(view.size - (address - start));
  }
  return 0;
}

}  // namespace

uint32_t DynamicLoader::BytesLeftAt(uint32_t address) const { return RecordBytesLeftAt(mpElfRecord, address); }

bool DynamicLoader::LoadedFileHolds(uint32_t address, uint64_t bytes) {
  for (const ElfRecord* record = hashhead; record != nullptr; record = record->next) {
    const uint32_t left = RecordBytesLeftAt(record, address);
    if (left != 0 && bytes <= left) return true;
  }
  return false;
}

bool DynamicLoader::ContainsShape(const void* shape) const {
  const ElfRecord* record = mpElfRecord;
  if (record == nullptr || shape == nullptr) return false;
  const auto* p = static_cast<const uint8_t*>(shape);
  for (uint32_t i = 0; i < record->sectionCount; ++i) {
    const ElfSectionView& view = record->sections[i];
    if (view.type != SHT_PROGBITS || view.data == nullptr) continue;
    // Looks for the section holding the shape's first byte. At least 16 bytes must remain there,
    // because the flags word is read at offset 12.
    if (p < view.data || static_cast<uint64_t>(p - view.data) >= view.size) continue;
    // Texture objects read the pixels in the image block itself.
    if (view.size - (p - view.data) < 16 || (kestrel::LoadBE32(p + 12) & SHAPE_FLAG_PIXELSELSEWHERE)) return false;
    // The check gets the whole section and the shape's offset in it, so the section's end bounds
    // the shape.
    return SHAPE_checkshape(view.data, view.size, static_cast<uint32_t>(p - view.data), mpFileName);
  }
  return false;
}

// Ignores the type, unlike GetAddr, and wants a symbol the file itself defines: one it merely
// linked from elsewhere is not passed on.
void* DynamicLoader::dlsym(const ElfRecord* handle, const char* name) {
  if (handle == nullptr || name == nullptr) return nullptr;
  for (int32_t i = handle->buckets[ElfHash(name) % 256]; i >= 0; i = handle->chain[i]) {
    const ElfSymbol& symbol = handle->symbols[i];
    if (handle->defined[i] && ElfSectionIndexValid(*handle, symbol.sectionIndex) &&
        std::strcmp(ElfSymbolName(*handle, symbol), name) == 0)
      return HostAddress(ElfSymbolAddress(*handle, symbol));
  }
  return nullptr;
}

// ---- published names ----

namespace {

// The extent of each published variable. The pool holds the names models link to;
// an extent counts only while the pool still names its address.
struct PublishedExtent {
  std::string name;
  uint32_t address;
  uint64_t bytes;
};

std::vector<PublishedExtent>& PublishedExtents() {
  // Created on first use and never freed, so it can be used from static initialisers and during
  // exit.
  static auto* extents = new std::vector<PublishedExtent>;
  return *extents;
}

void ForgetExtent(const char* name) {
  std::vector<PublishedExtent>& extents = PublishedExtents();
  std::erase_if(extents, [name](const PublishedExtent& extent) { return extent.name == name; });
}

}  // namespace

// The same name and address keep the pool entry and just replace the extent; a new address removes
// the old entry first. The extent is recorded only once the pool holds the name.
bool DynamicLoader::Publish(const char* name, const void* address, uint64_t bytes) {
  if (name == nullptr) return false;
  const uint32_t value = kestrel::ToConsole(address);
  bool found = false;
  const uint32_t current = gSymbolPool.Search(name, &found);
  if (found && current != value) gSymbolPool.RemoveSymbol(name);
  if (!(found && current == value) && !gSymbolPool.AddSymbol(name, value)) return false;
  ForgetExtent(name);
  PublishedExtents().push_back({name, value, bytes});
  return true;
}

void DynamicLoader::UnRegisterVar(const char* name) {
  gSymbolPool.RemoveSymbol(name);
  if (name != nullptr) ForgetExtent(name);
}

// Subtracts rather than adds, so no sum can wrap. For 16 bytes at 0x1000, a query at 0x1008 fits
// with 8 bytes and fails with 9.
bool DynamicLoader::PublishedVarHolds(uint32_t address, uint64_t bytes) {
  for (const PublishedExtent& extent : PublishedExtents()) {
    if (address < extent.address || address - extent.address > extent.bytes ||
        bytes > extent.bytes - (address - extent.address))
      continue;
    bool found = false;
    // The pool is asked again because a name can be removed or changed there directly, leaving its
    // extent behind. Search runs before found is read, as && fixes the order.
    if (gSymbolPool.Search(extent.name.c_str(), &found) == extent.address && found) return true;
  }
  return false;
}

void* DynamicLoader::GetRegisteredVar(const char* name, bool& found) {
  found = false;
  const uint32_t value = gSymbolPool.Search(name, &found);
  return found ? HostAddress(value) : nullptr;
}

namespace {

// "shape_" + the long name when it has at most four characters, else + the directory
// name without trailing blanks.
void ShapeSymbolName(void* file, int index, const void* shape, char (&out)[16]) {
  // strnlen stops at five characters, enough to tell a longer name. A directory name "ab" padded
  // with two blanks gives "shape_ab"; the longest result takes 11 of the 16 bytes.
  std::memcpy(out, "shape_", 6);
  const char* longName = SHAPE_longname(shape);
  char name[5] = {};
  if (longName != nullptr && longName[0] != 0 && strnlen(longName, 5) <= 4) {
    std::strncpy(name, longName, 4);
  } else {
    SHAPE_name(file, index, name);
    for (int k = 3; k >= 0 && (name[k] == ' ' || name[k] == 0); --k) name[k] = 0;
  }
  std::memcpy(out + 6, name, sizeof name);
}

}  // namespace

void DynamicLoader::RegisterShape(void* shapeFile, int index) {
  void* shape = shapeFile != nullptr ? SHAPE_fileshape(shapeFile, index) : nullptr;
  if (shape == nullptr) return;
  char name[16];
  ShapeSymbolName(shapeFile, index, shape, name);
  bool found = false;
  gSymbolPool.Search(name, &found);
  // The first image published under a name keeps it; a later one of the same name is left out.
  if (!found) gSymbolPool.AddSymbol(name, kestrel::ToConsole(shape));
}

void DynamicLoader::RegisterShapes(void* shapeFile) {
  if (shapeFile == nullptr) return;
  for (int i = 0; SHAPE_fileshape(shapeFile, i) != nullptr; ++i) RegisterShape(shapeFile, i);
}

void DynamicLoader::UnRegisterShapes(void* shapeFile) {
  if (shapeFile == nullptr) return;
  for (int i = 0; void* shape = SHAPE_fileshape(shapeFile, i); ++i) {
    char name[16];
    ShapeSymbolName(shapeFile, i, shape, name);
    bool found = false;
    // Since a taken name is left alone on registering, it may belong to another file's image; it
    // is withdrawn only while it still gives this shape's address.
    if (gSymbolPool.Search(name, &found) == kestrel::ToConsole(shape) && found) gSymbolPool.RemoveSymbol(name);
  }
}

}  // namespace ZQGL
