/*
 * Validates a locale image once, then answers text lookups by reading it in place, with nothing
 * copied or allocated. LOCALE_check walks the header, each language block with its texts, and the
 * id map; the lookups follow offsets without repeating those tests, so it has to pass first. The
 * current language is stored in the image itself, so a switch made by LOCALE_setstate affects
 * every later lookup in that image.
 */
#include "core/Locale.h"

#include "core/Print.h"
#include "platform/arena/ByteSwap.h"

namespace {

using kestrel::LoadLE16;
using kestrel::LoadLE32;
using kestrel::StoreLE16;

const uint8_t* Bytes(const void* image) { return static_cast<const uint8_t*>(image); }

uint32_t LanguageCount(const void* image) { return LoadLE16(Bytes(image) + 12); }
uint32_t CurrentLanguage(const void* image) { return LoadLE16(Bytes(image) + 14); }

// The language is not tested here: callers pass the current one, which LOCALE_check and
// LOCALE_setstate keep below the count.
const uint8_t* LanguageBlock(const void* image, uint32_t language) {
  return Bytes(image) + LoadLE32(Bytes(image) + kLocaleHeaderBytes + 4 * language);
}

bool Fail(const char* fileName, const char* what, uint32_t value) {
  PRINT_string(PRINT_CHANNEL_ALERT, "LOCALE: %s: %s (%u)\n", fileName, what, value);
  return false;
}

// True when `count` 32-bit entries after a header of `header` bytes at `offset` fit.
bool TableFits(uint64_t offset, uint32_t header, uint64_t count, size_t size) {
  // The sum is made in 64 bits so that a huge count cannot wrap: 0x40000000 entries take 2^32
  // bytes, which 32-bit arithmetic would turn into 0 and accept.
  return offset + header + 4 * count <= size;
}

bool CheckText(const uint8_t* image, uint64_t offset, size_t size) {
  if (offset % 2 != 0) return false;
  // Only whole characters are read: with 7 bytes the last one starts at 4. An offset past the end
  // skips the loop and fails.
  for (uint64_t at = offset; at + 2 <= size; at += 2)
    if (LoadLE16(image + at) == 0) return true;
  return false;
}

bool CheckLanguage(const uint8_t* image, size_t size, uint32_t language, const char* fileName) {
  const uint32_t block = LoadLE32(image + kLocaleHeaderBytes + 4 * language);
  // Testing block > size first keeps the unsigned subtraction from wrapping.
  if (block > size || size - block < kLocaleLanguageHeaderBytes)
    return Fail(fileName, "language block outside the file, language", language);
  const uint32_t strings = LoadLE32(image + block + 12);
  if (!TableFits(block, kLocaleLanguageHeaderBytes, strings, size))
    return Fail(fileName, "string table runs past the end of the file, language", language);
  for (uint32_t i = 0; i < strings; ++i) {
    // Text offsets count from the language block, not from the image: a block at 32 with an entry
    // of 24 puts the text at 56.
    const uint64_t text = uint64_t{block} + LoadLE32(image + block + kLocaleLanguageHeaderBytes + 4 * i);
    if (!CheckText(image, text, size))
      return Fail(fileName, "text outside the file, unterminated or at an odd offset, string", i);
  }
  return true;
}

}  // namespace

bool LOCALE_check(const void* data, size_t size, const char* fileName) {
  const uint8_t* image = Bytes(data);
  // A null image gets through here, since address 0 is even, and is refused by the next test
  // before anything is read.
  if (reinterpret_cast<uintptr_t>(image) % 2 != 0) return Fail(fileName, "image at an odd address", 0);
  if (image == nullptr || size < kLocaleHeaderBytes) return Fail(fileName, "shorter than its header, bytes", uint32_t(size));
  const uint32_t languages = LanguageCount(image);
  if (languages == 0) return Fail(fileName, "no languages", 0);
  if (!TableFits(0, kLocaleHeaderBytes, languages, size))
    return Fail(fileName, "language table runs past the end of the file, languages", languages);
  if (CurrentLanguage(image) >= languages) return Fail(fileName, "current language out of range", CurrentLanguage(image));
  for (uint32_t language = 0; language < languages; ++language)
    if (!CheckLanguage(image, size, language, fileName)) return false;
  // Only the extent of the map is tested. The string indices in its entries are left to
  // LOCALE_getstr, which compares each with the current language's string count.
  if ((LoadLE32(image + 8) & kLocaleFlagIdMap) != 0) {
    const uint32_t map = LoadLE32(image + 4);
    if (map > size || size - map < kLocaleIdMapHeaderBytes) return Fail(fileName, "id map outside the file, offset", map);
    if (!TableFits(map, kLocaleIdMapHeaderBytes, LoadLE32(image + map + 8), size))
      return Fail(fileName, "id map runs past the end of the file, entries", LoadLE32(image + map + 8));
  }
  return true;
}

void* LOCALE_create(void* image, int32_t /*convert*/) { return image; }

void LOCALE_setstate(void* image, int32_t selector, int32_t value) {
  // The negative test comes first because the cast would turn -1 into 4294967295.
  if (selector != LOCALE_STATE_LANGUAGE || value < 0 || uint32_t(value) >= LanguageCount(image)) return;
  StoreLE16(static_cast<uint8_t*>(image) + 14, static_cast<uint16_t>(value));
}

int32_t LOCALE_getstate(const void* image, int32_t selector) {
  switch (selector) {
    case LOCALE_STATE_LANGUAGE:
      return int32_t(CurrentLanguage(image));
    case LOCALE_STATE_LANGUAGES:
      return int32_t(LanguageCount(image));
    case LOCALE_STATE_STRINGS:
      return int32_t(LoadLE32(LanguageBlock(image, CurrentLanguage(image)) + 12));
    case LOCALE_STATE_IDMAP:
      return (LoadLE32(Bytes(image) + 8) & kLocaleFlagIdMap) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

namespace {

// The string index of the id in the map, or -1: bisection over ids sorted ascending.
int64_t MapIndex(const void* image, int32_t id) {
  const uint8_t* map = Bytes(image) + LoadLE32(Bytes(image) + 4);
  // Ids are compared by their low 16 bits, so 0x10005 finds the entry for 5.
  const uint16_t key = static_cast<uint16_t>(id);
  int64_t low = 0;
  // Signed, so that an empty map gives high = -1 and the loop never runs.
  int64_t high = int64_t{LoadLE32(map + 8)} - 1;
  while (low <= high) {
    const int64_t middle = (low + high) / 2;
    const uint8_t* entry = map + kLocaleIdMapHeaderBytes + 4 * middle;
    const uint16_t entryId = LoadLE16(entry);
    if (entryId == key) return LoadLE16(entry + 2);
    if (entryId < key) low = middle + 1;
    else high = middle - 1;
  }
  return -1;
}

}  // namespace

const USTR* LOCALE_getstr(const void* image, int32_t id) {
  const int64_t index = LOCALE_getstate(image, LOCALE_STATE_IDMAP) != 0 ? MapIndex(image, id) : int64_t{id};
  const uint8_t* block = LanguageBlock(image, CurrentLanguage(image));
  // Covers an id missing from the map (-1), a negative id used directly as an index, and an index
  // beyond this language's strings.
  if (index < 0 || uint64_t(index) >= LoadLE32(block + 12)) return nullptr;
  const uint8_t* text = block + LoadLE32(block + kLocaleLanguageHeaderBytes + 4 * index);
  return reinterpret_cast<const USTR*>(text);
}

int32_t USTR_length(const USTR* text) {
  int32_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}
