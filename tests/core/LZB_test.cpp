// LZB blocks: every command at the edges of its ranges, the literal run and end
// commands, both header widths with and without the additional size field, round
// trips through the encoder, and corrupt blocks refused without reading or writing
// outside the buffers. Blocks and destinations are heap blocks of exactly the bytes
// handed over, so AddressSanitizer reports any access past them.

#include "core/LZB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tools/writers/LzbEncoder.h"

// This file's names stay its own when test files are compiled together.
namespace lzb_test {

namespace {

using Bytes = std::vector<uint8_t>;
using kestrel::tools::LzbCommandWriter;
using kestrel::tools::LzbEncode;
using kestrel::tools::LzbEncodeCounts;

// A copy of the bytes in a block of exactly their size.
std::unique_ptr<uint8_t[]> Exact(const Bytes& bytes) {
  // An empty input still gets a one-byte block, so the pointer is always valid to pass on. The
  // decoder is told the true size of 0.
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// Everything one call of REF_decode hands back, so a test can check all of it together.
struct Decoded {
  int32_t result = 0;
  uint32_t consumed = 0;
  LzbStatus status = LzbStatus::Ok;
  Bytes out;  // the whole destination
};

// Decodes into a destination of exactly `capacity` bytes filled with 0xEE.
Decoded Decode(const Bytes& block, size_t capacity) {
  auto in = Exact(block);
  std::unique_ptr<uint8_t[]> out(new uint8_t[capacity == 0 ? 1 : capacity]);
  // The filler lets a test tell bytes the decoder wrote from bytes it left alone.
  std::memset(out.get(), 0xEE, capacity == 0 ? 1 : capacity);
  Decoded d;
  // The decoder is given the requested capacity even when that is 0 and the block behind it has
  // one byte.
  d.result = REF_decode(out.get(), capacity, in.get(), block.size(), &d.consumed, &d.status);
  d.out.assign(out.get(), out.get() + capacity);
  return d;
}

// Literal bytes of a recognisable pattern (no two neighbours equal).
Bytes Pattern(size_t count, uint8_t seed = 1) {
  Bytes bytes(count);
  // The product and remainder are taken before the seed is added. With seed 1 the bytes run 1, 8,
  // 15 and so on. At i = 36, 252 % 251 wraps to 1 and the byte is 2. Neighbours differ by 7, or by
  // 244 at a wrap.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 % 251);
  return bytes;
}

// Writes `prefix` with literal runs (its size is a multiple of 4).
void WritePrefix(LzbCommandWriter& writer, const Bytes& prefix) {
  // One run command carries at most 112 literals, and their number must be a multiple of 4. A
  // prefix of 300 bytes is written as 112, 112 and 76.
  for (size_t at = 0; at < prefix.size(); at += 112) {
    ASSERT_TRUE(writer.Run(prefix.data() + at, std::min<size_t>(112, prefix.size() - at)));
  }
}

TEST(LZB, TheSmallestBlockDecodesToItsLiterals) {
  // The type byte 0x10 and 0xFB are followed by the size in three bytes, here 3. The command 0xFF
  // then ends the stream with three literals, so the block takes 5 + 1 + 3 = 9 bytes.
  const Bytes block = {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 'a', 'b', 'c'};
  const Decoded d = Decode(block, 3);
  EXPECT_EQ(d.result, 3);
  EXPECT_EQ(d.consumed, 9u);
  EXPECT_EQ(d.status, LzbStatus::Ok);
  EXPECT_EQ(std::string(d.out.begin(), d.out.end()), "abc");

  auto in = Exact(block);
  uint32_t length = 0;
  // sizerefpack returns the decoded size and reports through its last argument how many bytes the
  // block itself takes.
  EXPECT_EQ(sizerefpack(in.get(), block.size(), &length), 3);
  EXPECT_EQ(length, 9u);
  EXPECT_EQ(unpacksize(in.get(), block.size()), 3u);
  char out[3] = {};
  EXPECT_EQ(unpack(in.get(), block.size(), out, sizeof out), 3);
  EXPECT_EQ(std::string(out, 3), "abc");
}

TEST(LZB, ShortCopyOfDistanceOneRepeatsTheLastByte) {
  LzbCommandWriter writer;
  const uint8_t x = 'x';
  // One literal, then a copy of 10 bytes from one byte back. Source and destination overlap, so
  // each copied byte has to be written before the next is read, and 1 + 10 gives 11 bytes.
  ASSERT_TRUE(writer.Short(&x, 1, 10, 1));
  writer.End();
  const Decoded d = Decode(writer.Block(0x10, 11), 11);
  EXPECT_EQ(d.result, 11);
  EXPECT_EQ(std::string(d.out.begin(), d.out.end()), std::string(11, 'x'));
}

TEST(LZB, LiteralRunAndEndCommandsCarryTheirLiterals) {
  struct Case {
    uint8_t command;
    size_t literals;
  };
  // The low five bits of a run command give the count as (bits + 1) * 4. For 0xFB the bits are 27,
  // and 28 * 4 is 112, the longest run.
  const Case cases[] = {{0xE0, 4}, {0xE1, 8}, {0xFB, 112}};
  for (const Case& c : cases) {
    const Bytes literals = Pattern(c.literals);
    // The size field is big-endian, and even 112 fits into its last byte.
    Bytes block = {0x10, 0xFB, 0, 0, static_cast<uint8_t>(c.literals), c.command};
    block.insert(block.end(), literals.begin(), literals.end());
    block.push_back(0xFC);  // end, no literals
    const Decoded d = Decode(block, c.literals);
    EXPECT_EQ(d.result, static_cast<int32_t>(c.literals)) << int(c.command);
    EXPECT_EQ(d.consumed, block.size()) << int(c.command);
    EXPECT_EQ(d.out, literals) << int(c.command);
  }
  // The counter is a byte, so stepping past 0xFF wraps it to 0, which ends the loop. A test for
  // end <= 0xFF would always hold.
  for (uint8_t end = 0xFC; end != 0; ++end) {  // 0xFC-0xFF: 0-3 literals
    const size_t count = end & 3;
    Bytes block = {0x10, 0xFB, 0, 0, static_cast<uint8_t>(count), end, 'p', 'q', 'r'};
    // Keeps the five header bytes, the command and exactly the literals it announces, so the block
    // has no spare bytes at its end.
    block.resize(6 + count);
    const Decoded d = Decode(block, count);
    EXPECT_EQ(d.result, static_cast<int32_t>(count)) << int(end);
    EXPECT_EQ(std::string(d.out.begin(), d.out.end()), std::string("pqr").substr(0, count));
  }
}

// Each copy command at the ends of its length and distance ranges, with 0 and 3
// literals, after a prefix long enough for the distance.
TEST(LZB, CopyCommandsReachTheEndsOfTheirRanges) {
  enum Kind { kShort, kMedium, kLong };
  struct Case {
    Kind kind;
    size_t literals, length, distance;
  };
  // The limits covered are lengths 3 to 10 and distances up to 1024 for the short form, 4 to 67
  // and up to 16384 for the medium, 5 to 1028 and up to 131072 for the long. The long form is also
  // tried at 65536 and 65537, on both sides of what 16 bits can count.
  const Case cases[] = {
      {kShort, 0, 3, 1},       {kShort, 3, 10, 1024},      {kShort, 2, 7, 300},
      {kMedium, 0, 4, 1},      {kMedium, 3, 67, 16384},    {kMedium, 1, 40, 1025},
      {kLong, 0, 5, 1},        {kLong, 3, 1028, 131072},   {kLong, 2, 261, 65537},
      {kLong, 1, 600, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " lit " << c.literals << " len " << c.length
                                    << " dist " << c.distance);
    // Rounded up to a multiple of 4, because the prefix is made of literal runs alone: distance 1
    // gives 4 bytes and 1025 gives 1028.
    const Bytes prefix = Pattern((c.distance + 3) & ~size_t{3});
    const Bytes literals = {'L', 'M', 'N'};
    LzbCommandWriter writer;
    WritePrefix(writer, prefix);
    const bool written =
        c.kind == kShort    ? writer.Short(literals.data(), c.literals, c.length, c.distance)
        : c.kind == kMedium ? writer.Medium(literals.data(), c.literals, c.length, c.distance)
                            : writer.Long(literals.data(), c.literals, c.length, c.distance);
    ASSERT_TRUE(written);
    writer.End();
    const size_t size = prefix.size() + c.literals + c.length;
    // The largest case comes to 131072 + 3 + 1028 = 132103 bytes, which fits the three-byte size
    // of header 0x10.
    const Decoded d = Decode(writer.Block(0x10, static_cast<uint32_t>(size)), size);
    ASSERT_EQ(d.result, static_cast<int32_t>(size));
    ASSERT_EQ(d.status, LzbStatus::Ok);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), d.out.begin()));
    EXPECT_TRUE(std::equal(literals.begin(), literals.begin() + c.literals,
                           d.out.begin() + prefix.size()));
    const size_t copyStart = prefix.size() + c.literals;
    for (size_t i = copyStart; i < size; ++i) {
      // Comparing within the output holds for overlapping copies as well, where the source is
      // partly made of bytes the same copy wrote.
      ASSERT_EQ(d.out[i], d.out[i - c.distance]) << "at " << i;
    }
  }
}

TEST(LZB, CommandWriterRefusesValuesOutsideEachCommand) {
  LzbCommandWriter writer;
  const uint8_t literals[112] = {};
  // Each refused call breaks a single limit, mostly by one step: length 11 where 10 is the most,
  // distance 1025 where it is 1024, and so on.
  EXPECT_FALSE(writer.Short(literals, 0, 11, 1));
  EXPECT_FALSE(writer.Short(literals, 0, 3, 1025));
  EXPECT_FALSE(writer.Medium(literals, 4, 4, 1));
  EXPECT_FALSE(writer.Medium(literals, 0, 68, 1));
  EXPECT_FALSE(writer.Long(literals, 0, 1029, 1));
  EXPECT_FALSE(writer.Long(literals, 0, 5, 131073));
  // 6 is within the range of a run but no multiple of 4. 116 is such a multiple but lies above
  // 112.
  EXPECT_FALSE(writer.Run(literals, 6));
  EXPECT_FALSE(writer.Run(literals, 116));
  // A refused command must leave nothing behind, or a caller that tries another form would corrupt
  // the stream.
  EXPECT_TRUE(writer.Stream().empty());
}

// Builds 24-byte records that differ in a counter and one varying word and are otherwise the same,
// which gives the encoder many close matches.
Bytes Records(size_t size) {
  // The seed is fixed and the generator's sequence is laid down by the C++ standard, so each run
  // tests the same numbers.
  std::mt19937 random(3);
  Bytes out;
  while (out.size() < size) {
    const uint32_t words[6] = {static_cast<uint32_t>(out.size() / 24), 7,
                               static_cast<uint32_t>(random() % 64) << 20, 0x42C80000, 0, 0};
    const auto* bytes = reinterpret_cast<const uint8_t*>(words);
    out.insert(out.end(), bytes, bytes + sizeof words);
  }
  // The loop adds whole records and may go too far: for 50000 bytes it makes 2084 records, or
  // 50016 bytes, and the last 16 are cut off.
  out.resize(size);
  return out;
}

// Random bytes offer hardly any matches, so the encoder has to fall back on literals.
Bytes Noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(random());
  return out;
}

// 40 KiB of noise, then the same noise again: copies from beyond 16,384 bytes back.
Bytes FarRepeat() {
  Bytes out = Noise(40000, 9);
  out.insert(out.end(), out.begin(), out.end());
  return out;
}

TEST(LZB, EncoderBlocksDecodeToTheirInputAndUseEveryCommand) {
  const std::string text = "the quick brown fox jumps over the lazy dog; the quick brown fox";
  // Inputs of different character: empty, a single byte, text with a repeated phrase, records, one
  // byte repeated, noise, and a repeat that lies far back.
  const std::vector<Bytes> contents = {
      {},
      {'z'},
      Bytes(text.begin(), text.end()),
      Records(50000),
      Bytes(5000, 0x41),
      Noise(3000, 4),
      FarRepeat(),
  };
  // Counts are summed over all inputs, because no single one is expected to need every command.
  LzbEncodeCounts total;
  for (size_t i = 0; i < contents.size(); ++i) {
    SCOPED_TRACE(i);
    const Bytes& content = contents[i];
    LzbEncodeCounts counts;
    const Bytes block = LzbEncode(content.data(), content.size(), 0x10, 0, &counts);
    total.shortCopies += counts.shortCopies;
    total.mediumCopies += counts.mediumCopies;
    total.longCopies += counts.longCopies;
    total.literalRuns += counts.literalRuns;
    total.ends += counts.ends;
    const Decoded d = Decode(block, content.size());
    // Checked first and fatally, so that a refused block is reported by the name of its status and
    // not by a long mismatch of bytes.
    ASSERT_EQ(d.status, LzbStatus::Ok) << LZB_statustext(d.status);
    EXPECT_EQ(d.result, static_cast<int32_t>(content.size()));
    EXPECT_EQ(d.consumed, block.size());
    EXPECT_EQ(d.out, content);
    auto in = Exact(block);
    uint32_t length = 0;
    // sizerefpack measures the block without producing output, and both its figures must agree
    // with what the decoder reported.
    EXPECT_EQ(sizerefpack(in.get(), block.size(), &length), static_cast<int32_t>(content.size()));
    EXPECT_EQ(length, block.size());
  }
  EXPECT_GT(total.shortCopies, 0u);
  EXPECT_GT(total.mediumCopies, 0u);
  EXPECT_GT(total.longCopies, 0u);
  EXPECT_GT(total.literalRuns, 0u);
  // Each block has exactly one end command, the block for the empty input included.
  EXPECT_EQ(total.ends, contents.size());
}

// The four header forms decode alike; the additional size field is skipped, and
// unpacksize and sizerefpack give the size the decoder produces for each form.
TEST(LZB, EveryHeaderFormGivesTheDecodedSize) {
  const Bytes content = Records(3000);
  // Bit 0x01 announces the additional size field, and bit 0x80 widens the size fields from three
  // bytes to four.
  const uint8_t forms[] = {0x10, 0x11, 0x90, 0x91};
  for (uint8_t form : forms) {
    SCOPED_TRACE(int(form));
    // The value for the additional field differs from the true size of 3000, so a reader that took
    // it for the size would be noticed.
    const Bytes block = LzbEncode(content.data(), content.size(), form, 0x00ABCDEF);
    ASSERT_EQ(block[0], form);
    ASSERT_EQ(block[1], 0xFB);
    auto in = Exact(block);
    EXPECT_EQ(unpacksize(in.get(), block.size()), content.size());
    uint32_t length = 0;
    EXPECT_EQ(sizerefpack(in.get(), block.size(), &length), static_cast<int32_t>(content.size()));
    // The length pointer is optional, and leaving it out does not change the size returned.
    EXPECT_EQ(sizerefpack(in.get(), block.size(), nullptr), static_cast<int32_t>(content.size()));
    EXPECT_EQ(length, block.size());
    Bytes out(content.size());
    EXPECT_EQ(unpack(in.get(), block.size(), out.data(), out.size()),
              static_cast<int32_t>(content.size()));
    EXPECT_EQ(out, content);
  }
}

TEST(LZB, UnpackSizeKnowsOtherCompressorsThatUnpackRefuses) {
  struct Case {
    Bytes header;
    uint32_t size;  // what unpacksize gives
  };
  // Sizes are big-endian, in three bytes, or in four when the type has bit 0x80 set: 12 34 56
  // gives 0x123456, and 01 00 00 03 after 0x90 gives 0x01000003.
  const Case cases[] = {
      {{0x30, 0xFB, 0x00, 0x00, 0x03, 0xFF, 'a', 'b', 'c'}, 3},
      {{0x46, 0xFB, 0x12, 0x34, 0x56}, 0x123456},
      {{0x1B, 0xFB, 0x00, 0x10, 0x00}, 0x1000},
      {{0xB5, 0xFB, 0x01, 0x02, 0x03, 0x04}, 0x01020304},
      {{0xC7, 0xFB, 0x00, 0x00, 0x00, 0x09}, 9},
      {{0x90, 0xFB, 0x01, 0x00, 0x00, 0x03}, 0x01000003},
      {{0x12, 0xFB, 0x00, 0x00, 0x03}, 0},        // not a known type
      {{0x10, 0xFA, 0x00, 0x00, 0x03}, 0},        // second byte not 0xFB
      {{0x10, 0xFB, 0x00, 0x00}, 0},              // field cut short
      {{0x91, 0xFB, 0x00, 0x00, 0x00, 0x07}, 0},  // size field after the extra one missing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.header[0]));
    auto in = Exact(c.header);
    EXPECT_EQ(unpacksize(in.get(), c.header.size()), c.size);
    EXPECT_EQ(unpacksizez(in.get(), c.header.size()), c.size);
    // The mask drops bits 0x80 and 0x01, so 0x10, 0x11, 0x90 and 0x91 all count as LZB, whereas
    // 0x30 does not.
    const bool lzb = c.header[1] == 0xFB && (c.header[0] & 0x7E) == 0x10;
    // LZB blocks are left out here because the check below is for the NotLzb refusal, which does
    // not apply to them.
    if (lzb) continue;
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    LzbStatus status = LzbStatus::Ok;
    // A block of another kind gives 0 and not -1, so only the status tells it apart from an empty
    // result.
    EXPECT_EQ(unpack(in.get(), c.header.size(), out, sizeof out, &status), 0);
    EXPECT_EQ(status, LzbStatus::NotLzb);
    EXPECT_EQ(out[0], 0xEE);
  }
}

TEST(LZB, NullBlocksGiveNothing) {
  // Starting at 7 shows that the calls set these to 0 themselves.
  uint32_t consumed = 7, length = 7;
  LzbStatus status = LzbStatus::Ok;
  uint8_t out[4] = {};
  // The stated size of 100 must not matter when the pointer is null.
  EXPECT_EQ(REF_decode(out, sizeof out, nullptr, 100, &consumed, &status), 0);
  EXPECT_EQ(consumed, 0u);
  EXPECT_EQ(status, LzbStatus::NullBlock);
  EXPECT_EQ(sizerefpack(nullptr, 100, &length), 0);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(unpack(nullptr, 100, out, sizeof out), 0);
  EXPECT_EQ(unpacksize(nullptr, 100), 0u);

  // A missing destination holds nothing: only an empty block decodes into it.
  const uint8_t empty[] = {0x10, 0xFB, 0x00, 0x00, 0x00, 0xFC};
  const uint8_t three[] = {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 'a', 'b', 'c'};
  // The capacity of 100 counts for nothing with a null destination. The empty block succeeds
  // because it has nothing to write.
  EXPECT_EQ(REF_decode(nullptr, 100, empty, sizeof empty, &consumed, &status), 0);
  EXPECT_EQ(consumed, sizeof empty);
  EXPECT_EQ(status, LzbStatus::Ok);
  // Three bytes do not fit a destination that holds none, so this is refused as too large, with
  // -1.
  EXPECT_EQ(REF_decode(nullptr, 100, three, sizeof three, &consumed, &status), -1);
  EXPECT_EQ(status, LzbStatus::SizeTooLarge);
}

// Corrupt blocks: refused with the status that names the fault, nothing written past
// the stated size or the capacity, nothing read past the block.
TEST(LZB, CorruptBlocksAreRefusedWithoutOverruns) {
  // Runs the given steps on a new writer and returns it, so a case can build its stream and wrap
  // it with Block in one expression.
  auto commands = [](auto build) {
    LzbCommandWriter writer;
    build(writer);
    return writer;
  };
  const uint8_t x[3] = {'x', 'y', 'z'};
  struct Case {
    const char* name;
    Bytes block;
    size_t capacity;
    LzbStatus status;
    // sizerefpack walks the commands without carrying out the copies. It therefore notices a block
    // that breaks off, but not a copy from before the start or output that disagrees with the
    // stated size.
    bool walkFails;  // sizerefpack cannot measure it either
  };
  // In "copy one byte too far back" two literals are written and the copy reaches back three. In
  // "copy past stated size" 1 + 10 bytes meet a stated size of 5, though the capacity of 16 would
  // hold them. The size 0x80000000 is one more than int32_t can hold, so it cannot be returned by
  // sizerefpack either.
  const Case cases[] = {
      {"empty", {}, 8, LzbStatus::HeaderTruncated, true},
      {"type byte only", {0x10}, 8, LzbStatus::HeaderTruncated, true},
      {"size cut short", {0x10, 0xFB, 0x00, 0x00}, 8, LzbStatus::HeaderTruncated, true},
      {"extra field, no size", {0x11, 0xFB, 0x00, 0x00, 0x03, 0x00}, 8,
       LzbStatus::HeaderTruncated, true},
      {"4-byte size cut short", {0x90, 0xFB, 0x00, 0x00, 0x03}, 8, LzbStatus::HeaderTruncated,
       true},
      {"size above capacity", {0x10, 0xFB, 0x00, 0x00, 0x04, 0xFF, 'a', 'b', 'c'}, 3,
       LzbStatus::SizeTooLarge, false},
      {"size of 2 GiB", {0x90, 0xFB, 0x80, 0x00, 0x00, 0x00, 0xFC}, 8, LzbStatus::SizeTooLarge,
       true},
      {"no end command", {0x10, 0xFB, 0x00, 0x00, 0x04, 0xE0, 'a', 'b', 'c', 'd'}, 8,
       LzbStatus::InputPastBlock, true},
      {"end literals past block", {0x10, 0xFB, 0x00, 0x00, 0x03, 0xFF, 'a', 'b'}, 8,
       LzbStatus::InputPastBlock, true},
      {"run literals past block", {0x10, 0xFB, 0x00, 0x00, 0x70, 0xFB, 'a'}, 200,
       LzbStatus::InputPastBlock, true},
      {"medium command cut short", {0x10, 0xFB, 0x00, 0x00, 0x08, 0x80, 0x00}, 8,
       LzbStatus::InputPastBlock, true},
      {"long command cut short", {0x10, 0xFB, 0x00, 0x00, 0x08, 0xC0, 0x00, 0x00}, 8,
       LzbStatus::InputPastBlock, true},
      {"copy with nothing written",
       commands([&](auto& w) { w.Short(x, 0, 3, 1); w.End(); }).Block(0x10, 3), 8,
       LzbStatus::CopyBeforeStart, false},
      {"copy one byte too far back",
       commands([&](auto& w) { w.Short(x, 2, 3, 3); w.End(); }).Block(0x10, 5), 8,
       LzbStatus::CopyBeforeStart, false},
      {"long copy far before start",
       commands([&](auto& w) { w.Long(x, 3, 5, 131072); w.End(); }).Block(0x10, 8), 8,
       LzbStatus::CopyBeforeStart, false},
      {"copy past stated size",
       commands([&](auto& w) { w.Short(x, 1, 10, 1); w.End(); }).Block(0x10, 5), 16,
       LzbStatus::OutputPastSize, false},
      {"long copy past capacity-sized size",
       commands([&](auto& w) { w.Long(x, 1, 1028, 1); w.End(); }).Block(0x10, 64), 64,
       LzbStatus::OutputPastSize, false},
      {"literals past stated size", {0x10, 0xFB, 0x00, 0x00, 0x02, 0xFF, 'a', 'b', 'c'}, 16,
       LzbStatus::OutputPastSize, false},
      {"stream ends short of size", {0x10, 0xFB, 0x00, 0x00, 0x05, 0xFF, 'a', 'b', 'c'}, 16,
       LzbStatus::OutputShort, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(c.block, c.capacity);
    EXPECT_EQ(d.result, -1);
    // A refused block reports nothing consumed, even when some of its commands had been decoded
    // before the fault.
    EXPECT_EQ(d.consumed, 0u);
    EXPECT_EQ(d.status, c.status) << LZB_statustext(d.status);
    // Nothing lands past the stated size (when it fits the capacity).
    const uint32_t stated = unpacksize(c.block.data(), c.block.size());
    // A header that gives no size leaves stated at 0, so the whole destination must be untouched.
    // When the stated size is above the capacity, there is no tail to look at and the loop does
    // not run.
    for (size_t i = stated; i < c.capacity && stated <= c.capacity; ++i) {
      ASSERT_EQ(d.out[i], 0xEE) << "byte " << i << " written";
    }
    auto in = Exact(c.block);
    // Set to a value the call has to overwrite, so that the 0 expected after a failure cannot be
    // there by chance.
    uint32_t length = 99;
    const int32_t measured = sizerefpack(in.get(), c.block.size(), &length);
    EXPECT_EQ(measured == -1, c.walkFails);
    if (c.walkFails) {
      EXPECT_EQ(length, 0u);
    }
  }
}

TEST(LZB, StatusTextsNameEveryFault) {
  // Relies on the status values running without gaps from 0 to OutputShort. A status added after
  // that one is not covered until this bound is moved.
  for (int s = 0; s <= static_cast<int>(LzbStatus::OutputShort); ++s) {
    EXPECT_STRNE(LZB_statustext(static_cast<LzbStatus>(s)), "unknown status") << s;
  }
}

}  // namespace

}  // namespace lzb_test
