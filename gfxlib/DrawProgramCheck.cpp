// Checking a draw program before it is ever run. Programs come from model files, so
// every entry is walked once when the model is built: an entry that would index past
// the run record's flags or the method's field table, claim more upload slots than
// the method has, or run past the program's bytes makes the whole program unusable.

#include <cstdint>
#include <vector>

#include "core/BigEndian.h"
#include "gfxlib/DrawProgram.h"

namespace ZQGLInternal {

namespace {

constexpr uint8_t kListEnd = 0xFF;  // ends the pair lists of uploads and variable reservations

struct ProgramWalk {
  const uint8_t* program;
  uint32_t length;
  int fieldCount;
  int numVolatiles;
  uint32_t at = 0;
  const char* why = nullptr;
  DrawProgramFacts* facts = nullptr;

  bool Has(uint32_t bytes) const { return uint64_t{at} + bytes <= length; }
  bool Fail(const char* reason) {
    why = reason;
    return false;
  }
  bool FieldOk(uint8_t field) const { return field < fieldCount; }

  // Pairs (field, byte) ended by 0xFF and one further byte. `limit` bounds the pairs.
  bool FieldPairs(int limit, const char* tooMany) {
    int pairs = 0;
    for (;;) {
      if (!Has(2)) return Fail("pair list runs past the program");
      const uint8_t field = program[at];
      at += 2;
      if (field == kListEnd) return true;
      if (!FieldOk(field)) return Fail("field index outside the method's fields");
      if (++pairs > limit) return Fail(tooMany);
    }
  }

  // Triples (count 16-bit, size 8-bit) ended by a 16-bit 0 and one further byte.
  bool ConstantReservations() {
    int entries = 0;
    for (;;) {
      if (!Has(3)) return Fail("reservation list runs past the program");
      const uint16_t count = kestrel::LoadBE16(program + at);
      at += 3;
      if (count == 0) return true;
      if (++entries > 1) return Fail("more than one constant reservation");
    }
  }

  // One entry; false with `why` set on a fault, true (with `ended` set at kind 0) otherwise.
  bool Entry(bool& ended, bool& variationRunOver, bool& seenVariation) {
    const uint8_t kind = program[at];
    if (kind != kPCodeVariation && seenVariation) variationRunOver = true;
    if (kind > kPCodeIndex8) return Fail("unknown entry kind");
    if (pcodestride[kind] != 0 && !Has(pcodestride[kind])) return Fail("entry runs past the program");
    const uint8_t operand = pcodestride[kind] > 1 ? program[at + 1] : 0;
    switch (kind) {
      case kPCodeEnd:
        ended = true;
        return true;
      case kPCodeVariation:
        if (variationRunOver) return Fail("variation entries do not stand in one run");
        if (!FieldOk(operand)) return Fail("field index outside the method's fields");
        seenVariation = true;
        if (facts != nullptr) facts->variations.push_back({operand, kestrel::LoadBE32(program + at + 2)});
        break;
      case kPCodeBindTexture:
        if (operand >= kBindTextureFlags) return Fail("texture index outside 0..7");
        break;
      case kPCodeIndex8:
        if (operand >= kIndex8Flags) return Fail("8-bit index flag outside 0..23");
        if (facts != nullptr) facts->index8[operand] = 1;
        break;
      case kPCodeDisplayList:
        if (facts != nullptr)
          facts->displayLists.push_back({kestrel::LoadBE32(program + at + 1), kestrel::LoadBE32(program + at + 5)});
        break;
      case kPCodeUpload:
        ++at;
        return FieldPairs(numVolatiles, "more uploads than the method has slots");
      case kPCodeReserveConstant:
        ++at;
        return ConstantReservations();
      case kPCodeReserveVariable:
        ++at;
        return FieldPairs(1, "more than one variable reservation");
      default:
        break;
    }
    at += pcodestride[kind];
    return true;
  }
};

}  // namespace

bool CheckDrawProgram(const uint8_t* program, uint32_t length, int fieldCount, int numVolatiles,
                      const char** what, DrawProgramFacts* facts) {
  const char* ignored = nullptr;
  const char*& why = what != nullptr ? *what : ignored;
  if (program == nullptr) {
    why = "no program";
    return false;
  }
  ProgramWalk walk{program, length, fieldCount, numVolatiles};
  walk.facts = facts;
  bool ended = false, variationRunOver = false, seenVariation = false;
  // Every entry moves forward by at least one byte, so the walk ends.
  while (!ended) {
    if (!walk.Has(1)) {
      why = "no end entry inside the program's bytes";
      return false;
    }
    if (!walk.Entry(ended, variationRunOver, seenVariation)) {
      why = walk.why;
      return false;
    }
  }
  if (facts != nullptr) facts->bytes = walk.at + pcodestride[kPCodeEnd];
  why = nullptr;
  return true;
}

}  // namespace ZQGLInternal
