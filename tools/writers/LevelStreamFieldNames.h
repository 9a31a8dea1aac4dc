#pragma once
// The names a level source gives the fields of the record types whose ids the program
// reads by number: each name stands for the reader's own field id (read from the
// reader's field header), so the source names fields instead of writing their ids.
// Field ids are the CRC-32 of names the program does not keep; these names are the
// program's own. A name that is not in its record type's table is hashed like any
// other (a few fields, such as "Mesh", are read by the hash of their name).

#include <cstdint>
#include <span>
#include <string_view>

namespace kestrel::tools {

struct LevelStreamFieldName {
  const char* name;
  uint32_t id;
};

// The names of the record type with that id; empty for a type without a table.
std::span<const LevelStreamFieldName> LevelStreamFieldNames(uint32_t type);

// The id of a field named `name` in a record of type `type`: the table's, else the
// name's hash.
uint32_t LevelStreamFieldId(uint32_t type, std::string_view name);

}  // namespace kestrel::tools
