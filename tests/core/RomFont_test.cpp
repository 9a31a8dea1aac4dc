// The built-in font: its text source, the file the writer builds from it, and how the
// platform checks, loads and serves it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "platform/arena/ByteSwap.h"
#include "platform/os/OSFont.h"
#include "tools/writers/RomFontWriter.h"

using kestrel::StoreBE16;
using kestrel::StoreBE32;

namespace {

using kestrel::tools::ParseRomFontSource;
using kestrel::tools::RomFontSource;
using kestrel::tools::WriteRomFontFile;

// Two glyphs in 4x3 cells: 'A' (3 wide, a diagonal) and '?' (the invalid one, 2 wide).
const char* const kSmallFont =
    "cell 4 3\nascent 2\ndescent 1\ninvalid 0x3F\n"
    "char 0x3F question\n##\n.#\n#.\n"
    "char 0x41 A\n#..\n.#.\n..#\n";

// Builds the font file for a source that is expected to parse. A parse error is reported with
// EXPECT, as a function returning a value can't use ASSERT.
std::vector<uint8_t> BuildFont(const char* source) {
  RomFontSource font;
  std::string error;
  EXPECT_TRUE(ParseRomFontSource(source, font, error)) << error;
  return WriteRomFontFile(font);
}

// Writes the bytes to a new file and returns its path. mkstemp replaces the X characters in
// pattern itself, so the array holds the real name afterwards. The caller has to remove the file.
std::string TempFile(const std::vector<uint8_t>& bytes) {
  char pattern[] = "/tmp/kestrel-romfont-XXXXXX";
  const int fd = mkstemp(pattern);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return pattern;
}

// Texel (x, y) of an I4 sheet tiled 8x8.
int Texel(const uint8_t* sheet, uint32_t sheetWidth, uint32_t x, uint32_t y) {
  // A tile takes 32 bytes: eight rows of four bytes, two texels to a byte. Texel (10, 2) is in
  // tile 1, so its byte is 1 * 32 + 2 * 4 + 2 / 2 = 41, and being even it takes the high half.
  const uint8_t byte = sheet[((y / 8) * (sheetWidth / 8) + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2];
  return x % 2 == 0 ? byte >> 4 : byte & 0xF;
}

// Gives each test a font buffer and a Load that goes through a real file. Each load writes a new
// file, and TearDown removes them all.
class LoadedFont : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    buffer_ = static_cast<OSFontHeader*>(
        VOP_allocalign("font test", static_cast<int32_t>(OS_FONT_BUFFER_SIZE), 32, 0));
    ASSERT_NE(buffer_, nullptr);
  }
  void TearDown() override {
    // The font file setting is global, so it is cleared before the file it names is deleted.
    OSSetFontFile(nullptr);
    for (const std::string& path : files_) std::remove(path.c_str());
    VOP_free(buffer_);
  }
  bool Load(const std::vector<uint8_t>& bytes) {
    // The path is stored before loading, so files_.back() names the file just tried even when the
    // load fails.
    files_.push_back(TempFile(bytes));
    OSSetFontFile(files_.back().c_str());
    return OSInitFont(buffer_);
  }
  std::vector<std::string> files_;
  OSFontHeader* buffer_ = nullptr;
};

TEST(RomFontSource, TheShippedSourceBuildsAValidFont) {
  std::ifstream in(KESTREL_SOURCE_DIR "/tools/romfont/RomFont.txt");
  // The braces matter: with round brackets this line could be read as the declaration of a
  // function.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  RomFontSource font;
  std::string error;
  ASSERT_TRUE(ParseRomFontSource(text, font, error)) << error;
  const std::vector<uint8_t> file = WriteRomFontFile(font);
  OSFontMetrics metrics{};
  EXPECT_TRUE(OSCheckFont(file.data(), file.size(), &metrics, &error)) << error;
  EXPECT_EQ(metrics.firstChar, 0x20);
  EXPECT_EQ(metrics.lastChar, 0xFC);
}

TEST(RomFontSource, BadSourcesAreRefusedWithTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"char 0x41 A\n#\n", "line 1: char before cell"},
      {"cell 2 2\ninvalid 0x41\nchar 0x41 A\n#x\n..\n", "line 4: glyph rows"},
      {"cell 2 2\ninvalid 0x41\nchar 0x41 A\n##\n.\n", "line 5: glyph rows"},
      {"cell 2 2\ninvalid 0x41\nchar 0x41 A\n###\n...\n", "line 4: glyph rows"},
      {"cell 2 2\ninvalid 0x41\nchar 0x41 A\n##\n", "line 5: glyph ends early"},
      {"cell 2 2\nchar 0x41 A\n##\n..\n", "the invalid character has no glyph"},
      {"cell 2 2\nascent 2\ndescent 1\ninvalid 0x41\nchar 0x41 A\n##\n..\n", "ascent + descent"},
      {"cell 2 2\nwidth 3\n", "line 2: unknown directive"},
  };
  for (const auto& c : cases) {
    RomFontSource font;
    std::string error;
    EXPECT_FALSE(ParseRomFontSource(c.text, font, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
  }
}

TEST_F(LoadedFont, CharactersGiveTheirCellWidthAndSheet) {
  ASSERT_TRUE(Load(BuildFont(kSmallFont)));
  const OSFontMetrics* m = OSGetFontMetrics();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->cellHeight, 3);
  EXPECT_EQ(m->ascent, 2);
  void* image = nullptr;
  int32_t x = -1, y = -1, width = -1;
  const char* text = "A\x7F";
  const char* next = OSGetFontTexture(text, &image, &x, &y, &width);
  // The return value points at the next character, so a caller walks a text by passing it back in.
  EXPECT_EQ(next, text + 1);
  // 'A' is cell 0x41 - 0x3F = 2 of the first row.
  EXPECT_EQ(x, 8);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(width, 3);
  const auto* sheet = static_cast<const uint8_t*>(image);
  // The diagonal of 'A' starts at x = 8: its top row lights only the first texel and its third row
  // the one at x = 10. A '#' in the source becomes the full value 15.
  EXPECT_EQ(Texel(sheet, m->sheetWidth, 8, 0), 0xF);
  EXPECT_EQ(Texel(sheet, m->sheetWidth, 9, 0), 0);
  EXPECT_EQ(Texel(sheet, m->sheetWidth, 10, 2), 0xF);
  // 0x7F is outside the font: the invalid character's cell.
  OSGetFontTexture(next, &image, &x, &y, &width);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(width, 2);
  // 0x40 lies in the range without a glyph: it was given the invalid one's.
  OSGetFontTexture("@", &image, &x, &y, &width);
  // Cell 0x40 - 0x3F = 1, at 4 texels a cell, starts at x = 4. The width of 2 and the lit corner
  // come from the '?' glyph.
  EXPECT_EQ(x, 4);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(Texel(sheet, m->sheetWidth, 4, 0), 0xF);
}

TEST_F(LoadedFont, DamagedFilesAreRefusedNamingTheFileAndTheFault) {
  const std::vector<uint8_t> good = BuildFont(kSmallFont);
  struct Damage {
    const char* error;
    void (*apply)(std::vector<uint8_t>&);
  };
  // The small font covers 0x3F to 0x41. Storing 0x3E at offset 8 puts the last character before
  // the first, while 0xFF asks for 193 characters. The image offset 0xFFFFFFE0 is so near the top
  // of 32 bits that adding an image size to it could wrap. A glyph width of 5 exceeds the cell
  // width of 4.
  const Damage cases[] = {
      {"shorter than its header", [](std::vector<uint8_t>& f) { f.resize(20); }},
      {"bad magic", [](std::vector<uint8_t>& f) { f[0] = 'X'; }},
      {"size word", [](std::vector<uint8_t>& f) { f.pop_back(); }},
      {"larger than 131360 bytes", [](std::vector<uint8_t>& f) { f.resize(OS_FONT_BUFFER_SIZE + 1); }},
      {"bad character range", [](std::vector<uint8_t>& f) { StoreBE16(&f[8], 0x3E); }},
      {"more characters than cells", [](std::vector<uint8_t>& f) { StoreBE16(&f[8], 0xFF); }},
      {"invalid character outside", [](std::vector<uint8_t>& f) { StoreBE16(&f[10], 0x20); }},
      {"cells exceed the sheet", [](std::vector<uint8_t>& f) { StoreBE16(&f[20], 9); }},
      {"sheet image outside", [](std::vector<uint8_t>& f) { StoreBE32(&f[36], 0xFFFFFFE0); }},
      {"wider than its cell", [](std::vector<uint8_t>& f) { f[kFontHeaderSize] = 5; }},
      {"sheet image size", [](std::vector<uint8_t>& f) { StoreBE32(&f[40], 64); }},
  };
  // The good font is loaded first, so that there is one to remain in use after each refusal.
  ASSERT_TRUE(Load(good));
  for (const Damage& c : cases) {
    std::vector<uint8_t> bad = good;
    c.apply(bad);
    // The reason for a refusal is printed to standard output, which is captured around each load
    // separately.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Load(bad)) << c.error;
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(files_.back()), std::string::npos) << said;
    EXPECT_NE(said.find(c.error), std::string::npos) << said;
    // The font loaded before stays in use.
    int32_t width = 0;
    OSGetFontTexture("A", nullptr, nullptr, nullptr, &width);
    EXPECT_EQ(width, 3) << c.error;
  }
}

// A folder, a link to an endless device and a pipe with no writer are refused without
// being read (or waited on), and reported once however often the font is asked for.
TEST_F(LoadedFont, WhatIsNotAFontFileIsRefusedBeforeItIsReadAndReportedOnce) {
  const std::string folder = testing::TempDir();
  const std::string zero = folder + "kestrel-romfont-zero";
  const std::string pipe = folder + "kestrel-romfont-pipe";
  // Leftovers of an interrupted run would make symlink and mkfifo fail, as neither replaces an
  // existing name.
  std::remove(zero.c_str());
  std::remove(pipe.c_str());
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {folder, zero, pipe}) {
    SCOPED_TRACE(path);
    OSSetFontFile(path.c_str());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(OSInitFont(buffer_));
    EXPECT_FALSE(OSInitFont(buffer_));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(path), std::string::npos) << said;
    // The first and last place where the path occurs are the same only if it was printed once,
    // although the font was asked for twice.
    EXPECT_EQ(said.find(path), said.rfind(path)) << "reported once: " << said;
  }
  std::remove(zero.c_str());
  std::remove(pipe.c_str());
}

TEST_F(LoadedFont, TheFileIsReadOnce) {
  ASSERT_TRUE(Load(BuildFont(kSmallFont)));
  // The temporary stream is destroyed at the end of this statement, so the new content is on disk
  // before the font is asked for again.
  std::ofstream(files_.back(), std::ios::trunc) << "changed after it was read";
  EXPECT_TRUE(OSInitFont(buffer_));
  int32_t width = 0;
  OSGetFontTexture("A", nullptr, nullptr, nullptr, &width);
  // The text now in the file is no font, so a width of 3 can only come from what was read the
  // first time.
  EXPECT_EQ(width, 3);
}

TEST_F(LoadedFont, AMissingFileIsReportedByName) {
  OSSetFontFile("/nonexistent/romfont.krf");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(OSInitFont(buffer_));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("/nonexistent/romfont.krf"), std::string::npos);
}

}  // namespace
