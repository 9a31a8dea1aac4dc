// Loading a model file's index: the checks that every offset, size and index of the
// file stays inside it, then the in-place conversion to big-endian and the symbol hash.
// Checks run on the file as stored (little-endian headers) before anything is
// written, so a refused file is left as the caller gave it.

#include "gfxlib/ElfRecord.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gfxlib/PrintMessage.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/arena/ConsoleAddress.h"

namespace ZQGL {

ElfRecord* hashhead = nullptr;

// Each step shifts the hash left by four bits, adds the next byte, then folds the top four bits
// back in and clears them, so the result stays below 2^28. For "ab", 97 becomes 97 * 16 + 98 =
// 1650. Bytes of 0x80 and above are sign-extended and so subtract, which changes the hash of names
// that hold them.
uint32_t ElfHash(const char* name) {
  uint32_t h = 0;
  for (const char* p = name; *p; ++p) {
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    const uint32_t g = h & 0xF0000000u;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

// Index 0 is the ELF mark for an undefined symbol, so it is never valid, and reserved high indices
// fail the upper bound.
bool ElfSectionIndexValid(const ElfRecord& record, uint32_t index) {
  return index != 0 && index < record.sectionCount;
}

uint32_t ElfSymbolAddress(const ElfRecord& record, const ElfSymbol& symbol) {
  // The mark is tested first because an absolute symbol's value is already an address, whatever
  // its section index says.
  if (symbol.other == kMarkAbsolute) return symbol.value;
  const uint32_t index = symbol.sectionIndex;
  if (!ElfSectionIndexValid(record, index)) return 0;
  return kestrel::ToConsole(record.sections[index].data) + symbol.value;  // wraps, as resolved values expect
}

const char* ElfSymbolName(const ElfRecord& record, const ElfSymbol& symbol) {
  return record.symbolNames + symbol.name;
}

// Looks just past the name's terminating zero for the marker. With a name at offset 10 reading
// "abc", end is 13, the marker would be at 14 and the type text at 15. The size test comes first,
// so the last name in the table does not cause a read beyond it.
const char* ElfSymbolType(const ElfRecord& record, const ElfSymbol& symbol) {
  const char* name = ElfSymbolName(record, symbol);
  const uint32_t end = symbol.name + static_cast<uint32_t>(std::strlen(name));
  if (end + 1 < record.symbolNamesSize && record.symbolNames[end + 1] == kTypeMarker)
    return record.symbolNames + end + 2;
  return record.symbolNames + end;
}

namespace {

using kestrel::LoadLE16;
using kestrel::LoadLE32;

// The file as checked: where each section's data lies and which sections play which
// part. Host memory, dropped once the record is built.
struct FilePlan {
  uint32_t sectionTableOffset = 0;
  uint32_t sectionCount = 0;
  uint32_t nameTableIndex = 0;
  uint8_t* sectionTable = nullptr;
  // Indexed by section number, in step with fileOffsets. Sizes here are zero for sections that
  // have no bytes in the file, even when their header gives a size.
  std::vector<ElfSectionView> sections;
  std::vector<uint32_t> fileOffsets;
  // Section indices, with -1 meaning that no such section was found.
  int symbolTable = -1;
  int symbolNameTable = -1;
  uint32_t symbolCount = 0;
};

bool Refuse(const char* fileName, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Returns false so that a check can report and fail in one return statement. Text beyond 255
// characters is cut off.
bool Refuse(const char* fileName, const char* format, ...) {
  char what[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  PrintMessage(0, "DynamicLoader: %s refused: %s\n", fileName, what);
  return false;
}

// The memory of `length` bytes at `offset` of the file, or null when they do not lie
// wholly inside one of its buffers.
uint8_t* MapRange(const ModelFileBuffers& file, uint64_t offset, uint64_t length) {
  // A range that starts in the first buffer must also end there, since the caller needs contiguous
  // memory. With 100 bytes in the first buffer and 50 in the second, offset 120 with length 20
  // maps to second + 20, while offset 90 with length 20 gives null. The 64-bit sums cannot wrap
  // for the 32-bit offsets and sizes that files carry.
  if (offset < file.firstSize) return offset + length <= file.firstSize ? file.first + offset : nullptr;
  if (file.second != nullptr) {
    const uint64_t inSecond = offset - file.firstSize;
    return inSecond + length <= file.secondSize ? file.second + inSecond : nullptr;
  }
  // Without a second buffer, an empty range exactly at the end of the file is still valid.
  return offset == file.firstSize && length == 0 ? file.first + offset : nullptr;
}

// Tests only the first and last byte of the range; an empty range passes without looking at the
// pointer.
bool InConsoleMemory(const uint8_t* start, uint32_t bytes) {
  return bytes == 0 || (kestrel::IsConsoleAddressable(start) && kestrel::IsConsoleAddressable(start + bytes - 1));
}

// Must run before the other checks, because they read the header from file.first without testing
// it again.
bool CheckBuffers(const ModelFileBuffers& file, const char* fileName) {
  if (file.first == nullptr || file.firstSize < kElfHeaderBytes)
    return Refuse(fileName, "%u bytes is shorter than the 52-byte header", file.firstSize);
  if (!InConsoleMemory(file.first, file.firstSize) || !InConsoleMemory(file.second, file.secondSize))
    return Refuse(fileName, "the file is not in console memory");
  // Two ranges overlap when each starts before the other ends. Shared bytes would let a write
  // through one buffer change data already checked through the other.
  if (file.second != nullptr && file.second < file.first + file.firstSize &&
      file.first < file.second + file.secondSize)
    return Refuse(fileName, "its two buffers overlap");
  return true;
}

// Reads the table's offset, entry count and name-table index from the ELF header, then records one
// view per section. Later checks index plan.sections freely up to sectionCount, so the vector must
// end up with exactly that many entries.
bool CheckSectionTable(const ModelFileBuffers& file, const char* fileName, FilePlan& plan) {
  plan.sectionTableOffset = LoadLE32(file.first + 32);
  plan.sectionCount = LoadLE16(file.first + 48);
  plan.nameTableIndex = LoadLE16(file.first + 50);
  plan.sectionTable = MapRange(file, plan.sectionTableOffset, uint64_t{plan.sectionCount} * kElfSectionHeaderBytes);
  if (plan.sectionTable == nullptr)
    return Refuse(fileName, "the table of %u sections at offset %u lies outside the file", plan.sectionCount,
                  plan.sectionTableOffset);
  for (uint32_t i = 0; i < plan.sectionCount; ++i) {
    const uint8_t* h = plan.sectionTable + i * kElfSectionHeaderBytes;
    const uint32_t type = LoadLE32(h + 4), offset = LoadLE32(h + 16), size = LoadLE32(h + 20);
    // SHT_NOBITS sections occupy no file bytes, so their size is not held against the file's
    // length.
    const bool hasData = type != SHT_NOBITS && size > 0;
    // An empty section may have an offset outside the file: it then gets a null pointer, which is
    // accepted because its recorded size is zero.
    uint8_t* data = MapRange(file, offset, hasData ? size : 0);
    if (hasData && data == nullptr)
      return Refuse(fileName, "section %u (%u bytes at offset %u) lies outside the file", i, size, offset);
    plan.sections.push_back({data, hasData ? size : 0, type, 0});
    plan.fileOffsets.push_back(offset);
  }
  return true;
}

// The name of a section whose name the loader compares, or null when it lies
// outside the section-name table.
const char* SectionName(const FilePlan& plan, uint32_t index) {
  if (plan.nameTableIndex >= plan.sectionCount) return nullptr;
  const ElfSectionView& names = plan.sections[plan.nameTableIndex];
  const uint32_t at = LoadLE32(plan.sectionTable + index * kElfSectionHeaderBytes);
  if (names.data == nullptr || at >= names.size) return nullptr;
  // The name must end inside the table, otherwise the strcmp calls on it could run past the
  // section.
  const void* end = std::memchr(names.data + at, 0, names.size - at);
  return end ? reinterpret_cast<const char*>(names.data + at) : nullptr;
}

// Both the type and the name must match. If several sections qualify, the last one wins. Names of
// other section types are not looked at, so a bad name there does not refuse the file.
bool FindSymbolTables(const char* fileName, FilePlan& plan) {
  for (uint32_t i = 0; i < plan.sectionCount; ++i) {
    const uint32_t type = plan.sections[i].type;
    if (type != SHT_SYMTAB && type != SHT_STRTAB) continue;
    const char* name = SectionName(plan, i);
    if (name == nullptr)
      return Refuse(fileName, "the name of section %u lies outside the section-name table", i);
    if (type == SHT_SYMTAB && std::strcmp(name, ".symtab") == 0) plan.symbolTable = static_cast<int>(i);
    if (type == SHT_STRTAB && std::strcmp(name, ".strtab") == 0) plan.symbolNameTable = static_cast<int>(i);
  }
  // The division rounds down: a 40-byte table holds two 16-byte symbols and its last 8 bytes are
  // ignored.
  if (plan.symbolTable >= 0) plan.symbolCount = plan.sections[plan.symbolTable].size / kElfSymbolBytes;
  return true;
}

bool CheckSymbols(const char* fileName, const FilePlan& plan) {
  if (plan.symbolCount == 0) return true;
  if (plan.sectionCount < 2) return Refuse(fileName, "symbols but fewer than two sections");
  if (plan.symbolNameTable < 0) return Refuse(fileName, "symbols but no \".strtab\" section");
  const ElfSectionView& names = plan.sections[plan.symbolNameTable];
  // With a zero as the last byte, strlen from an offset inside the table stops inside it.
  // ElfSymbolName and RewriteSymbolNames depend on this.
  if (names.size == 0 || names.data[names.size - 1] != 0)
    return Refuse(fileName, "the symbol-name table does not end with a zero byte");
  const uint8_t* symbols = plan.sections[plan.symbolTable].data;
  for (uint32_t i = 0; i < plan.symbolCount; ++i) {
    const uint8_t* s = symbols + i * kElfSymbolBytes;
    const uint32_t name = LoadLE32(s), value = LoadLE32(s + 4), size = LoadLE32(s + 8);
    const uint32_t section = LoadLE16(s + 14);
    if (name >= names.size) return Refuse(fileName, "symbol %u names offset %u past the name table", i, name);
    // Undefined symbols and reserved section indices have no section data to be checked against;
    // ElfSymbolAddress gives 0 for them unless they are marked absolute.
    if (section == 0 || section >= plan.sectionCount) continue;
    // The sum is taken in 64 bits, so a large value plus size cannot wrap round to a small number
    // and pass.
    if (uint64_t{value} + size > plan.sections[section].size)
      return Refuse(fileName, "symbol %u (%u bytes at %u) lies outside section %u", i, size, value, section);
  }
  return true;
}

// Needs symbolCount from FindSymbolTables. Besides checking, it fills in relocationTarget, which
// reaches the finished record when the views are copied.
bool CheckRelocations(const char* fileName, FilePlan& plan) {
  std::vector<std::pair<uint32_t, uint32_t>> patched;  // (target section, offset)
  for (uint32_t i = 0; i < plan.sectionCount; ++i) {
    ElfSectionView& view = plan.sections[i];
    if (view.type != SHT_REL) continue;
    const uint8_t* h = plan.sectionTable + i * kElfSectionHeaderBytes;
    const uint32_t link = LoadLE32(h + 24), target = LoadLE32(h + 28);
    if (link >= plan.sectionCount || target >= plan.sectionCount || plan.sections[target].type != SHT_PROGBITS)
      return Refuse(fileName, "relocation section %u links section %u and patches section %u", i, link, target);
    view.relocationTarget = target;
    const uint32_t count = view.size / kElfRelocationBytes;
    for (uint32_t e = 0; e < count; ++e) {
      // The symbol index is the upper 24 bits of the info word: 0x00000502 names symbol 5 with
      // type 2.
      const uint32_t offset = LoadLE32(view.data + e * 8), symbol = LoadLE32(view.data + e * 8 + 4) >> 8;
      if (symbol >= plan.symbolCount)
        return Refuse(fileName, "relocation %u of section %u names symbol %u of %u", e, i, symbol, plan.symbolCount);
      if (uint64_t{offset} + 4 > plan.sections[target].size)
        return Refuse(fileName, "relocation %u of section %u patches offset %u outside section %u", e, i, offset,
                      target);
      patched.emplace_back(target, offset);
    }
  }
  // Each relocated word is swapped once per entry that names it: words must not share bytes.
  std::sort(patched.begin(), patched.end());
  // After sorting by section and offset, comparing neighbours is enough. Offsets 8 and 10 in one
  // section are refused because 10 is less than 8 + 4, and so is the same offset twice. Adding 4
  // cannot wrap, since each offset was shown to leave four bytes inside its section.
  for (size_t k = 1; k < patched.size(); ++k) {
    if (patched[k].first == patched[k - 1].first && patched[k].second < patched[k - 1].second + 4)
      return Refuse(fileName, "two relocations patch overlapping words at offset %u of section %u",
                    patched[k].second, patched[k].first);
  }
  return true;
}

// The header, the section table and every section the loader writes or reads must
// not share bytes: converting one would change another after it was checked.
bool CheckOverlaps(const char* fileName, const FilePlan& plan) {
  // Regions are start and end offsets in the file, the end being exclusive. A section starting at
  // 52 may follow the 52-byte header directly, while one starting at 48 is refused.
  std::vector<std::pair<uint64_t, uint64_t>> regions{{0, kElfHeaderBytes}};
  if (plan.sectionCount > 0)
    regions.emplace_back(plan.sectionTableOffset,
                         plan.sectionTableOffset + uint64_t{plan.sectionCount} * kElfSectionHeaderBytes);
  for (uint32_t i = 0; i < plan.sectionCount; ++i) {
    const ElfSectionView& v = plan.sections[i];
    const bool used = v.type == SHT_PROGBITS || v.type == SHT_SYMTAB || v.type == SHT_STRTAB || v.type == SHT_REL;
    // Empty sections are left out: they own no bytes, and their offsets may lie anywhere.
    if (used && v.size > 0) regions.emplace_back(plan.fileOffsets[i], uint64_t{plan.fileOffsets[i]} + v.size);
  }
  std::sort(regions.begin(), regions.end());
  for (size_t k = 1; k < regions.size(); ++k) {
    if (regions[k].first < regions[k - 1].second)
      return Refuse(fileName, "sections or headers overlap at offset %llu",
                    static_cast<unsigned long long>(regions[k].first));
  }
  return true;
}

// The order matters, as each check uses what earlier ones established, and the first refusal stops
// the chain. These steps write to the plan only, not to the file.
bool CheckFile(const ModelFileBuffers& file, const char* fileName, FilePlan& plan) {
  return CheckBuffers(file, fileName) && CheckSectionTable(file, fileName, plan) &&
         FindSymbolTables(fileName, plan) && CheckSymbols(fileName, plan) && CheckRelocations(fileName, plan) &&
         CheckOverlaps(fileName, plan);
}

// ---- conversion ----

void Swap16(uint8_t* p) { kestrel::StoreBE16(p, LoadLE16(p)); }
void Swap32(uint8_t* p) { kestrel::StoreBE32(p, LoadLE32(p)); }

// The first 16 bytes of the header are single-byte identification fields and keep their order. The
// 16-bit and 32-bit fields listed here cover the remaining 36 bytes.
void SwapFileHeader(uint8_t* header) {
  for (uint32_t at : {16u, 18u, 40u, 42u, 44u, 46u, 48u, 50u}) Swap16(header + at);
  for (uint32_t at : {20u, 24u, 28u, 32u, 36u}) Swap32(header + at);
}

// Turns a section index into the console address of its data, or 0 when the index is out of range.
uint32_t DataAddress(const FilePlan& plan, uint32_t index) {
  return index < plan.sectionCount ? kestrel::ToConsole(plan.sections[index].data) : 0;
}

// Only prints. It returns nothing, so ConvertSections carries on with the next section whatever
// the type. The header must already be big-endian when it is read here.
void ReportSectionType(const ElfSectionHeader& header, uint32_t index) {
  const uint32_t type = header.type;
  switch (type) {
    case SHT_NULL: case SHT_PROGBITS: case SHT_SYMTAB: case SHT_STRTAB: case SHT_REL:
    case SHT_MIPS_DEBUG: case SHT_MIPS_REGINFO: case SHT_TOOL_FIRST: case SHT_TOOL_SECOND:
      return;
    case SHT_RELA:
      if (header.size != 0) PrintMessage(0, "dlopen: non empty SHT_RELA section seen. Not supported.\n");
      return;
    case SHT_HASH: case SHT_DYNAMIC:
      PrintMessage(0, "dlopen: SHT_HASH section seen. Not supported.\n");
      return;
    case SHT_NOBITS:
      if (header.size != 0) PrintMessage(0, "dlopen: SHT_NOBITS section with data seen. Not supported.\n");
      return;
    case SHT_SHLIB:
      PrintMessage(0, "dlopen: SHT_SHLIB section seen. Not supported.\n");
      return;
    case SHT_DYNSYM:
      PrintMessage(0, "dlopen: SHT_DYNSYM section seen. Not supported.\n");
      return;
    default:
      PrintMessage(0, "Unknown section type %d (section %d). Aborting dynamic loading.\n", static_cast<int>(type),
                   static_cast<int>(index));
  }
}

// All ten words of a header are swapped before any is used, because the fields are declared
// big-endian. The link and info fields then hold section indices, which are replaced by addresses.
// Types come from the plan, which the conversion does not alter.
void ConvertSections(const FilePlan& plan) {
  for (uint32_t i = 0; i < plan.sectionCount; ++i) {
    uint8_t* raw = plan.sectionTable + i * kElfSectionHeaderBytes;
    for (uint32_t w = 0; w < 10; ++w) Swap32(raw + 4 * w);
    auto& header = *reinterpret_cast<ElfSectionHeader*>(raw);
    header.offset = DataAddress(plan, i);
    ReportSectionType(header, i);
    // Link can be converted once only, as afterwards it is an address and no longer an index. The
    // symbol table has type SHT_SYMTAB, so the SHT_REL branch below does not convert it again.
    if (static_cast<int>(i) == plan.symbolTable) header.link = DataAddress(plan, header.link);
    if (plan.sections[i].type == SHT_REL) {
      header.link = DataAddress(plan, header.link);
      header.info = DataAddress(plan, header.info);
    }
  }
}

// "__Type:::name" becomes "name\0" 0x7F "Type\0" in place; the string's last byte (its
// zero) stays where it was, so the next string still starts where it did.
void RewriteTypedName(char* text, size_t length) {
  if (length < 2 || text[0] != '_' || text[1] != '_') return;
  const char* found = std::strstr(text + 2, ":::");
  if (found == nullptr) return;
  // Type and name are copied out first because the new text is written over the old. The result
  // always fits: "__Type:::name" takes 14 bytes with its zero, the rewritten form 11. The bytes
  // left over keep their old contents.
  const std::string type(text + 2, static_cast<size_t>(found - (text + 2)));
  const std::string name(found + 3);
  char* out = text;
  std::memcpy(out, name.c_str(), name.size() + 1);
  out += name.size() + 1;
  *out++ = kTypeMarker;
  std::memcpy(out, type.c_str(), type.size() + 1);
}

void RewriteSymbolNames(char* names, uint32_t size) {
  for (uint32_t at = 0; at < size;) {
    // The length is measured before the rewrite, which puts an earlier zero into the string.
    // Stepping by the rewritten length would land in the middle of the old text.
    const size_t length = std::strlen(names + at);  // the table ends with a zero byte
    RewriteTypedName(names + at, length);
    at += static_cast<uint32_t>(length) + 1;
  }
}

// Swaps each symbol, then pushes it on the front of its hash bucket's chain. If symbols 3 and 7
// share a bucket, the bucket holds 7, chain[7] is 3 and chain[3] is -1, so the later symbol is
// found first. Names must already be rewritten, so that the hash covers the bare name without its
// type prefix.
void IndexSymbols(ElfRecord& record) {
  std::fill(std::begin(record.buckets), std::end(record.buckets), -1);
  for (uint32_t i = 0; i < record.symbolCount; ++i) {
    uint8_t* raw = reinterpret_cast<uint8_t*>(record.symbols + i);
    Swap32(raw);
    Swap32(raw + 4);
    Swap32(raw + 8);
    // Bytes 12 and 13, info and other, are single bytes and need no swap.
    Swap16(raw + 14);
    ElfSymbol& symbol = record.symbols[i];
    // The mark byte is the loader's own: a file cannot claim an absolute address.
    symbol.other = kMarkNone;
    const uint32_t bucket = ElfHash(ElfSymbolName(record, symbol)) % 256;
    record.chain[i] = record.buckets[bucket];
    record.buckets[bucket] = static_cast<int32_t>(i);
    record.defined[i] = ElfSectionIndexValid(record, symbol.sectionIndex) ? 1 : 0;
  }
}

// A count of zero yields null without counting as a failure. Once one allocation has failed, later
// calls do nothing, so the caller can test the shared flag once at the end.
template <typename T>
T* Allocate(size_t count, const char* label, bool& failed) {
  if (count == 0 || failed) return nullptr;
  void* block = ZQGLInternal::ZQGLMalloc(static_cast<unsigned long>(count * sizeof(T)), label);
  if (block == nullptr) failed = true;
  return static_cast<T*>(block);
}

ElfRecord* AllocateRecord(const FilePlan& plan) {
  bool failed = false;
  auto* record = Allocate<ElfRecord>(1, "ZQGL::ElfRecord", failed);
  if (record == nullptr) return nullptr;
  // Zeroing makes the array pointers null, which lets FreeElfRecord clean up a record that is only
  // partly built. The counts are set before the arrays are allocated because FreeElfRecord
  // computes block sizes from them.
  std::memset(static_cast<void*>(record), 0, sizeof *record);
  record->sectionCount = plan.sectionCount;
  record->symbolCount = plan.symbolCount;
  record->sections = Allocate<ElfSectionView>(plan.sectionCount, "ZQGL::dynamic sections", failed);
  record->chain = Allocate<int32_t>(plan.symbolCount, "ZQGL::dynamic symbols", failed);
  record->defined = Allocate<uint8_t>(plan.symbolCount, "ZQGL::dynamic symbols 2", failed);
  if (failed) {
    FreeElfRecord(record);
    return nullptr;
  }
  return record;
}

}  // namespace

ElfRecord* LoadElfRecord(const ModelFileBuffers& file, const char* fileName, DynamicLoader* owner,
                         AddressCallback callback) {
  FilePlan plan;
  if (!CheckFile(file, fileName, plan)) return nullptr;
  // All allocation happens before the first write to the file, so running out of memory also
  // leaves the file unconverted.
  ElfRecord* record = AllocateRecord(plan);
  if (record == nullptr) {
    PrintMessage(0, "DynamicLoader: %s not loaded: out of graphics memory\n", fileName);
    return nullptr;
  }
  record->owner = owner;
  record->fileHeader = file.first;
  record->sectionHeaders = reinterpret_cast<ElfSectionHeader*>(plan.sectionTable);
  record->sectionCount = plan.sectionCount;
  std::copy(plan.sections.begin(), plan.sections.end(), record->sections);

  SwapFileHeader(file.first);
  ConvertSections(plan);
  // A missing symbol table does not fail the load: the record is returned with a symbol count of
  // zero and empty buckets.
  if (plan.symbolTable < 0) PrintMessage(0, "dlopen: Failed to find a symbol table. Aborting\n");
  if (plan.symbolCount > 0) {
    const ElfSectionView& names = plan.sections[plan.symbolNameTable];
    record->symbolNames = reinterpret_cast<char*>(names.data);
    record->symbolNamesSize = names.size;
    // Must come before IndexSymbols, which hashes the names in their rewritten form.
    RewriteSymbolNames(record->symbolNames, names.size);
    record->symbols = reinterpret_cast<ElfSymbol*>(plan.sections[plan.symbolTable].data);
  }
  record->callback = callback;
  IndexSymbols(*record);
  return record;
}

// Sizes are recomputed from the record's counts, so those must not change after allocation, and
// the record itself goes last. It does not touch hashhead: a linked record has to be unlinked by
// the caller first.
void FreeElfRecord(ElfRecord* record) {
  if (record == nullptr) return;
  if (record->defined) ZQGLInternal::ZQGLFree(record->defined, record->symbolCount);
  if (record->chain) ZQGLInternal::ZQGLFree(record->chain, record->symbolCount * sizeof(int32_t));
  if (record->sections) ZQGLInternal::ZQGLFree(record->sections, record->sectionCount * sizeof(ElfSectionView));
  ZQGLInternal::ZQGLFree(record, sizeof(ElfRecord));
}

}  // namespace ZQGL
