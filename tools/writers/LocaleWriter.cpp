/*
 * Turns readable locale text into a string image by way of a LocaleSource. ParseLocaleSource
 * collects languages, their texts and id-map entries; WriteLocaleImage checks the whole source,
 * then writes the header with one offset slot per language, the optional id map and the language
 * blocks. Each block's place is known only once it is reached, so its slot is filled in
 * afterwards.
 */
#include "tools/writers/LocaleWriter.h"

#include <algorithm>

#include "core/Locale.h"
#include "core/StringTable.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

void Put32(std::vector<uint8_t>& image, size_t at, uint32_t value) { StoreLE32(image.data() + at, value); }
void Put16(std::vector<uint8_t>& image, size_t at, uint16_t value) { StoreLE16(image.data() + at, value); }

std::u16string FromUtf8(const std::string& text) {
  // UTF-8 text has at least as many bytes as the 16-bit units it decodes to, so the byte count is
  // a sufficient capacity.
  std::vector<uint16_t> wide(text.size() + 1);
  const int32_t count = ::Utf8_To_Unicode(text.c_str(), wide.data(), int32_t(text.size()));
  return std::u16string(wide.begin(), wide.begin() + count);
}

// Appends one block and returns its start in the image. Text offsets count from that start, not
// from the image's: for the texts "A" and "", the first lies right after the 8-byte offset table
// and the second 4 bytes later, past one character and its terminator.
size_t AppendLanguage(std::vector<uint8_t>& image, const std::vector<std::u16string>& texts) {
  const size_t block = image.size();
  image.resize(block + kLocaleLanguageHeaderBytes + 4 * texts.size());
  Put32(image, block + 12, uint32_t(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) {
    Put32(image, block + kLocaleLanguageHeaderBytes + 4 * i, uint32_t(image.size() - block));
    for (char16_t c : texts[i]) {
      image.push_back(uint8_t(c));
      image.push_back(uint8_t(c >> 8));
    }
    image.push_back(0);
    image.push_back(0);
  }
  return block;
}

}  // namespace

bool ParseLocaleSource(const std::string& text, LocaleSource& source, std::string& error) {
  SourceLines lines(text);
  std::string word;
  std::istringstream in;
  while (lines.Next(word, in)) {
    if (word == "language") {
      source.languages.emplace_back();
    } else if (word == "text") {
      if (source.languages.empty()) return error = lines.Error("text before the first language"), false;
      std::string rest;
      std::getline(in, rest);
      // Only the separating space goes, so further leading spaces remain part of the text.
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.pop_back();
      source.languages.back().push_back(FromUtf8(rest));
    } else if (word == "map") {
      std::string id, index;
      long long idValue = 0, indexValue = 0;
      // Only the ranges are checked here; a repeated id is found by WriteLocaleImage.
      if (!(in >> id >> index) || !ParseNumber(id, idValue) || !ParseNumber(index, indexValue) || idValue < 0 ||
          idValue > 0xFFFF || indexValue < 0 || indexValue > 0xFFFF)
        return error = lines.Error("map needs an id and an index, each 0 to 65535"), false;
      source.hasIdMap = true;
      source.idMap.emplace_back(uint16_t(idValue), uint16_t(indexValue));
    } else {
      return error = lines.Error("unknown directive " + word), false;
    }
  }
  return true;
}

bool WriteLocaleImage(const LocaleSource& source, std::vector<uint8_t>& image, std::string& error) {
  if (source.languages.empty() || source.languages.size() > 0xFFFF)
    return error = "a locale image needs 1 to 65535 languages", false;
  if (source.currentLanguage >= source.languages.size()) return error = "current language out of range", false;
  std::vector<std::pair<uint16_t, uint16_t>> map = source.idMap;
  // Sorting by id brings duplicates together and fixes the order written: ids 7, 3, 7 become 3, 7,
  // 7, and the neighbour check reports 7.
  std::sort(map.begin(), map.end());
  for (size_t i = 1; i < map.size(); ++i)
    if (map[i].first == map[i - 1].first) return error = "id " + std::to_string(map[i].first) + " mapped twice", false;

  const size_t languages = source.languages.size();
  // Zero filling leaves the id-map offset at 0 when there is no map.
  image.assign(kLocaleHeaderBytes + 4 * languages, 0);
  Put32(image, 8, source.hasIdMap ? kLocaleFlagIdMap : 0);
  Put16(image, 12, uint16_t(languages));
  Put16(image, 14, source.currentLanguage);
  if (source.hasIdMap) {
    const size_t at = image.size();
    Put32(image, 4, uint32_t(at));
    image.resize(at + kLocaleIdMapHeaderBytes + 4 * map.size());
    Put32(image, at + 8, uint32_t(map.size()));
    for (size_t i = 0; i < map.size(); ++i) {
      Put16(image, at + kLocaleIdMapHeaderBytes + 4 * i, map[i].first);
      Put16(image, at + kLocaleIdMapHeaderBytes + 4 * i + 2, map[i].second);
    }
  }
  for (size_t language = 0; language < languages; ++language) {
    const size_t block = AppendLanguage(image, source.languages[language]);
    // Indexed through the vector again after AppendLanguage, since growing the image may have
    // moved its storage.
    Put32(image, kLocaleHeaderBytes + 4 * language, uint32_t(block));
  }
  if (image.size() > 0xFFFFFFFFu) return error = "image larger than 4 GiB", false;
  return true;
}

}  // namespace kestrel::tools
