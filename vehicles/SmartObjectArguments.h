#pragma once
// The values of a statement's arguments for one instance. An argument that starts
// with '@' names a field of the placed property of the instance's spawner trigger and
// reads that field as the action needs it (nothing without a spawner trigger: the
// empty text, 0, false, an empty list); any other is a literal: numbers as decimal
// text, names as their case-sensitive CRC-32. A missing argument (null) reads as the
// empty text, whose CRC-32 is 0. Main thread only.

#include <cstdint>

#include "scriptobjects/FlexPropDatabase.h"

namespace SmartObject {

class Instance;

namespace Argument {

inline bool IsField(const char* argument) { return argument != nullptr && argument[0] == '@'; }
// The CRC-32 of the argument as written (of the field's name without its '@' for a
// field: use Text first to read the field's value).
uint32_t NameId(const char* argument);
const char* Text(const Instance& instance, const char* argument);
// The CRC-32 of the argument's text (a field's text for a '@' argument).
uint32_t TextId(const Instance& instance, const char* argument);
// A text that reads as no finite number (such as "inf" or "nan") reads 0.
float Float(const Instance& instance, const char* argument);
int32_t Int(const Instance& instance, const char* argument);
// A literal is true when it reads "true" in any case.
bool Bool(const Instance& instance, const char* argument);
// Whether a '@' argument names a field the spawner's placed property has.
bool NamesField(const Instance& instance, const char* argument);
// A '@' argument's list field; empty for a literal.
propertydata::FlexPropList List(const Instance& instance, const char* argument);

}  // namespace Argument
}  // namespace SmartObject
