#pragma once
// Locale string tables: a self-contained image (".loc") of 16-bit texts in several
// languages, loaded whole and used in place. Every field is little-endian and is read
// byte by byte, so the image needs no alignment; texts are read as 16-bit characters
// and so must start on an even offset.
//
// Image header: 4 free bytes, the id map's offset (read when flag bit 0 is set), the
// flags, the language count (16-bit), the current language (16-bit), then one 32-bit
// offset per language. A language block: 12 free bytes, the string count, then one
// 32-bit offset per string, from the block's start. The id map: 8 free bytes, the
// entry count, 4 free bytes, then {16-bit id, 16-bit string index} entries sorted by
// id. A text is a run of 16-bit characters ended by a 0.
//
// An image is outside input: LOCALE_check looks at it whole before anything else
// reads it. The other functions trust an image that passed.

#include <cstddef>
#include <cstdint>

using USTR = uint16_t;  // one character of a locale text, in the machine's byte order

inline constexpr uint32_t kLocaleHeaderBytes = 16;
inline constexpr uint32_t kLocaleLanguageHeaderBytes = 16;
inline constexpr uint32_t kLocaleIdMapHeaderBytes = 16;
inline constexpr uint32_t kLocaleFlagIdMap = 1;

// LOCALE_getstate selectors.
enum : int32_t {
  LOCALE_STATE_LANGUAGE = 0,
  LOCALE_STATE_LANGUAGES = 1,
  LOCALE_STATE_STRINGS = 2,
  LOCALE_STATE_IDMAP = 3,
};

// True when every offset, count and text of the image lies inside its `size` bytes,
// each text is ended by a 0 character, texts start on even offsets, the image has at
// least one language and its current language is one of them. Otherwise prints
// "LOCALE: FILE: what is wrong" on the alert channel and returns false.
bool LOCALE_check(const void* image, size_t size, const char* fileName);

// Puts the texts into the machine's byte order when `convert` is non-zero. The file's
// order is little-endian, as is the host's, so the image already is in that order.
// Returns the image.
void* LOCALE_create(void* image, int32_t convert);
// Selector 0 stores value as the current language; a value outside the image's
// languages and every other selector change nothing.
void LOCALE_setstate(void* image, int32_t selector, int32_t value);
// 0 the current language, 1 the language count, 2 the string count of the current
// language, 3 the id-map flag (0 or 1); any other selector 0.
int32_t LOCALE_getstate(const void* image, int32_t selector);
// The text for the id in the current language, or null. With an id map the id's low
// 16 bits are looked up in it; without one the id is the string index.
const USTR* LOCALE_getstr(const void* image, int32_t id);
// The number of characters before the terminating 0.
int32_t USTR_length(const USTR* text);
