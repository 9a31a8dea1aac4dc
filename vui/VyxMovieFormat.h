#pragma once
// The records of a movie's two blocks as far as the player reads them: the constant
// block's header and items, the movie root record with its frame table and the
// action controls of a frame, and the records inside action streams. Every field is
// big-endian and every offset counts from the start of the movie's data block unless
// its comment says otherwise. The player reads, and the movie writer in tools/ writes,
// through these structs. Header only.

#include <cstdint>

#include "core/BigEndian.h"

// Bytes 8 and 9 of the data block: ':' and the script version as one ASCII digit;
// without them the version is 6.
constexpr uint32_t kVyxVersionMarkOffset = 8;
constexpr char kVyxVersionMark = ':';
constexpr int32_t kVyxDefaultVersion = 6;

// The constant block's header.
struct VyxConstFileHeader {
  uint8_t unused[20];
  kestrel::be_u32 root;       // the movie root record
  kestrel::be_u32 unused24;
  kestrel::be_u32 itemTable;  // from the constant block's start
};
static_assert(sizeof(VyxConstFileHeader) == 32);

// One constant item: what a Push or constant-pool entry refers to.
struct VyxConstItem {
  kestrel::be_u32 type;   // VyxConstItemType
  kestrel::be_u32 value;  // string: an offset from the constant block's start
};
static_assert(sizeof(VyxConstItem) == 8);

enum VyxConstItemType : uint32_t {
  kVyxItemString = 1,
  kVyxItemUndefined = 3,
  kVyxItemRegister = 4,
  kVyxItemBoolean = 5,
  kVyxItemFloat = 6,    // IEEE single bits
  kVyxItemInteger = 7,  // signed
  kVyxItemLookup = 8,   // a constant-pool index
};

// The header of every character record.
struct VyxCharacterHeader {
  kestrel::be_u32 type;
  kestrel::be_u32 owner;
};
constexpr uint32_t kVyxCharacterMovie = 9;

// The character types whose records the player reads beside the movie root.
constexpr uint32_t kVyxCharacterSprite = 5;
constexpr uint32_t kVyxCharacterSound = 6;

// A sound character: in the file, its own character index.
struct VyxCharacterSound {
  VyxCharacterHeader header;
  kestrel::be_u32 index;
};
static_assert(sizeof(VyxCharacterSound) == 12);

// One entry of a movie's export table.
struct VyxExportEntry {
  kestrel::be_u32 name;       // a text offset
  kestrel::be_u32 character;  // the character index (negated once its class actions ran)
};
static_assert(sizeof(VyxExportEntry) == 8);

// The movie root: its header and body.
struct VyxMovieRoot {
  VyxCharacterHeader header;
  kestrel::be_u32 frameCount;
  kestrel::be_u32 frameTable;  // frameCount VyxFrameEntry records
  kestrel::be_u32 labels;
  kestrel::be_u32 characterCount;
  kestrel::be_u32 characterTable;  // one offset a character; slot 0 is the root
  kestrel::be_u32 unused14;
  kestrel::be_u32 unused18;
  kestrel::be_u32 frameDuration;  // milliseconds
  kestrel::be_u32 importCount;
  kestrel::be_u32 importTable;
  kestrel::be_u32 exportCount;
  kestrel::be_u32 exportTable;
  kestrel::be_u32 referenceCounter;  // zero in the file and once the movie is unloaded
};
static_assert(sizeof(VyxMovieRoot) == 8 + 0x34);

struct VyxFrameEntry {
  kestrel::be_u32 controlCount;
  kestrel::be_u32 controls;  // controlCount offsets of control records
};
static_assert(sizeof(VyxFrameEntry) == 8);

// The control records that carry action streams.
constexpr uint32_t kVyxControlAction = 1;
constexpr uint32_t kVyxControlInitAction = 8;
struct VyxControlAction {
  kestrel::be_u32 type;  // kVyxControlAction
  kestrel::be_u32 stream;
};
struct VyxControlInitAction {
  kestrel::be_u32 type;  // kVyxControlInitAction
  kestrel::be_u32 sprite;
  kestrel::be_u32 stream;
};

// Records inside action streams (VyxOpcodes.h gives where each starts).
struct VyxItemList {
  kestrel::be_u32 count;
  kestrel::be_u32 items;  // count item numbers; in the file, indexes of constant items
};
static_assert(sizeof(VyxItemList) == 8);

// The two words of a function record that keep the constant pool in effect where the
// function was defined; unloading a movie stores these markers in them.
constexpr uint32_t kVyxPoolMarker0 = 0x98765432;
constexpr uint32_t kVyxPoolMarker1 = 0x12345678;

struct VyxFunctionRecord {
  kestrel::be_u32 name;            // a text offset; 0 or "" for none
  kestrel::be_u32 parameterCount;
  kestrel::be_u32 parameters;      // parameterCount text offsets
  kestrel::be_u32 bodySize;        // the body follows the record
  kestrel::be_u32 poolCount;
  kestrel::be_u32 poolItems;
};
static_assert(sizeof(VyxFunctionRecord) == 24);

struct VyxFunction2Parameter {
  kestrel::be_u32 reg;   // 0: the parameter is a named local
  kestrel::be_u32 name;  // a text offset
};

struct VyxFunction2Record {
  kestrel::be_u32 name;
  kestrel::be_u32 parameterCount;
  kestrel::be_u16 registerCount;
  kestrel::be_u16 flags;
  kestrel::be_u32 parameters;  // parameterCount VyxFunction2Parameter records
  kestrel::be_u32 bodySize;
  kestrel::be_u32 poolCount;
  kestrel::be_u32 poolItems;
};
static_assert(sizeof(VyxFunction2Record) == 28);

struct VyxTryRecord {
  kestrel::be_u32 trySize;
  kestrel::be_u32 catchSize;
  kestrel::be_u32 finallySize;
  uint8_t flags;  // kVyxTryCatch, kVyxTryFinally, kVyxTryToRegister
  uint8_t unused[2];
  uint8_t catchRegister;
  kestrel::be_u32 catchName;  // a text offset, read when flag 4 is clear
};
static_assert(sizeof(VyxTryRecord) == 20);
constexpr uint8_t kVyxTryCatch = 1;       // the catch block runs for an exception
constexpr uint8_t kVyxTryFinally = 2;     // the finally block runs in any case
constexpr uint8_t kVyxTryToRegister = 4;  // the caught value goes to a register

// The record of type T at a checked offset of a block.
template <typename T>
const T& VyxRecordAt(const uint8_t* block, uint32_t offset) {
  return *reinterpret_cast<const T*>(block + offset);
}
template <typename T>
T& VyxRecordAt(uint8_t* block, uint32_t offset) {
  return *reinterpret_cast<T*>(block + offset);
}
