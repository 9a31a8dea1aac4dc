#pragma once
// Writes locale string images (".loc") that core/Locale.h reads: the header, the id map
// when there is one, then each language's block with its texts. Every field is
// little-endian; texts are 16-bit characters ended by a 0.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::tools {

struct LocaleSource {
  bool hasIdMap = false;
  std::vector<std::pair<uint16_t, uint16_t>> idMap;  // {string id, string index}, any order
  std::vector<std::vector<std::u16string>> languages;
  uint16_t currentLanguage = 0;
};

// Reads the readable source:
//   # comment
//   map ID INDEX      an id-map entry; any map line gives the image an id map
//   language          starts the next language
//   text WORDS...     the next text of the current language (UTF-8, the rest of the
//                     line after the first space; "text" alone is an empty text)
// False with "line N: what" in `error` for a malformed line.
bool ParseLocaleSource(const std::string& text, LocaleSource& source, std::string& error);

// Builds the image. False with a reason when a count does not fit its field, an id
// appears twice in the map, or there is no language.
bool WriteLocaleImage(const LocaleSource& source, std::vector<uint8_t>& image, std::string& error);

}  // namespace kestrel::tools
