#pragma once
// The checks of a BPD block's header, texture table, light volumes and string table,
// run before anything of the block is read (scriptobjects/FlexPropDatabase.h checks
// the classes and records as it loads them). Each answers false with what is wrong.

#include <cstdint>

#include "scriptobjects/PropertyDataError.h"

namespace propertydata {

// A block and its size: every offset read from it is checked here before use.
struct BlockView {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  // The end of the furthest bytes a check let the reader read (see Reads).
  mutable uint64_t readEnd = 0;

  // Whether `length` bytes from `offset` lie inside the block.
  bool Has(uint64_t offset, uint64_t length) const { return offset <= size && length <= size - offset; }
  // Has, for bytes the reader goes on to read: those that pass move readEnd, so that
  // after a load it tells where what the property data reads ends.
  bool Reads(uint64_t offset, uint64_t length) const {
    if (!Has(offset, length)) return false;
    if (offset + length > readEnd) readEnd = offset + length;
    return true;
  }
};

bool CheckBPDHeader(const BlockView& block, PropertyDataError& error);
bool CheckTextures(const BlockView& block, PropertyDataError& error);
bool CheckLightVolumes(const BlockView& block, PropertyDataError& error);
// Checks the string table and answers its entry count.
bool CheckStringTable(const BlockView& block, uint32_t& count, PropertyDataError& error);

}  // namespace propertydata
