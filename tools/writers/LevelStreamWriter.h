#pragma once
// Builds a level resource stream (level_a.str) from a description: type entries,
// resources and their fields, every name given as text and stored as its id (the
// case-sensitive CRC-32 of the name). All words big-endian; bulk fields (kind 9) are
// followed by pad bytes up to a 4-byte stream offset.
//
// Text form, one statement a line, '#' starts a comment, tokens separated by blanks,
// "..." is one token (\" \\ \n escapes):
//
//   total N                      the header's total-size word (default: the file size)
//   type NAME [COUNT]            a type entry; COUNT defaults to the number of
//                                resources of that type. With no type lines, one entry
//                                per type in order of first use.
//   resource NAME TYPE [size=N] [fields=N]
//                                starts a resource; size= and fields= replace the words
//                                the writer would compute (for damaged fixtures)
//   field NAME KIND [size=N] VALUE...
//                                a field of the last resource, its data the values in
//                                order; size= replaces the data-size word
//
// A NAME is hashed; @N (decimal or 0x hex) gives an id directly. A field's NAME is first
// looked up in its record type's table of field names (LevelStreamFieldNames.h).
// VALUEs: i:N (32-bit integer), f:X (32-bit float), crc:NAME (an id), "text" (its
// bytes and a zero), x:HEX (raw bytes), fill:N:B (N bytes of value B),
// file:PATH (a file's bytes; PATH relative to the description's folder).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrel::tools {

struct LevelStreamField {
  uint32_t id = 0;
  uint32_t kind = 0;
  std::vector<uint8_t> data;
  std::optional<uint32_t> sizeWord;  // written instead of data.size()
};

struct LevelStreamResource {
  uint32_t id = 0;
  uint32_t type = 0;
  std::vector<LevelStreamField> fields;
  std::optional<uint32_t> sizeWord;       // written instead of the real size
  std::optional<int32_t> fieldCountWord;  // written instead of fields.size()
};

struct LevelStreamTypeEntry {
  uint32_t type = 0;
  std::optional<int32_t> count;  // default: the resources of this type
};

struct LevelStreamDescription {
  std::vector<LevelStreamTypeEntry> types;  // empty: one per type, in order of first use
  std::vector<LevelStreamResource> resources;
  std::optional<int32_t> totalSizeWord;  // default: the size of the built stream
};

// The id of a name: case-sensitive CRC-32, 0 for "".
uint32_t LevelStreamId(std::string_view name);
// The id a source spells as a name (its LevelStreamId) or as @ and a number (that
// number, for ids whose name is not known); false for "" or a bad number.
bool LevelStreamNameOrNumber(const std::string& name, uint32_t& id);
// The field kinds of record words: numbers (integers and floats) and name ids.
constexpr uint32_t kLevelStreamNumberKind = 1;
constexpr uint32_t kLevelStreamIdKind = 2;
// Fields built by the record writers: big-endian 32-bit words of the given kind,
// 32-bit floats (kind 1), and a bulk field "data" holding an asset's bytes (kind 9).
LevelStreamField LevelStreamWords(uint32_t id, uint32_t kind, const std::vector<uint32_t>& words);
LevelStreamField LevelStreamFloats(uint32_t id, const std::vector<float>& values);
LevelStreamField LevelStreamBulk(std::vector<uint8_t> bytes);
// A text field (kind 3): the text's bytes and a zero.
LevelStreamField LevelStreamText(uint32_t id, std::string_view text);

std::vector<uint8_t> BuildLevelStream(const LevelStreamDescription& description);

// Reads the text form. On failure returns false with a message naming the source and
// line. `folder` is where file: paths are looked up.
bool ParseLevelStreamText(std::string_view text, const std::string& sourceName,
                          const std::string& folder, LevelStreamDescription* description,
                          std::string* error);

// Text straight to bytes; an empty result with *error set on failure.
std::vector<uint8_t> BuildLevelStreamFromText(std::string_view text, std::string* error);

}  // namespace kestrel::tools
