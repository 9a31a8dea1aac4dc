#pragma once
// What the property database keeps for each class record of the block, shared by the
// database's loader and the record accessors (scriptobjects/FlexPropDatabase.h).

#include <cstdint>

#include "scriptobjects/PropertyDataFormat.h"

namespace propertydata {

struct LoadedClass {
  const PropertyDataFormat::FlexPropClassFormat* record = nullptr;
  const PropertyDataFormat::FlexPropFieldFormat* fields = nullptr;
  uint32_t numFields = 0;
  const char* name = "";
  const LoadedClass* parent = nullptr;  // null at the top, or when no class has the parent's name
};

}  // namespace propertydata
