// Name hashing: ZQ::CRC32, Vantor::Checksum::CRC32::Compute and the compile-time
// NameCrc. The CRC itself is
// the common one, so zlib's crc32 (linked into this program) serves as the reference.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/Checksum.h"
#include "core/NameCrc.h"

namespace {

using ZQ::CRC32;
using Checksum = Vantor::Checksum::CRC32;

// zlib's crc32 inverts the running value on the way in and again on the way out, so a finished CRC
// can be passed as the seed to continue it. CalcMem must follow the same convention, which is why
// the tests can hand one seed to both.
uint32_t ZlibCrc(const void* data, size_t length, uint32_t seed = 0) {
  return static_cast<uint32_t>(
      crc32(seed, static_cast<const Bytef*>(data), static_cast<uInt>(length)));
}

// Hashes size() bytes and does not stop at a terminator, so a zero byte inside the string counts.
// A plain char pointer also lands here, converted to std::string and therefore ended at its first
// zero byte.
uint32_t ZlibCrc(const std::string& bytes) { return ZlibCrc(bytes.data(), bytes.size()); }

TEST(CRC32, CalcStringGivesTheStandardCrcOfTheText) {
  struct Case {
    const char* text;
    uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"ABC", 0xA3830348u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CRC32::CalcString(c.text), c.crc);
    // The length leaves out the terminator: with seed 0 and the same bytes, CalcMem must equal
    // CalcString.
    EXPECT_EQ(CRC32::CalcMem(c.text, static_cast<uint32_t>(std::strlen(c.text)), 0), c.crc);
  }
}

TEST(CRC32, CalcIStringHashesAToZAsUpperCaseAndEveryOtherByteAsItIs) {
  EXPECT_EQ(CRC32::CalcIString("abc"), 0xA3830348u);
  EXPECT_EQ(CRC32::CalcIString("abc"), CRC32::CalcString("ABC"));

  struct Case {
    const char* text;
    const char* hashedAs;
  };
  const Case cases[] = {
      {"ABC", "ABC"},
      {"MiXeD_Case-09", "MIXED_CASE-09"},
      {"@[`{", "@[`{"},                // the neighbours of A-Z and a-z
      {"caf\xE9", "CAF\xE9"},          // accented letters are not folded
      {"\xE0\xFA\xFF", "\xE0\xFA\xFF"},  // nor is anything else above 0x7A
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CRC32::CalcIString(c.text), CRC32::CalcString(c.hashedAs));
  }
}

// Every byte value alone: bytes count as unsigned, and only a to z are folded.
TEST(CRC32, EverySingleByteMatchesZlibAndOnlyLowerCaseLettersFold) {
  // Starts at 1 because a text whose first byte is 0 is the empty text.
  for (int value = 1; value < 256; ++value) {
    SCOPED_TRACE(value);
    // From 128 up the cast gives a negative char where char is signed, so a hash that used it
    // without going back to unsigned would differ from zlib here.
    const char text[2] = {static_cast<char>(value), 0};
    const uint8_t byte = static_cast<uint8_t>(value);
    // The two cases of a letter lie 0x20 apart: 'a' is 0x61 and folds to 0x41, while '{' at 0x7B
    // stays.
    const uint8_t folded = value >= 'a' && value <= 'z' ? byte - 0x20 : byte;
    EXPECT_EQ(CRC32::CalcString(text), ZlibCrc(&byte, 1));
    EXPECT_EQ(CRC32::CalcIString(text), ZlibCrc(&folded, 1));
  }
}

TEST(CRC32, NullAndEmptyTextsGiveZero) {
  EXPECT_EQ(CRC32::CalcString(nullptr), 0u);
  EXPECT_EQ(CRC32::CalcString(""), 0u);
  EXPECT_EQ(CRC32::CalcIString(nullptr), 0u);
  EXPECT_EQ(CRC32::CalcIString(""), 0u);
}

TEST(CRC32, CalcMemOfNothingAndComputeOfNoTextReturnTheSeed) {
  const uint8_t byte = 0x5A;
  for (const uint32_t seed : {0x00000000u, 0x00000001u, 0x352441C2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    EXPECT_EQ(CRC32::CalcMem(nullptr, 0, seed), seed);
    // A null pointer counts as no data even with a non-zero length, so the seed comes back.
    EXPECT_EQ(CRC32::CalcMem(nullptr, 16, seed), seed);
    EXPECT_EQ(CRC32::CalcMem(&byte, 0, seed), seed);
    for (const bool caseSensitive : {true, false}) {
      EXPECT_EQ(Checksum::Compute(nullptr, seed, caseSensitive), seed);
      EXPECT_EQ(Checksum::Compute("", seed, caseSensitive), seed);
    }
  }
}

TEST(CRC32, CalcMemContinuesFromThePreviousResult) {
  const uint32_t ab = CRC32::CalcMem("ab", 2, 0);
  EXPECT_EQ(CRC32::CalcMem("c", 1, ab), CRC32::CalcMem("abc", 3, 0));

  // Splits on and off the 8-byte groups and the 4 KiB blocks of the fast path.
  std::mt19937 random(1109);
  std::vector<uint8_t> data(10000);
  // The generator's seed is fixed, so every run hashes the same bytes and a failing split can be
  // repeated.
  for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
  const uint32_t size = static_cast<uint32_t>(data.size());
  const uint32_t whole = CRC32::CalcMem(data.data(), size, 0);
  for (const uint32_t split : {0u, 1u, 7u, 8u, 9u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 5000u,
                               9999u, 10000u}) {
    SCOPED_TRACE(split);
    const uint32_t first = CRC32::CalcMem(data.data(), split, 0);
    // At split 10000 the pointer stands one past the end with length 0, so the call must return
    // `first` unchanged. At split 0 the first part is the empty one and `first` is 0.
    EXPECT_EQ(CRC32::CalcMem(data.data() + split, size - split, first), whole);
  }
}

TEST(CRC32, CalcMemMatchesZlibForManyLengthsAlignmentsAndSeeds) {
  std::mt19937 random(0x352441C2u);
  // The 8 extra bytes make room for the start offsets: length 70000 at offset 7 ends at byte 70007
  // of 70008.
  std::vector<uint8_t> buffer(70000 + 8);
  for (uint8_t& byte : buffer) byte = static_cast<uint8_t>(random());

  std::vector<uint32_t> lengths;
  for (uint32_t length = 0; length <= 300; ++length) lengths.push_back(length);
  for (const uint32_t length : {511u, 512u, 513u, 4095u, 4096u, 4097u, 8191u, 8192u, 8193u,
                                65536u, 65543u, 70000u})
    lengths.push_back(length);
  // The remainder is at most 69699, so these lengths stay between 300 and 69999 and fit the
  // buffer.
  for (int i = 0; i < 40; ++i) lengths.push_back(300 + static_cast<uint32_t>(random() % 69700));

  for (const uint32_t length : lengths) {
    // Eight neighbouring starts cover every alignment within an 8-byte group, whatever address the
    // vector got.
    for (uint32_t offset = 0; offset < 8; ++offset) {
      const uint32_t seed = offset == 0 ? 0 : static_cast<uint32_t>(random());
      const uint8_t* data = buffer.data() + offset;
      // ASSERT stops at the first mismatch; 353 lengths at 8 offsets could otherwise report 2824
      // failures.
      ASSERT_EQ(CRC32::CalcMem(data, length, seed), ZlibCrc(data, length, seed))
          << "length " << length << ", offset " << offset << ", seed " << seed;
    }
  }
}

TEST(Checksum, ComputeCaseSensitiveIsCalcStringContinuedFromTheSeed) {
  for (const char* name : {"", "a", "abc", "Weapons/Rifle_01", "caf\xE9"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Checksum::Compute(name, 0, true), CRC32::CalcString(name));
  }
  // The CRC of "ab" continued over "c" must be that of "abc", the value listed for CalcString
  // above.
  EXPECT_EQ(Checksum::Compute("c", CRC32::CalcString("ab"), true), 0x352441C2u);
}

// Not CalcIString: AND 0xDF also moves digits, punctuation, blanks and bytes above
// 0x7F.
TEST(Checksum, ComputeCaseInsensitiveClearsBit5OfEveryByte) {
  // 'a' 0x61 AND 0xDF is 0x41, and '1' 0x31 AND 0xDF is 0x11. CalcIString leaves the digit at
  // 0x31, hence the inequality below.
  const uint8_t a1[] = {0x41, 0x11};
  EXPECT_EQ(Checksum::Compute("a1", 0, false), CRC32::CalcMem(a1, 2, 0));
  EXPECT_NE(Checksum::Compute("a1", 0, false), CRC32::CalcIString("a1"));

  struct Case {
    const char* text;
    // A std::string because "a b" is hashed as 0x41 0x00 0x42; a char pointer would lose the zero
    // byte and what follows it.
    std::string hashedAs;
  };
  // In "Tank_03" the underscore, 0x5F, already has bit 5 clear and stays, while '0' goes from 0x30
  // to 0x10 and '3' from 0x33 to 0x13.
  const Case cases[] = {
      {"a1", std::string("\x41\x11", 2)},
      {"ABC", "ABC"},
      {"Tank_03", "TANK_\x10\x13"},
      {"x.y", "X\x0EY"},
      {"a b", std::string("A\0B", 3)},  // a blank becomes a zero byte, hashed, not an end
      {"caf\xE9", "CAF\xC9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Checksum::Compute(c.text, 0, false), ZlibCrc(c.hashedAs));
  }
  const uint32_t a = Checksum::Compute("a", 0, false);
  // The seed is a finished result and is not masked itself: only the text's bytes are, so "a" then
  // "1" equals both bytes hashed at once.
  EXPECT_EQ(Checksum::Compute("1", a, false), CRC32::CalcMem(a1, 2, 0));
}

// The compiler's CRC of a name and the run-time one agree, whichever letters, digits,
// punctuation and bytes above 0x7F the name holds; the ids the game compares are these.
TEST(NameCrc, EqualsCalcStringAndCalcIStringOnEveryName) {
  struct Case {
    const char* text;
    uint32_t crc;
    uint32_t crcIgnoringCase;
  };
  // constexpr forces both hashes of each name to be computed by the compiler; the loop below then
  // compares them with the run-time functions.
  static constexpr Case kCases[] = {
      {"", NameCrc(""), NameCrcIgnoringCase("")},
      {"a", NameCrc("a"), NameCrcIgnoringCase("a")},
      {"Activate", NameCrc("Activate"), NameCrcIgnoringCase("Activate")},
      {"DisablePermanently", NameCrc("DisablePermanently"), NameCrcIgnoringCase("DisablePermanently")},
      {"OnActivate", NameCrc("OnActivate"), NameCrcIgnoringCase("OnActivate")},
      {"value", NameCrc("value"), NameCrcIgnoringCase("value")},
      {"GROUP_Jumpmaster", NameCrc("GROUP_Jumpmaster"), NameCrcIgnoringCase("GROUP_Jumpmaster")},
      {"MiXeD_Case-09 @[`{", NameCrc("MiXeD_Case-09 @[`{"), NameCrcIgnoringCase("MiXeD_Case-09 @[`{")},
      {"caf\xE9\xFF", NameCrc("caf\xE9\xFF"), NameCrcIgnoringCase("caf\xE9\xFF")},
      {"The quick brown fox jumps over the lazy dog", NameCrc("The quick brown fox jumps over the lazy dog"),
       NameCrcIgnoringCase("The quick brown fox jumps over the lazy dog")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.crc, CRC32::CalcString(c.text));
    EXPECT_EQ(c.crcIgnoringCase, CRC32::CalcIString(c.text));
    EXPECT_EQ(c.crc, ZlibCrc(c.text));
  }
  // Checked while building, so a NameCrc that gives other values stops the build before any test
  // runs.
  static_assert(NameCrc("Activate") == 0x4F1066FBu && NameCrc("123456789") == 0xCBF43926u);
  static_assert(NameCrcIgnoringCase("value") == NameCrc("VALUE"));
}

}  // namespace
