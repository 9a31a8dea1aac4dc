// Draw programs are walked without being run: well-formed programs pass, and every
// entry that would index past the run record or the field table, claim too many
// slots, break the variation run or run past the bytes is refused with a reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfxlib/DrawProgram.h"
#include "tools/writers/ModelWriter.h"

namespace {

// Valid field indices are therefore 0 to 3, and a program may upload at most two fields.
constexpr int kFields = 4;
constexpr int kVolatiles = 2;

// Turns the text form into program bytes. A text that cannot be converted fails the calling test
// with the writer's error.
std::vector<uint8_t> Program(const std::string& entries) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(kestrel::tools::DrawProgramBytes(entries, bytes, error)) << entries << ": " << error;
  return bytes;
}

// Several programs sit right on a limit: bind 7 and index8 23 are the highest indices allowed,
// field 3 is the last of four, and two uploads fill both slots.
TEST(DrawProgramCheck, WellFormedProgramsPass) {
  const char* programs[] = {
      "end",
      "nop; end",
      "variation 1 96; variation 2 96; bind 0; bind 7; end",
      "upload 2:12 3:4; reservevar 0:4; end",
      "reserve 4:64; index8 23; displaylist 0x1000 64; end",
      "upload; end",
  };
  for (const char* text : programs) {
    const std::vector<uint8_t> p = Program(text);
    // Shows up in the failure text if a program is refused without a reason being set.
    const char* what = "unset";
    EXPECT_TRUE(ZQGLInternal::CheckDrawProgram(p.data(), static_cast<uint32_t>(p.size()), kFields, kVolatiles, &what))
        << text << ": " << what;
  }
  // The methods' default programs as they are stored, with their extra zero byte.
  const std::vector<uint8_t> stored = {0x04, 0x00, 0x04, 0x01, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x00, 0x00};
  // Bytes behind the end entry do no harm, and the caller may pass null when it does not want the
  // reason.
  EXPECT_TRUE(ZQGLInternal::CheckDrawProgram(stored.data(), 11, kFields, kVolatiles, nullptr));
}

// Each index case goes just one past its limit where the limit is a single number: bind 8, index8
// 24, variation field 4, a third upload.
TEST(DrawProgramCheck, FaultyProgramsAreRefusedWithTheirReason) {
  struct Case {
    // Raw bytes serve for unknown kinds and for entries cut short. A variation entry, for
    // instance, takes six bytes, its kind, a field and a four-byte size, but only three are given.
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {{0x09, 0x00}, "unknown entry kind"},
      {{0x0A, 0x00}, "unknown entry kind"},
      {Program("bind 8; end"), "texture index outside 0..7"},
      {Program("index8 24; end"), "8-bit index flag outside 0..23"},
      {Program("variation 4 96; end"), "field index outside the method's fields"},
      {Program("upload 4:12; end"), "field index outside the method's fields"},
      {Program("reservevar 9:4; end"), "field index outside the method's fields"},
      {Program("upload 0:4 1:4 2:4; end"), "more uploads than the method has slots"},
      {Program("reserve 1:4 2:4; end"), "more than one constant reservation"},
      {Program("reservevar 0:4 1:4; end"), "more than one variable reservation"},
      {Program("variation 0 96; nop; variation 1 96; end"), "variation entries do not stand in one run"},
      {Program("nop; nop"), "no end entry inside the program's bytes"},
      {{0x02, 0x00, 0x00}, "entry runs past the program"},
      {{0x07, 0x00, 0x00, 0x10, 0x00}, "entry runs past the program"},
      {{0x03, 0x00, 0x04}, "pair list runs past the program"},
      {{0x05, 0x00, 0x01, 0x04, 0x00}, "reservation list runs past the program"},
  };
  for (const Case& c : cases) {
    // Reset for each case so that a reason left by the case before cannot pass for this one.
    const char* what = nullptr;
    EXPECT_FALSE(ZQGLInternal::CheckDrawProgram(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), kFields,
                                                kVolatiles, &what))
        << c.reason;
    EXPECT_STREQ(what, c.reason);
  }
}

}  // namespace
