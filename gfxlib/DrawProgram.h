#pragma once
// Draw programs: the byte code every render function runs before it sets anything
// up. A program uploads per-draw field data into the volatile buffer only when its
// source changed since the method's last draw, reserves space there for data the
// method computes, offsets fields by the model's texture variation, names the
// primitive's own display list and tells the method which textures to bind and
// which vertex attributes use 8-bit indices.
//
// Programs come from model files (outside data): every entry is checked against the
// method's field table and the run record's fixed limits; a bad entry stops the
// program with a message and the primitive is not drawn.
//
// Threads: the render thread.

#include <cstdint>
#include <vector>

#include "gfxlib/RenderMethod.h"

namespace ZQGLInternal {

// Entry kinds. Multi-byte operands are big-endian and need not be aligned.
enum DrawProgramKind : uint8_t {
  kPCodeEnd = 0,              // 1 byte
  kPCodeNop = 1,              // 1 byte
  kPCodeVariation = 2,        // field (8), stride (32): data += stride x CurrentVariation
  kPCodeUpload = 3,           // pairs (field, element size), ended by 0xFF and one byte
  kPCodeBindTexture = 4,      // texture k (8)
  kPCodeReserveConstant = 5,  // entries (count 16, size 8), ended by a 16-bit 0 and one byte
  kPCodeReserveVariable = 6,  // pairs (field, element size), ended by 0xFF and one byte
  kPCodeDisplayList = 7,      // address (32), size (32)
  kPCodeIndex8 = 8,           // attribute flag index (8)
};

// Lengths of the fixed-length kinds; 0 for the variable-length ones (and kind 9,
// which is not part of the format).
extern const uint8_t pcodestride[10];

constexpr int kBindTextureFlags = 8;
constexpr int kIndex8Flags = 24;

// One draw of one primitive: built by the render function over its method's
// statics, filled by ProcessPCode, handed to the computation block.
struct PCodeData {
  ZQGL::GeoPrimField* fields = nullptr;  // the primitive's field table
  const uint8_t* variationStart = nullptr;
  const void* identifier = nullptr;      // address of the method's gIdentifier
  int32_t computationIndex = 0;
  uint8_t** volatileData = nullptr;      // gVolatileData, numVolatiles entries
  const uint8_t** lastVolatileSource = nullptr;
  int32_t numVolatiles = 0;
  uint8_t** noUploadsConstantSize = nullptr;  // one entry
  uint8_t** noUploadsVariableSize = nullptr;  // one entry
  const uint8_t* defaultPCode = nullptr;
  uint32_t displayList = 0;      // console address of the primitive's own list
  uint32_t displayListSize = 0;
  uint8_t bindTexture[kBindTextureFlags] = {};
  uint8_t index8[kIndex8Flags] = {};
  uint8_t stateChanged = 0;
  uint8_t methodChanged = 0;
  uint8_t inlineCallAllowed = 0;
  uint8_t defaultProgram = 0;
  // Set when the program was refused: the primitive must not be drawn.
  uint8_t refused = 0;
  int fieldCount = 0;            // the method's, for the checks
  const char* methodName = "";   // for messages
};

// Runs the primitive's program (or the default one). `computationIndexField` is the
// index of the field holding the computation index, or -1.
void ProcessPCode(PCodeData& run, ZQGL::GeoPrim* primitive, int computationIndexField);

// Undoes the variation offsets: from the first kind-2 entry for as long as entries
// are kind 2, field data -= stride x CurrentVariation.
void RewindVariations(PCodeData& run);

// A display-list entry of a program: console address and byte size.
struct DisplayListEntry {
  uint32_t address;
  uint32_t size;
};

// A variation entry of a program: the field it moves and its stride in bytes.
struct VariationEntry {
  uint8_t field;
  uint32_t stride;
};

// What a program does that its caller checks against the model file: the display
// lists it draws (the caller checks where they point), the fields its variation
// entries move, the kIndex8Flags flags it raises, and the bytes it spans up to and
// with its end entry.
struct DrawProgramFacts {
  std::vector<DisplayListEntry> displayLists;
  std::vector<VariationEntry> variations;
  uint8_t index8[kIndex8Flags] = {};
  uint32_t bytes = 0;
};

// Walks a program of at most `length` bytes without running it; true when every
// entry is well formed for a method of `fieldCount` fields with `numVolatiles`
// upload slots, the program ends inside the bytes and never loops. `what` receives
// the reason otherwise (a static text). `facts`, when given, receives what the
// program does (DrawProgramFacts).
bool CheckDrawProgram(const uint8_t* program, uint32_t length, int fieldCount, int numVolatiles,
                      const char** what, DrawProgramFacts* facts = nullptr);

// The display-list buffer ZQGL::DrawArray lends for the length of its draw (null and
// 0 otherwise): default-program draws build a shared sequential-index list there.
extern uint8_t* gpDisplayList;
extern uint32_t gDisplayListSize;

}  // namespace ZQGLInternal
