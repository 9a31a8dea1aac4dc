// Locale string images: lookups by index and through the id map, language switching,
// and images refused whole before use.

#include "core/Locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "tools/writers/LocaleWriter.h"

namespace {

using kestrel::tools::LocaleSource;

// Turns a text source into a checked, ready image in three stages: parse, write, then LOCALE_check
// before LOCALE_create. The checks are EXPECT rather than ASSERT because ASSERT needs a void
// function. Returning the vector keeps its heap buffer, so the image stays at the address given to
// LOCALE_create.
std::vector<uint8_t> BuildLocale(const std::string& text) {
  LocaleSource source;
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(kestrel::tools::ParseLocaleSource(text, source, error)) << error;
  EXPECT_TRUE(kestrel::tools::WriteLocaleImage(source, image, error)) << error;
  EXPECT_TRUE(LOCALE_check(image.data(), image.size(), "test.loc"));
  LOCALE_create(image.data(), 1);
  return image;
}

// Copies a string so it can be compared and printed by the test macros. A null result becomes
// "(null)", which makes a failed lookup a plain mismatch instead of a null dereference.
std::u16string Text(const USTR* text) {
  if (text == nullptr) return u"(null)";
  return std::u16string(text, text + USTR_length(text));
}

// The first language has three strings, the last one empty because its text line has nothing after
// the keyword. The second has one, so the two counts differ and a lookup that used the wrong count
// would show.
constexpr char kTwoLanguages[] =
    "language\n"
    "text Yes\n"
    "text No\n"
    "text\n"
    "language\n"
    "text Oui\n";

TEST(Locale, IndexLookupEndsAtTheCurrentLanguagesCount) {
  std::vector<uint8_t> image = BuildLocale(kTwoLanguages);
  EXPECT_EQ(LOCALE_getstate(image.data(), LOCALE_STATE_LANGUAGES), 2);
  EXPECT_EQ(LOCALE_getstate(image.data(), LOCALE_STATE_IDMAP), 0);
  EXPECT_EQ(LOCALE_getstate(image.data(), LOCALE_STATE_STRINGS), 3);
  // A selector the image does not know reads as 0.
  EXPECT_EQ(LOCALE_getstate(image.data(), 9), 0);
  EXPECT_EQ(Text(LOCALE_getstr(image.data(), 0)), u"Yes");
  EXPECT_EQ(Text(LOCALE_getstr(image.data(), 2)), u"");  // the last string
  EXPECT_EQ(USTR_length(LOCALE_getstr(image.data(), 2)), 0);
  EXPECT_EQ(LOCALE_getstr(image.data(), 3), nullptr);  // the count itself
  EXPECT_EQ(LOCALE_getstr(image.data(), -1), nullptr);

  // From here the same image answers from the second language: index 0 moves from "Yes" to "Oui",
  // and index 1, valid before the switch, is now past the end.
  LOCALE_setstate(image.data(), LOCALE_STATE_LANGUAGE, 1);
  EXPECT_EQ(LOCALE_getstate(image.data(), LOCALE_STATE_LANGUAGE), 1);
  EXPECT_EQ(LOCALE_getstate(image.data(), LOCALE_STATE_STRINGS), 1);
  EXPECT_EQ(Text(LOCALE_getstr(image.data(), 0)), u"Oui");
  EXPECT_EQ(LOCALE_getstr(image.data(), 1), nullptr);

  // A language the image does not have, and other selectors, change nothing.
  LOCALE_setstate(image.data(), LOCALE_STATE_LANGUAGE, 2);
  LOCALE_setstate(image.data(), 1, 0);
  EXPECT_EQ(LOCALE_getstate(image.data(), LOCALE_STATE_LANGUAGE), 1);
}

// With a map present, the argument to LOCALE_getstr is an id and not an index. Id 7 leads to index
// 0 and id 0xF000 to index 1, although the source lists them in the opposite order.
TEST(Locale, IdMapLooksUpTheLow16BitsAndMissesGiveNull) {
  std::vector<uint8_t> image = BuildLocale(
      "map 0xF000 1\n"
      "map 7 0\n"
      "map 30 5\n"  // an index past the strings
      "language\n"
      "text seven\n"
      "text high\n");
  EXPECT_EQ(LOCALE_getstate(image.data(), LOCALE_STATE_IDMAP), 1);
  EXPECT_EQ(Text(LOCALE_getstr(image.data(), 7)), u"seven");
  // 0x1F000 keeps 0xF000 as its low 16 bits. Read as a signed 16-bit number that would be -4096
  // and would sort below 7.
  EXPECT_EQ(Text(LOCALE_getstr(image.data(), 0x1F000)), u"high");  // compared as unsigned 16 bits
  EXPECT_EQ(LOCALE_getstr(image.data(), 8), nullptr);
  EXPECT_EQ(LOCALE_getstr(image.data(), 30), nullptr);
}

TEST(Locale, DamagedImagesAreRefusedWithTheFileName) {
  const std::vector<uint8_t> good = BuildLocale("map 1 0\nlanguage\ntext abc\n");
  struct Case {
    const char* what;
    size_t size;
    size_t at;  // byte to overwrite with `value` (32-bit), or SIZE_MAX
    uint32_t value;
    bool sixteen;
  };
  // The offsets of the language block and of the id map are read from the good image, so the cases
  // below damage the intended fields without fixed positions for them.
  const size_t block = kestrel::LoadLE32(good.data() + 16);
  const size_t map = kestrel::LoadLE32(good.data() + 4);
  const Case cases[] = {
      {"short header", 15, SIZE_MAX, 0, false},
      {"no languages", good.size(), 12, 0, true},
      {"language table past the end", good.size(), 12, 2000, true},
      {"current language", good.size(), 14, 1, true},
      {"block outside", good.size(), 16, uint32_t(good.size()), false},
      {"string count", good.size(), block + 12, 1000, false},
      {"string offset", good.size(), block + 16, 0xFFFFFFF0u, false},
      {"odd string offset", good.size(), block + 16, 21, false},
      {"unterminated", good.size() - 2, SIZE_MAX, 0, false},
      {"map offset", good.size(), 4, uint32_t(good.size() - 4), false},
      {"map entries", good.size(), map + 8, 0x40000000u, false},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so one case's change cannot cause the next case's refusal.
    std::vector<uint8_t> image = good;
    if (c.at != SIZE_MAX) {
      if (c.sixteen) kestrel::StoreLE16(image.data() + c.at, uint16_t(c.value));
      else kestrel::StoreLE32(image.data() + c.at, c.value);
    }
    testing::internal::CaptureStdout();
    // Truncation is tested by passing a smaller size; the vector itself keeps its full length.
    EXPECT_FALSE(LOCALE_check(image.data(), c.size, "bad.loc")) << c.what;
    EXPECT_NE(testing::internal::GetCapturedStdout().find("bad.loc"), std::string::npos) << c.what;
  }
}

TEST(Locale, WriterRefusesMalformedSources) {
  LocaleSource source;
  std::string error;
  EXPECT_FALSE(kestrel::tools::ParseLocaleSource("text before\n", source, error));
  EXPECT_FALSE(kestrel::tools::ParseLocaleSource("map 70000 0\n", source, error));
  std::vector<uint8_t> image;
  EXPECT_FALSE(kestrel::tools::WriteLocaleImage(LocaleSource{}, image, error));
  // This source does have a language, unlike the empty one above, but it maps id 3 to both index 0
  // and index 1, which would make a lookup ambiguous.
  LocaleSource twice;
  twice.hasIdMap = true;
  twice.idMap = {{3, 0}, {3, 1}};
  twice.languages.emplace_back();
  EXPECT_FALSE(kestrel::tools::WriteLocaleImage(twice, image, error));
}

}  // namespace
