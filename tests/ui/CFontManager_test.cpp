// The HUD's font manager over an archive kestrel-pack builds: the slot table of each
// type (every pixel size to the smallest font at least that tall), FindFont's scale
// and its fall back to the default type, the archive limits it refuses with a message
// naming the member, and the word wrap of 16-bit text.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "effects/CFont.h"
#include "tests/ui/HudFontDisc.h"
#include "ui/hud/CFontManager.h"

namespace font_manager_test {
namespace {

using kestrel::tools::FontArchiveEntry;
using hudtest::kFontType;

uint32_t Type(const char* name) { return ZQ::CRC32::CalcString(name); }

std::vector<unsigned short> Wide(const std::string& text) {
  std::vector<unsigned short> wide(text.begin(), text.end());
  wide.push_back(0);
  return wide;
}

std::string Narrow(const unsigned short* text) {
  std::string narrow;
  for (; *text != 0; ++text) narrow.push_back(*text == 10 ? '\n' : static_cast<char>(*text));
  return narrow;
}

TEST(FontManager, EachSizeTakesTheSmallestFontAtLeastThatTallAndTheScaleDrawsItAtTheSize) {
  hudtest::HudFontDisc disc({{kFontType, 12}, {kFontType, 16}, {kFontType, 24}});
  CFontManager& fonts = *CFontManager::GetInstance();
  ASSERT_EQ(fonts.GetTypeCount(), 1);
  const struct {
    int size;
    float height;  // of the font found
  } cases[] = {{1, 12}, {12, 12}, {13, 16}, {16, 16}, {17, 24}, {20, 24}, {24, 24}, {36, 24}, {60, 24}, {0, 12}};
  for (const auto& c : cases) {
    CFont* font = nullptr;
    float scale = 0.0f, descent = -1.0f;
    ASSERT_TRUE(fonts.FindFont(Type(kFontType), c.size, &font, &scale, &descent)) << c.size;
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetHeight(), c.height) << c.size;
    EXPECT_FLOAT_EQ(scale, static_cast<float>(std::max(c.size, 1)) / c.height) << c.size;
    EXPECT_GE(descent, 0.0f);
  }
  // A type that is not loaded draws in the default one.
  CFont* fallback = nullptr;
  float scale = 0.0f;
  ASSERT_TRUE(fonts.FindFont(Type("Courier"), 20, &fallback, &scale, nullptr));
  EXPECT_EQ(fallback->GetHeight(), 24.0f);
  EXPECT_FLOAT_EQ(scale, 20.0f / 24.0f);
  EXPECT_NE(fonts.GetFontType(kFontType), nullptr);
  EXPECT_EQ(fonts.GetFontType("Courier"), nullptr);
}

TEST(FontManager, WithoutAnyFontNothingIsFoundAndTheOutputsStay) {
  hudtest::HudFontDisc disc({});
  CFont* font = reinterpret_cast<CFont*>(8);
  float scale = 3.0f;
  EXPECT_FALSE(CFontManager::GetInstance()->FindFont(Type(kFontType), 16, &font, &scale, nullptr));
  EXPECT_EQ(font, nullptr) << "the font out is cleared";
  EXPECT_EQ(scale, 3.0f);
}

// A fourth size of a type, a ninth type and members whose names cannot be read are
// refused, each with a message naming the member; the rest load.
TEST(FontManager, TheArchiveLimitsAreRefusedNamingTheMember) {
  std::vector<FontArchiveEntry> fonts = {{kFontType, 12}, {kFontType, 16}, {kFontType, 24}, {kFontType, 32}};
  for (int type = 1; type <= 8; ++type) fonts.push_back({"Type" + std::to_string(type), 16});
  const std::string longName = std::string(60, 'x') + "_16.fnt";
  testing::internal::CaptureStdout();
  hudtest::HudFontDisc disc(fonts, {{longName, {1, 2, 3}}, {"nosize.fnt", {1, 2, 3}}, {"Broken_16.fnt", {1, 2, 3}}});
  const std::string said = testing::internal::GetCapturedStdout();
  CFontManager& fonts8 = *CFontManager::GetInstance();
  EXPECT_EQ(fonts8.GetTypeCount(), CFontManager::kMaxTypes);
  ASSERT_NE(fonts8.GetFontType(kFontType), nullptr);
  EXPECT_EQ(fonts8.GetFontType(kFontType)->m_sizeCount, CFontType::kMaxSizes);
  EXPECT_EQ(fonts8.GetFontType("Type8"), nullptr);
  for (const char* expected : {"Futura Std Condensed ExtBd_32.fnt refused", "Type8_16.fnt refused",
                               "longer than 47 characters", "nosize.fnt is not named type_size.ext"}) {
    EXPECT_NE(said.find(expected), std::string::npos) << expected << "\n" << said;
  }
  // The 32-pixel font was refused: the tallest sizes keep the 24-pixel one.
  CFont* font = nullptr;
  ASSERT_TRUE(fonts8.FindFont(Type(kFontType), 30, &font, nullptr, nullptr));
  EXPECT_EQ(font->GetHeight(), 24.0f);
}

TEST(FontManager, TheWrapBreaksAtSpacesWithinTheWidthAndGivesTheWidestLineAndTheHeight) {
  hudtest::HudFontDisc disc({{kFontType, 16}});
  CFont* font = nullptr;
  ASSERT_TRUE(CFontManager::GetInstance()->FindFont(Type(kFontType), 16, &font, nullptr, nullptr));
  font->SetScale(1.0f, 1.0f);
  const auto width = [&](const std::string& text) {
    std::vector<unsigned short> wide = Wide(text);
    float w = 0.0f, h = 0.0f;
    font->GetRenderedSizeW(wide.data(), w, h);
    return static_cast<int>(w);
  };
  const int pair = width("aaa") + width(" bbb");
  // Each word is measured with its leading space; a line the wrap broke starts with the
  // word measured before its space became the break, an explicit line without it.
  const struct {
    const char* text;
    int maxWidth;
    const char* wrapped;
    int lines;
    int widest;
  } cases[] = {
      {"aaa bbb ccc", pair, "aaa bbb\nccc", 2, std::max(pair, width(" ccc"))},
      {"aaa bbb ccc", pair - 1, "aaa\nbbb\nccc", 3, std::max({width("aaa"), width(" bbb"), width(" ccc")})},
      {"aaa\rbbb", 1000, "aaa\nbbb", 2, std::max(width("aaa"), width("bbb"))},  // a carriage return is a line feed
      {"aaaaaaaaaaaa bbb", width("aaa"), "aaaaaaaaaaaa\nbbb", 2,
       std::max(width("aaaaaaaaaaaa"), width(" bbb"))},  // a word wider than the width keeps its line
      {"", 100, "", 1, 0},
  };
  for (const auto& c : cases) {
    std::vector<unsigned short> text = Wide(c.text);
    int widest = -1, height = -1;
    CFontManager::FormatTextToFitWidth(text.data(), font, c.maxWidth, &widest, &height);
    EXPECT_EQ(Narrow(text.data()), c.wrapped) << c.text;
    EXPECT_EQ(height, c.lines * 16) << c.text;
    EXPECT_EQ(widest, c.widest) << c.text;
  }
  // No width: nothing changes.
  std::vector<unsigned short> text = Wide("aaa bbb");
  CFontManager::FormatTextToFitWidth(text.data(), font, 0, nullptr, nullptr);
  EXPECT_EQ(Narrow(text.data()), "aaa bbb");
}

}  // namespace
}  // namespace font_manager_test
