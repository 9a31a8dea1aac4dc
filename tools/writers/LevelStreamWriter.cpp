/*
 * Builds the bytes of a level resource stream, either from a description made in code or from one
 * parsed out of text. Parser reads one statement per line and adds types, resources and fields to
 * a LevelStreamDescription, with each field joining the resource named last before it.
 * BuildLevelStream then lays that description out as big-endian words: a 24-byte header, the type
 * table, then each resource with its fields. Sizes and counts are worked out from the contents
 * unless the description gives its own, which is written unchecked in their place.
 */
#include "tools/writers/LevelStreamWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "core/Checksum.h"
#include "tools/writers/LevelStreamFieldNames.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

// A field of this kind is padded by BuildLevelStream to a multiple of four bytes; LevelStreamBulk
// sets it, and a field line may name it too.
constexpr uint32_t kBulkKind = 9;

// Most significant byte first, whatever the host's byte order: 0x3F800000 goes out as 3F 80 00 00.
void PutWord(std::vector<uint8_t>& out, uint32_t word) {
  out.push_back(static_cast<uint8_t>(word >> 24));
  out.push_back(static_cast<uint8_t>(word >> 16));
  out.push_back(static_cast<uint8_t>(word >> 8));
  out.push_back(static_cast<uint8_t>(word));
}

// Overwrites four bytes that must already exist, so a placeholder has to be put there first; it
// does not grow the vector or check the offset.
void SetWord(std::vector<uint8_t>& out, size_t at, uint32_t word) {
  out[at] = static_cast<uint8_t>(word >> 24);
  out[at + 1] = static_cast<uint8_t>(word >> 16);
  out[at + 2] = static_cast<uint8_t>(word >> 8);
  out[at + 3] = static_cast<uint8_t>(word);
}

// ---------------------------------------------------------------------------------
// Text form.

class Parser {
 public:
  Parser(const std::string& sourceName, const std::string& folder, std::string* error)
      : sourceName_(sourceName), folder_(folder), error_(error) {}

  // Stores the line number first, because Fail puts it in its message. An empty line or one with
  // only a comment gives no tokens and succeeds.
  bool Line(std::string_view line, int number, LevelStreamDescription* description) {
    line_ = number;
    std::vector<std::string> tokens;
    if (!Tokenize(line, &tokens)) return false;
    if (tokens.empty()) return true;
    const std::string& word = tokens[0];
    if (word == "total") return Total(tokens, description);
    if (word == "type") return Type(tokens, description);
    if (word == "resource") return Resource(tokens, description);
    if (word == "field") return FieldLine(tokens, description);
    return Fail("unknown statement '" + word + "'");
  }

 private:
  // Returns false in every case, so a caller can report and leave in one statement.
  bool Fail(const std::string& what) {
    *error_ = sourceName_ + ":" + std::to_string(line_) + ": " + what;
    return false;
  }

  // Splits on blanks; "..." is one token, kept with its quotes so values can tell text.
  bool Tokenize(std::string_view line, std::vector<std::string>* tokens) {
    size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
        continue;
      }
      // A "#" opens a comment only where a token would start; inside a token, as in a#b, it is an
      // ordinary character.
      if (c == '#') break;
      std::string token;
      if (c == '"') {
        // Only the opening quote is stored, as the mark by which Value knows text. It also keeps
        // text such as "size=4" from being taken for an option.
        token.push_back('"');
        ++i;
        bool closed = false;
        while (i < line.size()) {
          char d = line[i++];
          if (d == '"') {
            closed = true;
            break;
          }
          // A backslash makes the next character literal, so \" does not end the text; only \n
          // becomes something else, a newline.
          if (d == '\\' && i < line.size()) {
            d = line[i++];
            if (d == 'n') d = '\n';
          }
          token.push_back(d);
        }
        if (!closed) return Fail("text without its closing quote");
      } else {
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
          token.push_back(line[i++]);
        }
      }
      tokens->push_back(std::move(token));
    }
    return true;
  }

  // Base 0 lets the source write 16, 0x10 or 020 for the same number; a leading zero therefore
  // means octal. The whole text must be used up, so "12a" fails.
  bool Number(const std::string& text, int64_t low, int64_t high, int64_t* value) {
    if (text.empty()) return Fail("a number is missing");
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < low || v > high) {
      return Fail("'" + text + "' is not a number in range");
    }
    *value = v;
    return true;
  }

  // The range covers both signed and unsigned 32-bit values, so -1 and 4294967295 both give
  // FFFFFFFF.
  bool Word(const std::string& text, uint32_t* word) {
    int64_t v = 0;
    if (!Number(text, INT32_MIN, UINT32_MAX, &v)) return false;
    *word = static_cast<uint32_t>(v);
    return true;
  }

  bool Name(const std::string& text, uint32_t* id) {
    if (!text.empty() && text[0] == '@') return Word(text.substr(1), id);
    *id = LevelStreamId(text);
    return true;
  }

  // A field's name: @N, a name in its record type's table, or a name to hash.
  bool FieldName(const std::string& text, uint32_t type, uint32_t* id) {
    if (!text.empty() && text[0] == '@') return Word(text.substr(1), id);
    *id = LevelStreamFieldId(type, text);
    return true;
  }

  // Pulls "key=N" options off the end of the statement's tokens.
  bool Option(std::vector<std::string>& tokens, size_t from, const char* key,
              std::optional<uint32_t>* value) {
    // Finding no such option is a success that leaves the value empty; false means only a
    // malformed number. One match is removed, so a repeated option stays behind and fails the
    // caller's later checks.
    const std::string prefix = std::string(key) + "=";
    for (size_t i = from; i < tokens.size(); ++i) {
      if (tokens[i].compare(0, prefix.size(), prefix) == 0) {
        uint32_t v = 0;
        if (!Word(tokens[i].substr(prefix.size()), &v)) return false;
        *value = v;
        tokens.erase(tokens.begin() + static_cast<ptrdiff_t>(i));
        return true;
      }
    }
    return true;
  }

  bool Total(const std::vector<std::string>& tokens, LevelStreamDescription* d) {
    if (tokens.size() != 2) return Fail("total takes one number");
    uint32_t v = 0;
    if (!Word(tokens[1], &v)) return false;
    d->totalSizeWord = static_cast<int32_t>(v);
    return true;
  }

  bool Type(const std::vector<std::string>& tokens, LevelStreamDescription* d) {
    if (tokens.size() < 2 || tokens.size() > 3) return Fail("type takes a name and a count");
    LevelStreamTypeEntry entry;
    if (!Name(tokens[1], &entry.type)) return false;
    // Without a count the entry stays empty, and BuildLevelStream counts the resources of that
    // type.
    if (tokens.size() == 3) {
      uint32_t count = 0;
      if (!Word(tokens[2], &count)) return false;
      entry.count = static_cast<int32_t>(count);
    }
    d->types.push_back(entry);
    return true;
  }

  // Takes its own copy of the tokens because Option erases from them; only after that can the
  // count of three be checked.
  bool Resource(std::vector<std::string> tokens, LevelStreamDescription* d) {
    LevelStreamResource resource;
    std::optional<uint32_t> fields;
    if (!Option(tokens, 1, "size", &resource.sizeWord)) return false;
    if (!Option(tokens, 1, "fields", &fields)) return false;
    if (tokens.size() != 3) return Fail("resource takes a name and a type");
    if (!Name(tokens[1], &resource.id) || !Name(tokens[2], &resource.type)) return false;
    if (fields) resource.fieldCountWord = static_cast<int32_t>(*fields);
    d->resources.push_back(std::move(resource));
    return true;
  }

  bool FieldLine(std::vector<std::string> tokens, LevelStreamDescription* d) {
    if (d->resources.empty()) return Fail("a field before any resource");
    LevelStreamField field;
    if (!Option(tokens, 3, "size", &field.sizeWord)) return false;
    if (tokens.size() < 3) return Fail("field takes a name, a kind and values");
    // The name is resolved by the type of the latest resource, so the same word may give another
    // id under another resource.
    if (!FieldName(tokens[1], d->resources.back().type, &field.id) || !Word(tokens[2], &field.kind)) return false;
    for (size_t i = 3; i < tokens.size(); ++i) {
      if (!Value(tokens[i], &field.data)) return false;
    }
    d->resources.back().fields.push_back(std::move(field));
    return true;
  }

  // Appends to the data, so several values on one line join without gaps: i:1 "ab" gives 00 00 00
  // 01 61 62 00.
  bool Value(const std::string& token, std::vector<uint8_t>* data) {
    if (!token.empty() && token[0] == '"') {
      data->insert(data->end(), token.begin() + 1, token.end());
      data->push_back(0);
      return true;
    }
    const size_t colon = token.find(':');
    if (colon == std::string::npos) return Fail("value '" + token + "' has no type prefix");
    const std::string kind = token.substr(0, colon);
    const std::string rest = token.substr(colon + 1);
    if (kind == "i") {
      uint32_t v = 0;
      if (!Word(rest, &v)) return false;
      PutWord(*data, v);
    } else if (kind == "f") {
      char* end = nullptr;
      const float f = std::strtof(rest.c_str(), &end);
      if (rest.empty() || *end != '\0') return Fail("'" + rest + "' is not a float");
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof bits);
      PutWord(*data, bits);
    } else if (kind == "crc") {
      uint32_t id = 0;
      if (!Name(rest, &id)) return false;
      PutWord(*data, id);
    } else if (kind == "x") {
      if (rest.size() % 2 != 0) return Fail("hex bytes '" + rest + "' are not whole bytes");
      for (size_t i = 0; i < rest.size(); i += 2) {
        int64_t v = 0;
        if (!Number("0x" + rest.substr(i, 2), 0, 255, &v)) return false;
        data->push_back(static_cast<uint8_t>(v));
      }
    } else if (kind == "fill") {
      // fill:4:255 gives four FF bytes; the count is limited to 1 << 28, so a mistyped number
      // cannot ask for more memory than that.
      const size_t second = rest.find(':');
      if (second == std::string::npos) return Fail("fill takes a count and a byte");
      int64_t count = 0;
      int64_t byte = 0;
      if (!Number(rest.substr(0, second), 0, 1 << 28, &count)) return false;
      if (!Number(rest.substr(second + 1), 0, 255, &byte)) return false;
      data->insert(data->end(), static_cast<size_t>(count), static_cast<uint8_t>(byte));
    } else if (kind == "file") {
      const std::string path = folder_.empty() || (!rest.empty() && rest[0] == '/')
                                   ? rest
                                   : folder_ + "/" + rest;
      std::vector<uint8_t> bytes;
      if (!ReadFileBytes(path, bytes)) return Fail("cannot read " + path);
      data->insert(data->end(), bytes.begin(), bytes.end());
    } else {
      return Fail("unknown value type '" + kind + "'");
    }
    return true;
  }

  // References, not copies: the strings given to the constructor must outlive the parser.
  const std::string& sourceName_;
  const std::string& folder_;
  std::string* error_;
  int line_ = 0;
};

}  // namespace

LevelStreamField LevelStreamWords(uint32_t id, uint32_t kind, const std::vector<uint32_t>& words) {
  LevelStreamField field;
  field.id = id;
  field.kind = kind;
  for (uint32_t word : words) PutWord(field.data, word);
  return field;
}

LevelStreamField LevelStreamFloats(uint32_t id, const std::vector<float>& values) {
  LevelStreamField field;
  field.id = id;
  field.kind = 1;
  for (float value : values) {
    uint32_t word = 0;
    std::memcpy(&word, &value, 4);
    PutWord(field.data, word);
  }
  return field;
}

LevelStreamField LevelStreamBulk(std::vector<uint8_t> bytes) {
  LevelStreamField field;
  field.id = LevelStreamId("data");
  field.kind = kBulkKind;
  field.data = std::move(bytes);
  return field;
}

LevelStreamField LevelStreamText(uint32_t id, std::string_view text) {
  LevelStreamField field;
  field.id = id;
  field.kind = 3;
  field.data.assign(text.begin(), text.end());
  field.data.push_back(0);
  return field;
}

// The copy gives Compute a null-terminated string, which a string_view does not promise.
uint32_t LevelStreamId(std::string_view name) {
  const std::string text(name);
  return Vantor::Checksum::CRC32::Compute(text.c_str(), 0, true);
}

// An empty name returns false even though id has been set by then, so callers must check the
// result.
bool LevelStreamNameOrNumber(const std::string& name, uint32_t& id) {
  if (!name.empty() && name[0] == '@') return ParseWord(name.substr(1), id);
  id = LevelStreamId(name);
  return !name.empty();
}

std::vector<uint8_t> BuildLevelStream(const LevelStreamDescription& description) {
  std::vector<LevelStreamTypeEntry> types = description.types;
  // With no types given, they are listed in order of first appearance. A list that is given is
  // used as it stands, and a resource of an unlisted type is still written.
  if (types.empty()) {
    for (const LevelStreamResource& resource : description.resources) {
      bool seen = false;
      for (const LevelStreamTypeEntry& entry : types) seen = seen || entry.type == resource.type;
      if (!seen) types.push_back(LevelStreamTypeEntry{resource.type, std::nullopt});
    }
  }

  std::vector<uint8_t> out;
  // Six zero words reserve the header. The type count goes in at offset 20 now, the total size at
  // offset 8 once everything is written.
  for (int i = 0; i < 6; ++i) PutWord(out, 0);
  SetWord(out, 20, static_cast<uint32_t>(types.size()));
  for (const LevelStreamTypeEntry& entry : types) {
    int32_t count = 0;
    if (entry.count) {
      count = *entry.count;
    } else {
      for (const LevelStreamResource& resource : description.resources) {
        if (resource.type == entry.type) ++count;
      }
    }
    PutWord(out, entry.type);
    PutWord(out, static_cast<uint32_t>(count));
  }

  for (const LevelStreamResource& resource : description.resources) {
    const size_t start = out.size();
    PutWord(out, resource.id);
    PutWord(out, resource.type);
    PutWord(out, 0);  // size, below
    PutWord(out, 0);  // reserved
    PutWord(out, static_cast<uint32_t>(
                     resource.fieldCountWord.value_or(static_cast<int32_t>(resource.fields.size()))));
    for (const LevelStreamField& field : resource.fields) {
      PutWord(out, field.id);
      PutWord(out, field.kind);
      PutWord(out, field.sizeWord.value_or(static_cast<uint32_t>(field.data.size())));
      out.insert(out.end(), field.data.begin(), field.data.end());
      // The padding follows the stream's length, not the field's. It is left out of the field's
      // size but counted in the resource's: 5 bytes starting at offset 64 end at 69 and are padded
      // to 72, with 5 as the field size.
      if (field.kind == kBulkKind) {
        while (out.size() % 4 != 0) out.push_back(0);
      }
    }
    // Runs from the resource's id to the end of its last field, so a resource without fields has
    // size 20.
    SetWord(out, start + 8,
            resource.sizeWord.value_or(static_cast<uint32_t>(out.size() - start)));
  }

  SetWord(out, 8,
          static_cast<uint32_t>(description.totalSizeWord.value_or(static_cast<int32_t>(out.size()))));
  return out;
}

bool ParseLevelStreamText(std::string_view text, const std::string& sourceName,
                          const std::string& folder, LevelStreamDescription* description,
                          std::string* error) {
  Parser parser(sourceName, folder, error);
  int number = 0;
  size_t begin = 0;
  // With "<=" empty text or a final newline yields one last empty line, which Line accepts.
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string_view::npos) end = text.size();
    ++number;
    if (!parser.Line(text.substr(begin, end - begin), number, description)) return false;
    begin = end + 1;
  }
  return true;
}

// An empty result means failure, since a built stream has at least its 24-byte header. With no
// folder, file: paths are used as written.
std::vector<uint8_t> BuildLevelStreamFromText(std::string_view text, std::string* error) {
  LevelStreamDescription description;
  if (!ParseLevelStreamText(text, "(text)", "", &description, error)) return {};
  return BuildLevelStream(description);
}

}  // namespace kestrel::tools
