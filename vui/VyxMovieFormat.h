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
  kestrel::be_u32 owner;  // not read: the player keeps each character's movie itself
};

// The character types; 0, 11 and 12 carry no body.
constexpr uint32_t kVyxCharacterShape = 1;
constexpr uint32_t kVyxCharacterEditText = 2;
constexpr uint32_t kVyxCharacterFont = 3;
constexpr uint32_t kVyxCharacterButton = 4;
constexpr uint32_t kVyxCharacterSprite = 5;
constexpr uint32_t kVyxCharacterSound = 6;
constexpr uint32_t kVyxCharacterImage = 7;
constexpr uint32_t kVyxCharacterMorph = 8;
constexpr uint32_t kVyxCharacterMovie = 9;
constexpr uint32_t kVyxCharacterStaticText = 10;

// The 2D records as the file holds them: rectangles (left, top, right, bottom),
// matrices (a point maps to (a x + c y + tx, b x + d y + ty)) and colour transforms
// in the float form (alpha, red, green, blue multipliers, then the four additions).
struct VyxRectRecord {
  kestrel::be_f32 left, top, right, bottom;
};
struct VyxMatrixRecord {
  kestrel::be_f32 a, b, c, d, tx, ty;
};
struct VyxCXFormRecord {
  kestrel::be_f32 multiply[4];
  kestrel::be_f32 add[4];
};
// The compact colour transform of a placement: each word four unsigned bytes from
// the most significant down (alpha, red, green, blue), each byte over 255.0.
struct VyxCompactCXFormRecord {
  kestrel::be_u32 multiply;
  kestrel::be_u32 add;
};
static_assert(sizeof(VyxRectRecord) == 16 && sizeof(VyxMatrixRecord) == 24 && sizeof(VyxCXFormRecord) == 32);

// A shape: its bounds and, in the file, its own character index; the host draws it
// as the rendering unit it gives for that index.
struct VyxCharacterShapeRecord {
  VyxCharacterHeader header;
  VyxRectRecord bounds;
  kestrel::be_u32 index;
};
static_assert(sizeof(VyxCharacterShapeRecord) == 0x1C);

// A dynamic text field. Flags count as on when their low 24 bits are not 0.
struct VyxCharacterEditTextRecord {
  VyxCharacterHeader header;
  VyxRectRecord bounds;
  kestrel::be_u32 font;  // a character index
  kestrel::be_u32 alignment;
  kestrel::be_u32 colour;
  kestrel::be_f32 fontSize;
  kestrel::be_u32 unused28;
  kestrel::be_u32 multiline;
  kestrel::be_u32 wordWrap;
  kestrel::be_u32 initialText;  // a text offset, 0 for none
  kestrel::be_u32 variable;     // a text offset, 0 for none
};
static_assert(sizeof(VyxCharacterEditTextRecord) == 0x3C);

struct VyxCharacterFontRecord {
  VyxCharacterHeader header;
  kestrel::be_u32 name;  // a text offset
  kestrel::be_u32 glyphCount;
  kestrel::be_u32 glyphs;  // glyphCount character indices of the glyphs' shapes
};
static_assert(sizeof(VyxCharacterFontRecord) == 0x14);

struct VyxCharacterButtonRecord {
  VyxCharacterHeader header;
  kestrel::be_u32 unused8;
  VyxRectRecord bounds;
  kestrel::be_u32 hitTriangleCount;
  kestrel::be_u32 hitVertexCount;
  kestrel::be_u32 hitVertices;   // hitVertexCount pairs of floats (x, y)
  kestrel::be_u32 hitTriangles;  // hitTriangleCount triples of signed 16-bit vertex numbers
  kestrel::be_u32 recordCount;
  kestrel::be_u32 records;  // recordCount VyxButtonPartRecord
  kestrel::be_u32 conditionCount;
  kestrel::be_u32 conditions;  // conditionCount VyxButtonConditionRecord
  kestrel::be_u32 sounds;      // 0, or four sound character indices (0: none)
};
static_assert(sizeof(VyxCharacterButtonRecord) == 0x40);

// One character a button shows in the states of its state mask; its position in the
// list is its depth.
struct VyxButtonPartRecord {
  kestrel::be_u32 states;
  kestrel::be_u32 character;
  kestrel::be_u32 unused8;
  VyxMatrixRecord matrix;
  VyxCXFormRecord cxform;
};
static_assert(sizeof(VyxButtonPartRecord) == 68);

// The button states, as bits of a part's state mask.
constexpr uint32_t kVyxButtonUp = 1;
constexpr uint32_t kVyxButtonOver = 2;
constexpr uint32_t kVyxButtonDown = 4;
constexpr uint32_t kVyxButtonHit = 8;

struct VyxButtonConditionRecord {
  kestrel::be_u32 conditions;
  kestrel::be_u32 stream;
};
static_assert(sizeof(VyxButtonConditionRecord) == 8);

// A timeline's header: at offset 8 of a sprite and of the movie root.
struct VyxMovieBodyRecord {
  kestrel::be_u32 frameCount;
  kestrel::be_u32 frameTable;  // frameCount VyxFrameEntry records
  kestrel::be_u32 labels;      // not read: the player keeps its label tables itself
};
struct VyxCharacterSpriteRecord {
  VyxCharacterHeader header;
  VyxMovieBodyRecord body;
};
static_assert(sizeof(VyxCharacterSpriteRecord) == 20);

// An image: in the file, its own character index; the host gives a texture for it.
struct VyxCharacterImageRecord {
  VyxCharacterHeader header;
  kestrel::be_u32 index;
};

struct VyxCharacterMorphRecord {
  VyxCharacterHeader header;
  kestrel::be_u32 start;  // shape character indices
  kestrel::be_u32 end;
};

struct VyxCharacterStaticTextRecord {
  VyxCharacterHeader header;
  VyxRectRecord bounds;
  VyxMatrixRecord matrix;
  kestrel::be_u32 recordCount;
  kestrel::be_u32 records;  // recordCount VyxTextRunRecord
};
static_assert(sizeof(VyxCharacterStaticTextRecord) == 0x38);

// One run of glyphs of a static text in one font and colour.
struct VyxTextRunRecord {
  kestrel::be_u32 font;  // a character index
  VyxCXFormRecord cxform;
  kestrel::be_f32 x;
  kestrel::be_f32 y;
  kestrel::be_f32 scale;
  kestrel::be_u32 glyphCount;
  kestrel::be_u32 glyphs;  // glyphCount VyxGlyphEntryRecord
};
static_assert(sizeof(VyxTextRunRecord) == 56);

struct VyxGlyphEntryRecord {
  kestrel::be_i16 glyph;    // the glyph's number in the font
  kestrel::be_i16 advance;  // in twentieths of a unit
};
static_assert(sizeof(VyxGlyphEntryRecord) == 4);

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

// The control records of a frame.
constexpr uint32_t kVyxControlAction = 1;
constexpr uint32_t kVyxControlFrameLabel = 2;
constexpr uint32_t kVyxControlPlaceObject = 3;
constexpr uint32_t kVyxControlRemoveObject = 4;
constexpr uint32_t kVyxControlBackground = 5;
constexpr uint32_t kVyxControlStartSound = 6;
constexpr uint32_t kVyxControlInitAction = 8;

// Type and one word: a frame label (a text offset), a removal (a depth), a
// background colour or a sound to start (a character index).
struct VyxControlWord {
  kestrel::be_u32 type;
  kestrel::be_u32 value;
};

struct VyxControlPlaceObjectRecord {
  kestrel::be_u32 type;  // kVyxControlPlaceObject
  kestrel::be_u32 flags;
  kestrel::be_u32 depth;
  kestrel::be_i32 character;  // -1 for none
  VyxMatrixRecord matrix;
  VyxCompactCXFormRecord cxform;
  kestrel::be_f32 ratio;
  kestrel::be_u32 name;        // a text offset, 0 for none
  kestrel::be_i32 clipDepth;   // read whether or not kVyxPlaceHasClipDepth is set
  kestrel::be_u32 clipActions;  // a VyxEventActionSetRecord, 0 for none
};
static_assert(sizeof(VyxControlPlaceObjectRecord) == 0x40);

constexpr uint32_t kVyxPlaceMove = 0x01;
constexpr uint32_t kVyxPlaceHasCharacter = 0x02;
constexpr uint32_t kVyxPlaceHasMatrix = 0x04;
constexpr uint32_t kVyxPlaceHasCXForm = 0x08;
constexpr uint32_t kVyxPlaceHasRatio = 0x10;
constexpr uint32_t kVyxPlaceHasName = 0x20;
constexpr uint32_t kVyxPlaceHasClipDepth = 0x40;
constexpr uint32_t kVyxPlaceHasClipActions = 0x80;

struct VyxEventActionSetRecord {
  kestrel::be_u32 count;
  kestrel::be_u32 entries;  // count VyxEventActionRecord
};
struct VyxEventActionRecord {
  kestrel::be_u32 events;   // clip-event flags
  kestrel::be_u32 keyCode;  // compared for the key-press event
  kestrel::be_u32 stream;
};
static_assert(sizeof(VyxEventActionRecord) == 12);

struct VyxImportEntry {
  kestrel::be_u32 movie;      // a text offset: the movie to import from
  kestrel::be_u32 name;       // a text offset: the exported name
  kestrel::be_u32 character;  // the index that receives the imported character
  kestrel::be_u32 file;       // 0: the player keeps the imported file itself
};
static_assert(sizeof(VyxImportEntry) == 16);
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
