// The frame writer's compressor: length-limited prefix codes, and zlib streams of
// runs and literals that a standard decoder turns back into the same bytes, with runs
// longer than a match, runs across block starts, skewed symbol counts that need the
// length limit, and data that does not compress.

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/vi/HuffmanCode.h"
#include "platform/vi/RunDeflate.h"

namespace {

using kestrel::vi::BuildCanonicalCodes;
using kestrel::vi::BuildCodeLengths;
using kestrel::vi::RunDeflate;

// The Kraft sum of `lengths` in units of 2^-maxLength, and the longest length.
struct CodeShape {
  uint64_t kraft = 0;
  int longest = 0;
  int coded = 0;
};

CodeShape ShapeOf(const std::vector<uint8_t>& lengths, int maxLength) {
  CodeShape shape;
  for (uint8_t length : lengths) {
    if (length == 0) continue;
    ++shape.coded;
    shape.longest = std::max<int>(shape.longest, length);
    if (length <= maxLength) shape.kraft += uint64_t{1} << (maxLength - length);
  }
  return shape;
}

std::vector<uint8_t> Inflate(const RunDeflate& deflate, size_t expectedSize) {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  std::vector<uint8_t> out(expectedSize + 1);
  size_t size = 0;
  const libdeflate_result result = libdeflate_zlib_decompress(decompressor, deflate.Output(), deflate.OutputSize(),
                                                              out.data(), out.size(), &size);
  libdeflate_free_decompressor(decompressor);
  if (result != LIBDEFLATE_SUCCESS) return {};
  out.resize(size);
  return out;
}

// Encodes `data` as blocks ending at each of `blockEnds` (the last is data.size()).
void Encode(RunDeflate& deflate, const std::vector<uint8_t>& data, const std::vector<size_t>& blockEnds) {
  deflate.Begin();
  for (size_t i = 0; i < blockEnds.size(); ++i) deflate.AddBlock(data.data(), blockEnds[i], i + 1 == blockEnds.size());
}

TEST(RunDeflate, CodeLengthsStayWithinTheLimitAndFormACompleteCode) {
  struct Case {
    const char* name;
    std::vector<uint32_t> counts;
    int maxLength;
  };
  // Fibonacci counts make a Huffman tree as deep as it has symbols.
  std::vector<uint32_t> fibonacci(30);
  fibonacci[0] = fibonacci[1] = 1;
  for (size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  std::vector<uint32_t> fibonacciWithGaps(286, 0);
  for (size_t i = 0; i < fibonacci.size(); ++i) fibonacciWithGaps[i * 9] = fibonacci[i];
  std::vector<uint32_t> shortFibonacci(fibonacci.begin(), fibonacci.begin() + 19);
  std::vector<uint32_t> flat(286, 7);
  const Case cases[] = {
      {"fibonacci, limit 15", fibonacci, 15},
      {"fibonacci spread over the literal alphabet, limit 15", fibonacciWithGaps, 15},
      {"code-length alphabet, limit 7", shortFibonacci, 7},
      {"equal counts", flat, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> lengths(c.counts.size());
    BuildCodeLengths(c.counts.data(), static_cast<int>(c.counts.size()), c.maxLength, lengths.data());
    const CodeShape shape = ShapeOf(lengths, c.maxLength);
    EXPECT_LE(shape.longest, c.maxLength);
    EXPECT_EQ(shape.kraft, uint64_t{1} << c.maxLength);  // complete: no code space wasted or oversubscribed
    for (size_t s = 0; s < c.counts.size(); ++s) EXPECT_EQ(lengths[s] != 0, c.counts[s] != 0) << "symbol " << s;
    // A more frequent symbol never has a longer code.
    for (size_t a = 0; a < c.counts.size(); ++a)
      for (size_t b = 0; b < c.counts.size(); ++b)
        EXPECT_TRUE(c.counts[a] <= c.counts[b] || c.counts[b] == 0 || lengths[a] <= lengths[b])
            << "symbols " << a << " and " << b;
  }
}

TEST(RunDeflate, CodeLengthsAreOptimalBelowTheLimitAndALoneSymbolGetsAPartner) {
  struct Case {
    std::vector<uint32_t> counts;
    std::vector<uint8_t> lengths;
  };
  const Case cases[] = {
      {{1, 1, 2, 4}, {3, 3, 2, 1}},
      {{5, 5, 5, 5}, {2, 2, 2, 2}},
      {{0, 9, 0, 0}, {1, 1, 0, 0}},  // one symbol: a second gets a code so the code is complete
      {{9, 0, 0, 0}, {1, 1, 0, 0}},
      {{0, 0, 0, 0}, {1, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> lengths(c.counts.size());
    BuildCodeLengths(c.counts.data(), static_cast<int>(c.counts.size()), 15, lengths.data());
    EXPECT_EQ(lengths, c.lengths) << ::testing::PrintToString(c.counts);
  }
}

TEST(RunDeflate, CanonicalCodesAreTheStandardOnesBitReversed) {
  // The worked example of the deflate format: lengths 3 3 3 3 3 2 4 4 give codes
  // 010 011 100 101 110 00 1110 1111.
  const uint8_t lengths[8] = {3, 3, 3, 3, 3, 2, 4, 4};
  const uint16_t standard[8] = {0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111};
  uint16_t codes[8];
  BuildCanonicalCodes(lengths, 8, codes);
  for (int s = 0; s < 8; ++s) {
    uint16_t reversed = 0;
    for (int b = 0; b < lengths[s]; ++b) reversed |= ((standard[s] >> b) & 1) << (lengths[s] - 1 - b);
    EXPECT_EQ(codes[s], reversed) << "symbol " << s;
  }
}

TEST(RunDeflate, StreamsInflateToTheBytesGiven) {
  std::mt19937 random(23);
  auto noise = [&](size_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
  };
  auto runs = [&](std::initializer_list<size_t> lengths) {
    // Runs of the given lengths, each of a new value after one odd byte.
    std::vector<uint8_t> bytes;
    uint8_t value = 0;
    for (size_t length : lengths) {
      bytes.push_back(static_cast<uint8_t>(value + 100));
      bytes.insert(bytes.end(), length, value++);
    }
    return bytes;
  };
  // A skewed stream: symbol k appears 2^k times, which unlimited would need codes of
  // up to 18 bits. Each byte is the most frequent one left that differs from the one
  // before, so there are no runs to take the place of codes.
  std::vector<uint8_t> skewed;
  {
    constexpr int kSymbols = 18;
    uint32_t left[kSymbols];
    for (int k = 0; k < kSymbols; ++k) left[k] = 1u << k;
    for (int previous = -1;;) {
      int pick = -1;
      for (int k = 0; k < kSymbols; ++k)
        if (k != previous && left[k] != 0 && (pick < 0 || left[k] > left[pick])) pick = k;
      if (pick < 0) pick = left[previous] != 0 ? previous : -1;
      if (pick < 0) break;
      --left[pick];
      skewed.push_back(static_cast<uint8_t>(pick * 9));
      previous = pick;
    }
  }
  std::vector<uint8_t> runAcrossBlocks(1000, 7);
  runAcrossBlocks[0] = 1;
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::vector<size_t> blockEnds;  // empty: one block
  };
  const Case cases[] = {
      {"a single byte", {42}, {}},
      {"three bytes", {1, 1, 1}, {}},
      {"runs around a match's limits",
       runs({3, 4, 5, 257, 258, 259, 260, 261, 262, 515, 516, 517, 518, 519, 1000, 4096}),
       {}},
      {"all one byte", std::vector<uint8_t>(100000, 0), {}},
      {"a run that goes on into the next blocks", runAcrossBlocks, {300, 301, 302, 1000}},
      {"an empty block in the middle and at the end", runs({10, 20}), {5, 5, 32, 32}},
      {"skewed counts that need the length limit", skewed, {}},
      {"noise", noise(200000), {70000, 140000, 200000}},
      {"more than a block holds", std::vector<uint8_t>(5 << 20, 9), {}},
  };
  RunDeflate deflate;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Encode(deflate, c.data, c.blockEnds.empty() ? std::vector<size_t>{c.data.size()} : c.blockEnds);
    EXPECT_TRUE(Inflate(deflate, c.data.size()) == c.data);
  }
}

TEST(RunDeflate, IncompressibleDataGrowsOnlyByTheStoredBlocksHeaders) {
  std::mt19937 random(5);
  std::vector<uint8_t> noise(300000);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  RunDeflate deflate;
  Encode(deflate, noise, {65536, 131072, 300000});
  ASSERT_TRUE(Inflate(deflate, noise.size()) == noise);
  // zlib header and check (6 bytes), and per stored block 5 bytes and the byte the
  // block header takes (at most 65535 bytes a block, so at most 7 blocks here).
  EXPECT_LE(deflate.OutputSize(), noise.size() + 6 + 7 * 6);
}

TEST(RunDeflate, FlatDataShrinksToAFewBytesAPerMatch) {
  const std::vector<uint8_t> flat(258 * 1000 + 1, 0);
  RunDeflate deflate;
  Encode(deflate, flat, {flat.size()});
  ASSERT_TRUE(Inflate(deflate, flat.size()) == flat);
  // 1000 matches of 258 bytes, each a one-bit length code and a one-bit distance code.
  EXPECT_LE(deflate.OutputSize(), 1000 * 2 / 8 + 64u);
}

}  // namespace
