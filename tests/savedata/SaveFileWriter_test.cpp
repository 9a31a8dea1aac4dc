// The save-file writer and its dump: a file dumped and written again is the same
// file, whole or damaged, and the dump says what the reader would refuse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "savedata/SaveFileFormat.h"
#include "tools/writers/SaveFileWriter.h"

namespace {

using kestrel::tools::DumpSaveFile;
using kestrel::tools::ParseSaveFileSource;
using kestrel::tools::SaveFileSource;
using kestrel::tools::WriteSaveFile;

// A parse failure is reported without ending the test, since the function must still return bytes
// for the caller to compare.
std::vector<uint8_t> Written(const std::string& text) {
  SaveFileSource source;
  std::string error;
  EXPECT_TRUE(ParseSaveFileSource(text, source, error)) << error;
  return WriteSaveFile(source);
}

TEST(SaveFileWriter, ADumpWrittenAgainIsTheSameFile) {
  // The first source holds 3 + 18941 = 18944 data bytes, the game's image size. Later ones
  // override the length, the sum or the data size, or give raw bytes, so the dump has to carry the
  // damage through; a bare raw is an empty file.
  const char* sources[] = {
      "header-text-1 Kestrel\nheader-text-2 Bob\ndata 01 02 03\ndata-fill 18941 00\n",
      "header-text-2-hex 80 FF 23\ndata-fill 40 AA\ndata 00 01\n",
      "data-fill 18944 00\nlength 16384\n",
      "data-fill 18944 00\nchecksum 7\n",
      "data 01 02\ndata-size 99999\n",
      "data 05\ntail 00 00 07\n",
      "raw 01 02 03\n",
      "raw\n",
  };
  for (const char* text : sources) {
    const std::vector<uint8_t> file = Written(text);
    const std::string dump = DumpSaveFile(file);
    // Bytes are compared, not texts: the dump opens with a # line that the sources lack.
    EXPECT_EQ(Written(dump), file) << text << "dumped as:\n" << dump;
  }
}

TEST(SaveFileWriter, TheDumpSaysWhatTheReaderRefuses) {
  struct Case {
    const char* source;
    const char* firstLine;
  };
  // 18944 data bytes and the 72-byte header make 19016, which take two sectors of 16384: hence the
  // 32768 that the cut file falls short of.
  const Case cases[] = {
      {"data-fill 18944 00\n", "# a whole save file"},
      {"data-fill 18944 00\nchecksum 7\n", "# refused: the header's checksum does not match (damaged)"},
      {"data-fill 18944 00\nlength 16384\n", "# refused: cut short: 16384 bytes of the 32768 its header gives"},
      {"raw 01\n", "# refused: cut short: 1 bytes, less than one sector of 16384"},
  };
  for (const Case& c : cases) {
    const std::string dump = DumpSaveFile(Written(c.source));
    EXPECT_EQ(dump.substr(0, dump.find('\n')), c.firstLine) << c.source;
  }
  const std::vector<uint8_t> game = Written("header-text-2 Bob\ndata-fill 18944 00\n");
  EXPECT_EQ(game.size(), 0x8000u);
  // The empty first text gets no line, and the zeros padding the file to 0x8000 are not listed.
  EXPECT_EQ(DumpSaveFile(game), "# a whole save file\nheader-text-2 Bob\ndata-fill 18944 00\n");
}

TEST(SaveFileWriter, MalformedSourcesAreRefusedWithTheirLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case cases[] = {
      {"data 0G\n", "line 1: hex pairs expected"},
      {"# fine\ndata-fill 3\n", "line 2: data-fill needs a count and one hex byte"},
      {"header-text-1 " "abcdefghijklmnopqrstuvwxyz0123456789\n", "line 1: a header text holds at most 32 bytes"},
      {"checksum -1\n", "line 1: checksum needs a 32-bit number"},
      {"length 99999999999\n", "line 1: length needs 0 to 64 MiB"},
      {"bogus 1\n", "line 1: unknown directive bogus"},
  };
  for (const Case& c : cases) {
    SaveFileSource source;
    std::string error;
    EXPECT_FALSE(ParseSaveFileSource(c.source, source, error)) << c.source;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
