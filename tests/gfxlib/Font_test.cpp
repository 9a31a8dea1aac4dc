// Bitmap fonts: file validation, character lookup (direct, case swap, code 127, line
// feed), kerning in both record sizes, batching through the array driver, the format
// buffer, and a line of the standard font drawn by the console driver into a frame
// compared with a checked-in picture.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "GraphicsFrameFixture.h"
#include "core/BigEndian.h"
#include "core/VOP.h"
#include "gfxlib/Font.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ZQGLFont.h"
#include "tools/writers/FontWriter.h"
#include "tools/writers/ShapeWriter.h"

using kestrel::tools::FontGlyph;
using kestrel::tools::FontKerning;
using kestrel::tools::FontSource;

namespace {

// A 16x16 tiled 4-bit sheet with a 16-entry palette.
std::vector<uint8_t> Sheet() {
  // At 4 bits a pixel, 16 x 16 pixels take 128 bytes, and 16 palette entries of 2 bytes take 32.
  // The sizes have to agree with the declared dimensions.
  kestrel::tools::ShapeEntry s;
  s.type = 24;
  s.width = s.height = 16;
  s.tiled = true;
  s.pixels.assign(128, 0x11);
  s.paletteType = 50;
  s.paletteEntries = 16;
  s.palette.assign(32, 0xFF);
  return kestrel::tools::WriteShapeFile({s});
}

// Upper-case A-C, code 127 and '(' with 4x4 glyphs advancing 5; "V" kerns -2 after "A".
FontSource Source(bool wide) {
  FontSource s;
  s.wideRecords = wide;
  // The two line height parts add up to 7 units, which the line feed and rectangle tests build on.
  s.lineHeight[0] = 6;
  s.lineHeight[1] = 1;
  // Codes are listed in ascending order with 127 last; the test for missing characters removes 127
  // with pop_back and depends on that place.
  for (uint16_t code : {uint16_t{'A'}, uint16_t{'B'}, uint16_t{'C'}, uint16_t{'V'}, uint16_t{127}})
    s.glyphs.push_back(FontGlyph{code, 4, 4, 0, 0, 5, 0, 0});
  s.kerning.push_back(FontKerning{'A', 'V', -2});
  s.sheet = Sheet();
  return s;
}

// The file in arena memory, checked.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }
  // Drivers are static to the font library, so they are taken out here, or the next test would
  // still draw through this one's recorder.
  void TearDown() override {
    FONT_installdriver(nullptr);
    FONT_installdriverextensions(nullptr);
    for (void* b : blocks) VOP_free(b);
  }
  FONT* Load(const std::vector<uint8_t>& file) {
    void* memory = VOP_allocalign("font test", static_cast<int32_t>(file.size()), 32, 0);
    // The block is recorded before the check, so the memory of a refused file is freed in TearDown
    // as well.
    blocks.push_back(memory);
    std::memcpy(memory, file.data(), file.size());
    if (!FONT_check(memory, static_cast<uint32_t>(file.size()), "test.fnt")) return nullptr;
    return FONT_create(memory);
  }
  std::vector<uint8_t> Write(const FontSource& source) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(kestrel::tools::WriteFontFile(source, file, error)) << error;
    return file;
  }
  std::vector<void*> blocks;
};

// Records every hand-over of the array driver.
std::vector<std::vector<FONTDRAWENTRY>> gHandOvers;
// The callback has no user argument, so it writes to a global. It copies the entries, which keeps
// each hand-over's size and contents readable after the draw call has returned.
void RecordArray(FONT*, const FONTDRAWENTRY* entries, int count) { gHandOvers.emplace_back(entries, entries + count); }
const FONTDRIVEREXT kRecorder{sizeof(FONTDRIVEREXT), &RecordArray, nullptr, nullptr};

// Draws at pen position (100, 50) and joins the hand-overs in order into one list. gHandOvers
// keeps the separate batches for tests that look at batch sizes, and is cleared first so that
// earlier draws don't mix in.
std::vector<FONTDRAWENTRY> DrawnGlyphs(FONT* font, const char* text) {
  gHandOvers.clear();
  FONT_installdriverextensions(&kRecorder);
  FONT_drawtexta(font, 100, 50, text);
  std::vector<FONTDRAWENTRY> all;
  for (const auto& h : gHandOvers) all.insert(all.end(), h.begin(), h.end());
  return all;
}

}  // namespace

TEST_F(FontTest, DamagedFilesAreRefused) {
  const std::vector<uint8_t> good = Write(Source(true));
  // The undamaged file has to load, otherwise the refusals below would prove nothing about the
  // damage.
  ASSERT_NE(Load(good), nullptr);
  // Header words 24 and 28 hold the file offsets of the kerning table and the glyph image,
  // big-endian. The cases use them to damage bytes inside those blocks.
  const uint32_t kern = kestrel::LoadBE32(good.data() + 24), image = kestrel::LoadBE32(good.data() + 28);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // The wide records are 16 bytes each and start at byte 128. Writing 'Z' at 128 + 16 changes the
  // second code, giving A, Z, C, which is no longer ascending. Writing 14 at 128 + 4 puts a glyph
  // 4 pixels wide and high at 14 to 18 in a sheet of 16.
  const Case cases[] = {
      {"cut inside the header", [](auto& f) { f.resize(100); }},
      {"cut inside the glyph image", [](auto& f) { f.resize(f.size() - 40); }},
      {"character count past the end", [](auto& f) { kestrel::StoreBE16(f.data() + 10, 5000); }},
      {"character table past the end", [](auto& f) { kestrel::StoreBE32(f.data() + 20, 0xFFFFFF00u); }},
      {"character table over the header", [](auto& f) { kestrel::StoreBE32(f.data() + 20, 16); }},
      {"codes out of order", [](auto& f) { kestrel::StoreBE16(f.data() + 128 + 16, 'Z'); }},
      {"kerning table outside the file", [](auto& f) { kestrel::StoreBE32(f.data() + 24, 0x7FFFFFF0u); }},
      {"kerning pair count past the end", [&](auto& f) { kestrel::StoreBE32(f.data() + kern, 100000); }},
      {"a character's pairs past the table", [](auto& f) { kestrel::StoreBE16(f.data() + 128 + 12, 9); }},
      {"image offset outside the file", [](auto& f) { kestrel::StoreBE32(f.data() + 28, 0xFFFFFFF0u); }},
      {"image of an unknown type", [&](auto& f) { f[image] = 0x42; }},
      {"image not tiled", [&](auto& f) { f[image + 12] &= 0xDF; }},
      {"palette link past the end", [&](auto& f) { kestrel::StoreBE32(f.data() + image, 0x18000000u | 0x7FFFF0u); }},
      {"glyph outside the image", [](auto& f) { kestrel::StoreBE16(f.data() + 128 + 4, 14); }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so a refusal comes from that one change.
    std::vector<uint8_t> file = good;
    c.damage(file);
    EXPECT_EQ(Load(file), nullptr) << c.what;
  }
}

// The pen advances 5 after the first glyph, and the pair A, V takes 2 off, so V lands at 103;
// after B, which has no pair, it lands at 105.
TEST_F(FontTest, KerningMovesThePenInBothRecordSizes) {
  for (bool wide : {false, true}) {
    FONT* font = Load(Write(Source(wide)));
    ASSERT_NE(font, nullptr);
    const auto kerned = DrawnGlyphs(font, "AV");
    const auto plain = DrawnGlyphs(font, "BV");
    ASSERT_EQ(kerned.size(), 2u);
    EXPECT_EQ(kerned[1].x, 100 + 5 - 2) << wide;
    EXPECT_EQ(plain[1].x, 100 + 5) << wide;
    const FONTCHAR* v = kerned[1].record;
    // The lookup starts from the right-hand glyph's record and takes the code to its left, so the
    // pair A, V is found under V.
    EXPECT_EQ(FONT_getkern(font, v, 'A'), -2);
    EXPECT_EQ(FONT_getkern(font, v, 'C'), 0);
  }
}

TEST_F(FontTest, ThreeHundredGlyphsGoOutAsHandOversOf128And128And44) {
  FONT* font = Load(Write(Source(false)));
  ASSERT_NE(font, nullptr);
  // The returned list is not needed here; the batch sizes are read from gHandOvers. 300 = 128 +
  // 128 + 44, so the last, partly filled batch must be sent too.
  DrawnGlyphs(font, std::string(300, 'A').c_str());
  ASSERT_EQ(gHandOvers.size(), 3u);
  EXPECT_EQ(gHandOvers[0].size(), 128u);
  EXPECT_EQ(gHandOvers[1].size(), 128u);
  EXPECT_EQ(gHandOvers[2].size(), 44u);
}

TEST_F(FontTest, LineFeedReturnsToTheStartOneScaledLineDown) {
  FONT* font = Load(Write(Source(false)));
  ASSERT_NE(font, nullptr);
  // (6 + 1) x 1.5 = 10.5, truncated to 10; a scale whose line lies past the integers
  // still moves the pen down by the whole line, never by a wrapped one.
  const struct {
    // For -1.5 the product is -10.5 and truncation goes towards zero, giving -10, not -11. For 1e9
    // the line is 7e9, beyond a 32-bit integer.
    float scaleY, lineDown;
  } cases[] = {{1.5f, 10.0f}, {-1.5f, -10.0f}, {1e9f, 7e9f}};
  for (const auto& c : cases) {
    font->scaleY = c.scaleY;
    const auto glyphs = DrawnGlyphs(font, "A\nB");
    // The line feed itself produces no glyph, so only A and B are recorded.
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(glyphs[1].x, 100.0f) << c.scaleY;
    EXPECT_EQ(glyphs[1].y, 50.0f + c.lineDown) << c.scaleY;
  }
}

TEST_F(FontTest, MissingCharactersUseTheOtherCaseThenCode127) {
  FONT* font = Load(Write(Source(false)));
  ASSERT_NE(font, nullptr);
  // The literal is split because a hex escape takes every hex digit that follows: "\x01c" would be
  // the single character 0x1C. Lower-case b and c have no glyph and fall back to B and C, while
  // code 1 has no other case and ends at 127.
  const auto glyphs = DrawnGlyphs(font, "b\x01" "c");
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0].record->code, 'B');
  EXPECT_EQ(glyphs[1].record->code, 127);
  EXPECT_EQ(glyphs[2].record->code, 'C');
  // Without code 127 the character is skipped and the pen does not move.
  FontSource source = Source(false);
  source.glyphs.pop_back();
  FONT* no127 = Load(Write(source));
  const auto skipped = DrawnGlyphs(no127, "A\x01" "B");
  ASSERT_EQ(skipped.size(), 2u);
  // A is drawn at 100 and advances 5, so B follows directly at 105.
  EXPECT_EQ(skipped[1].x, 105.0f);
}

TEST_F(FontTest, SwitchCasePairsLettersOnly) {
  // In Latin-1 the two cases lie 0x20 apart, as 0xC0 and 0xE0 do. The signs 0xD7 and 0xF7 have the
  // same distance but are not letters, so they give 0 like the digit.
  const uint32_t cases[][2] = {{'a', 'A'}, {'Z', 'z'}, {0xC0, 0xE0}, {0xFE, 0xDE}, {0xD7, 0}, {0xF7, 0}, {'1', 0}};
  for (const auto& c : cases) EXPECT_EQ(FONT_switchcase(c[0]), c[1]) << c[0];
}

TEST_F(FontTest, RectCoversTheGlyphsAndIsZeroForEmptyText) {
  FONT* font = Load(Write(Source(false)));
  ASSERT_NE(font, nullptr);
  // Starting from -1 shows that the call writes zeros for empty text instead of leaving the
  // outputs alone.
  float x = -1, y = -1, w = -1, h = -1;
  FONT_getrecta(font, "", &x, &y, &w, &h);
  EXPECT_EQ(x + y + w + h, 0.0f);
  // Each output pointer may be null on its own; the calls below leave out different ones.
  FONT_getrecta(font, "AB\nC", &x, &y, nullptr, &h);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(h, 7.0f + 4.0f);  // one line down, then a glyph 4 high
  FONT_getrecta(font, "AB", nullptr, nullptr, &w, nullptr);
  // The last glyph counts with its width of 4, not its advance of 5, so "AB" is 9 wide and not 10.
  EXPECT_EQ(w, 5.0f + 4.0f);
}

TEST_F(FontTest, FormattedTextIsCutAtTheFormatBuffer) {
  FONT* font = Load(Write(Source(false)));
  ASSERT_NE(font, nullptr);
  gHandOvers.clear();
  FONT_installdriverextensions(&kRecorder);
  const std::string longText(20000, 'A');
  FONT_drawtextfa(font, 0, 0, "%s", longText.c_str());
  size_t drawn = 0;
  for (const auto& h : gHandOvers) drawn += h.size();
  // One byte of the buffer goes to the terminating zero. The glyphs are summed over the hand-overs
  // because the text goes out in batches.
  EXPECT_EQ(drawn, size_t{FONT_FORMAT_BUFFER_BYTES - 1});
}

TEST_F(FontTest, WriterRefusesSourcesItCannotWrite) {
  struct Case {
    const char* what;
    std::function<void(FontSource&)> change;
  };
  const Case cases[] = {
      {"repeated code", [](FontSource& s) { s.glyphs.push_back(s.glyphs[0]); }},
      {"kerning for a missing character", [](FontSource& s) { s.kerning.push_back(FontKerning{'A', 'Q', 1}); }},
      {"advance too wide for 12-byte records", [](FontSource& s) { s.glyphs[0].advance = 300; }},
      {"no sheet", [](FontSource& s) { s.sheet.clear(); }},
  };
  // A refused source must give a message as well as false, so both are checked for each case.
  for (const Case& c : cases) {
    FontSource source = Source(false);
    c.change(source);
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(kestrel::tools::WriteFontFile(source, file, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  FontSource parsed;
  std::string sheet, error;
  EXPECT_TRUE(kestrel::tools::ParseFontSource("records 16\nsheet a.gsh\nglyph 65 4 4 0 0 5 0 0\nkern 65 65 -1\n",
                                              parsed, sheet, error)) << error;
  // The parser returns the sheet's path separately and succeeds although no such image has been
  // supplied; reading it is left to the caller.
  EXPECT_EQ(sheet, "a.gsh");
  EXPECT_FALSE(kestrel::tools::ParseFontSource("glyph 65 4 4 0 0 5 0 900\n", parsed, sheet, error));
  // Searching backwards from position 0 is a prefix test: the message has to begin with the line
  // number.
  EXPECT_EQ(error.rfind("line 1", 0), 0u);
}

namespace {

class FontFrameTest : public gfxtest::GraphicsFrame {
 protected:
  // The base fixture comes first because it provides the context. The drivers are installed before
  // FONT_init, and TearDown undoes the steps in reverse, so the font is restored while its driver
  // and the context still exist.
  void SetUp() override {
    GraphicsFrame::SetUp();
    context->SetupFrameBuffers();
    context->SetSyncToVBL(true);
    FONT_installdriver(&ZQGL::ZQGLFont::kDriver);
    FONT_installdriverextensions(&ZQGL::ZQGLFont::kExtensions);
    FONT_init();
  }
  void TearDown() override {
    FONT_restore();
    FONT_installdriver(nullptr);
    FONT_installdriverextensions(nullptr);
    GraphicsFrame::TearDown();
  }
};

}  // namespace

TEST_F(FontFrameTest, StandardFontLineReachesTheFrame) {
  ASSERT_NE(FONTstand, nullptr);
  ZQGL::ViewPort* screen = context->NewViewPort();
  screen->SetShape(0, 0, 640, 448, 0, 1);
  screen->SetOrthographicScreenSpace(0, 1);
  screen->SetBackgroundColour(ZQGL::Colour{20, 30, 90, 255});
  for (int frame = 0; frame < 2; ++frame) {
    context->BeginFrame();
    screen->BeginView();
    screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
    FONT_drawtexta(FONTstand, 40, 40, "Kestrel 1.0: AV, Wq!");
    screen->EndView();
    context->EndFrame();
  }
  // The picture is compared after the frame ends have been processed, and the viewport is deleted
  // only after that.
  WaitForFrameEnds();
  ExpectPicture("font_standard_line");
  context->DeleteViewPort(screen);
}
