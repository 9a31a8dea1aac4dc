#pragma once
// The index the model loader keeps for each loaded model file, and the records of the
// file it reads in place. Model files are relocatable objects in the ELF layout with
// little-endian headers; the loader turns headers, symbols and relocations into the
// console's big-endian order in place, so the records below are declared big-endian
// and describe the file after that step.
//
// Every loaded file's record is linked into hashhead (newest first). Main thread only.

#include <cstdint>

#include "core/BigEndian.h"

namespace ZQGL {

class DynamicLoader;

// Asked for undefined names before the global symbol pool; sets found when it knows
// the name.
using AddressCallback = void* (*)(const char* name, bool& found);

enum : uint32_t {
  kElfHeaderBytes = 52,
  kElfSectionHeaderBytes = 40,
  kElfSymbolBytes = 16,
  kElfRelocationBytes = 8,
};

// Section types.
enum : uint32_t {
  SHT_NULL = 0, SHT_PROGBITS = 1, SHT_SYMTAB = 2, SHT_STRTAB = 3, SHT_RELA = 4, SHT_HASH = 5,
  SHT_DYNAMIC = 6, SHT_NOTE = 7, SHT_NOBITS = 8, SHT_REL = 9, SHT_SHLIB = 10, SHT_DYNSYM = 11,
  SHT_MIPS_DEBUG = 0x70000005, SHT_MIPS_REGINFO = 0x70000006,
  SHT_TOOL_FIRST = 0x7FFFF420, SHT_TOOL_SECOND = 0x7FFFF421,
};

// Resolution marks kept in a symbol's `other` byte.
enum : uint8_t {
  kMarkNone = 0, kMarkAbsolute = 1, kMarkOtherFile = 2, kMarkCallback = 3, kMarkSymbolPool = 4,
  kMarkRuntimeObject = 5,
};

// A marker byte that separates a symbol's name from its type in the rewritten name
// table: "__Type:::name" becomes "name\0" 0x7F "Type\0".
constexpr char kTypeMarker = 0x7F;

struct ElfSectionHeader {
  kestrel::be_u32 name, type, flags, address;
  kestrel::be_u32 offset;  // after loading: the console address of the section's data
  kestrel::be_u32 size, link, info, alignment, entrySize;
};
static_assert(sizeof(ElfSectionHeader) == kElfSectionHeaderBytes);

struct ElfSymbol {
  kestrel::be_u32 name;  // offset into the symbol-name table
  kestrel::be_u32 value;
  kestrel::be_u32 size;
  uint8_t info;   // low four bits: 0 no type, 1 object, 2 function, 3 section
  uint8_t other;  // resolution mark
  kestrel::be_u16 sectionIndex;
};
static_assert(sizeof(ElfSymbol) == kElfSymbolBytes);

struct ElfRelocation {
  kestrel::be_u32 offset;  // from the start of the target section's data
  kestrel::be_u32 info;    // type in the low 8 bits, symbol index in the upper 24
};
static_assert(sizeof(ElfRelocation) == kElfRelocationBytes);

// What the loader checked of one section when the file was loaded. Later steps take
// data places and sizes from here, never again from the file.
struct ElfSectionView {
  uint8_t* data;          // null when the section has none
  uint32_t size;          // bytes of data
  uint32_t type;
  uint32_t relocationTarget;  // SHT_REL: index of the section it patches
};

struct ElfRecord {
  ElfRecord* next;
  ElfRecord* previous;
  char* symbolNames;
  uint8_t resolved;
  uint32_t symbolCount;
  ElfSymbol* symbols;
  ElfSectionHeader* sectionHeaders;
  uint8_t* fileHeader;
  int32_t buckets[256];  // symbol indices, -1 for empty
  int32_t* chain;        // per symbol: next symbol of the same bucket, or -1
  uint8_t* defined;      // per symbol: defined in this file when it was loaded
  DynamicLoader* owner;
  AddressCallback callback;

  // The checked layout of the file.
  uint32_t symbolNamesSize;
  uint32_t sectionCount;
  ElfSectionView* sections;
};

// The loaded files, newest first.
extern ElfRecord* hashhead;

// The System V ELF hash, over the name's bytes taken as signed characters.
uint32_t ElfHash(const char* name);

// Symbol helpers over a record.
bool ElfSectionIndexValid(const ElfRecord& record, uint32_t index);
// Console address of a symbol: its value for an absolute symbol, section data +
// value for one with a valid section, else 0.
uint32_t ElfSymbolAddress(const ElfRecord& record, const ElfSymbol& symbol);
// The symbol's type text (after the marker), or the empty string at the name's end.
const char* ElfSymbolType(const ElfRecord& record, const ElfSymbol& symbol);
const char* ElfSymbolName(const ElfRecord& record, const ElfSymbol& symbol);

}  // namespace ZQGL

namespace ZQGL {

// A model file as the caller holds it: the first `firstSize` bytes in `first`, the
// rest (if any) in `second`. Both lie in console memory.
struct ModelFileBuffers {
  uint8_t* first = nullptr;
  uint32_t firstSize = 0;
  uint8_t* second = nullptr;
  uint32_t secondSize = 0;
};

// Checks the file, converts it to big-endian in place and indexes its symbols. Null,
// with a message naming the file and what is wrong, when the file is refused (it is
// then unchanged) or the library's allocator fails. The record is not yet linked.
ElfRecord* LoadElfRecord(const ModelFileBuffers& file, const char* fileName, DynamicLoader* owner,
                         AddressCallback callback);
// Frees the record and its arrays (not the file).
void FreeElfRecord(ElfRecord* record);

}  // namespace ZQGL
