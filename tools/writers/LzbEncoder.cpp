/*
 * Compresses bytes into one LZB block by greedy matching. LzbEncode walks the input, finds earlier
 * occurrences through chains of positions sharing a three-byte hash, and passes waiting literals
 * and copies to an LzbCommandWriter, which packs them into commands. Each copy command carries at
 * most 3 literals that go before the copy, so longer stretches are sent as runs first. Block
 * finally puts the size header in front of the collected stream.
 */
#include "tools/writers/LzbEncoder.h"

#include <algorithm>

#include "tools/writers/ThreeByteHash.h"

namespace kestrel::tools {

namespace {

constexpr size_t kWindow = 131072;     // farthest distance a long copy reaches
constexpr size_t kLongestCopy = 1028;  // longest copy of one command
constexpr size_t kLongestRun = 112;    // most literals of one literal run
constexpr int kChainDepth = 48;        // candidates tried per position
constexpr int kHashBits = 16;

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, size_t width) {
  for (size_t i = width; i > 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * (i - 1))));
}

// Whether a copy of this length and distance has a command at all.
bool Encodable(size_t length, size_t distance) {
  // Farther copies need more command bytes, so the shortest length accepted rises with distance.
  return (length >= 3 && distance <= 1024) || (length >= 4 && distance <= 16384) ||
         (length >= 5 && distance <= kWindow);
}

}  // namespace

std::vector<uint8_t> LzbHeaderBytes(uint8_t form, uint32_t size, uint32_t additionalSize) {
  // Bit 0x80 of the form widens the size fields from three bytes to four; bit 0x01 adds a second
  // size ahead of the main one.
  const size_t width = (form & 0x80) != 0 ? 4 : 3;
  std::vector<uint8_t> header = {form, 0xFB};
  if ((form & 0x01) != 0) PutBigEndian(header, additionalSize, width);
  PutBigEndian(header, size, width);
  return header;
}

void LzbCommandWriter::Literals(const uint8_t* literals, size_t count) {
  stream_.insert(stream_.end(), literals, literals + count);
}

bool LzbCommandWriter::Short(const uint8_t* literals, size_t count, size_t length,
                             size_t distance) {
  if (count > 3 || length < 3 || length > 10 || distance < 1 || distance > 1024) return false;
  const size_t d = distance - 1;
  // Bits 8 and 9 of the distance move to bits 5 and 6. Length 10 at distance 1024 without literals
  // gives 7C FF; the top bit stays clear, unlike in the other commands.
  stream_.push_back(static_cast<uint8_t>(((d >> 3) & 0x60) | ((length - 3) << 2) | count));
  stream_.push_back(static_cast<uint8_t>(d));
  Literals(literals, count);
  return true;
}

bool LzbCommandWriter::Medium(const uint8_t* literals, size_t count, size_t length,
                              size_t distance) {
  if (count > 3 || length < 4 || length > 67 || distance < 1 || distance > 16384) return false;
  const size_t d = distance - 1;
  stream_.push_back(static_cast<uint8_t>(0x80 | (length - 4)));
  stream_.push_back(static_cast<uint8_t>((count << 6) | (d >> 8)));
  stream_.push_back(static_cast<uint8_t>(d));
  Literals(literals, count);
  return true;
}

bool LzbCommandWriter::Long(const uint8_t* literals, size_t count, size_t length,
                            size_t distance) {
  if (count > 3 || length < 5 || length > kLongestCopy || distance < 1 || distance > kWindow) {
    return false;
  }
  const size_t d = distance - 1;
  const size_t l = length - 5;
  // Distance bit 16 lands in bit 4 and length bits 8 and 9 in bits 2 and 3, so the byte peaks at
  // DF, below the runs.
  stream_.push_back(static_cast<uint8_t>(0xC0 | ((d >> 12) & 0x10) | ((l >> 6) & 0x0C) | count));
  stream_.push_back(static_cast<uint8_t>(d >> 8));
  stream_.push_back(static_cast<uint8_t>(d));
  stream_.push_back(static_cast<uint8_t>(l));
  Literals(literals, count);
  return true;
}

bool LzbCommandWriter::Run(const uint8_t* literals, size_t count) {
  if (count < 4 || count > kLongestRun || count % 4 != 0) return false;
  // 112 literals give FB, the last value before the end commands at FC to FF.
  stream_.push_back(static_cast<uint8_t>(0xE0 | ((count - 4) >> 2)));
  Literals(literals, count);
  return true;
}

bool LzbCommandWriter::End(const uint8_t* literals, size_t count) {
  if (count > 3) return false;
  stream_.push_back(static_cast<uint8_t>(0xFC | count));
  Literals(literals, count);
  return true;
}

void LzbCommandWriter::Bytes(std::initializer_list<uint8_t> bytes) {
  stream_.insert(stream_.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> LzbCommandWriter::Block(uint8_t form, uint32_t size,
                                             uint32_t additionalSize) const {
  std::vector<uint8_t> block = LzbHeaderBytes(form, size, additionalSize);
  block.insert(block.end(), stream_.begin(), stream_.end());
  return block;
}

std::vector<uint8_t> LzbEncode(const uint8_t* data, size_t size, uint8_t form,
                               uint32_t additionalSize, LzbEncodeCounts* counts) {
  if (size > 0xFFFFFF) form |= 0x80;
  LzbEncodeCounts tally;
  LzbCommandWriter writer;
  std::vector<int64_t> head(size_t{1} << kHashBits, -1);
  std::vector<int64_t> previous(size, -1);
  auto insert = [&](size_t at) {
    // The last two positions have no three bytes to hash.
    if (at + 3 > size) return;
    const uint32_t h = ThreeByteHash(data + at, kHashBits);
    previous[at] = head[h];
    head[h] = static_cast<int64_t>(at);
  };
  size_t pending = 0;  // literals waiting before `at`
  // Sends waiting literals in runs until fewer than 4 remain for the next command.
  auto flushRuns = [&](size_t at) {
    // For 117 waiting literals this sends runs of 112 and 4 and leaves 1.
    while (pending >= 4) {
      const size_t count = std::min(kLongestRun, pending & ~size_t{3});
      writer.Run(data + at - pending, count);
      ++tally.literalRuns;
      pending -= count;
    }
  };

  size_t at = 0;
  while (at < size) {
    size_t bestLength = 0, bestDistance = 0;
    if (at + 3 <= size) {
      const size_t longest = std::min(kLongestCopy, size - at);
      int64_t candidate = head[ThreeByteHash(data + at, kHashBits)];
      for (int tries = 0; candidate >= 0 && tries < kChainDepth;
           ++tries, candidate = previous[static_cast<size_t>(candidate)]) {
        const size_t distance = at - static_cast<size_t>(candidate);
        // Chains run from newest to oldest, so the remaining candidates are farther still.
        if (distance > kWindow) break;
        size_t length = 0;
        while (length < longest && data[candidate + length] == data[at + length]) ++length;
        // Comparing actual bytes makes hash collisions harmless, and the strict test keeps the
        // nearer of equal matches.
        if (length > bestLength && Encodable(length, distance)) {
          bestLength = length;
          bestDistance = distance;
          if (length == longest) break;
        }
      }
    }
    if (bestLength == 0) {
      insert(at);
      ++pending;
      ++at;
      continue;
    }
    flushRuns(at);
    const uint8_t* literals = data + at - pending;
    // Smallest command first. Encodable has ruled out lengths too short for their distance, so the
    // chosen call accepts its arguments. Eight equal bytes become one literal and a copy of 7 at
    // distance 1: 11 00, then the literal.
    if (bestLength <= 10 && bestDistance <= 1024) {
      writer.Short(literals, pending, bestLength, bestDistance);
      ++tally.shortCopies;
    } else if (bestLength <= 67 && bestDistance <= 16384) {
      writer.Medium(literals, pending, bestLength, bestDistance);
      ++tally.mediumCopies;
    } else {
      writer.Long(literals, pending, bestLength, bestDistance);
      ++tally.longCopies;
    }
    pending = 0;
    // Positions inside the copy are entered too, so later matches can start there.
    for (size_t i = 0; i < bestLength; ++i) insert(at + i);
    at += bestLength;
  }
  flushRuns(at);
  // The end command is written even with no literals left, so empty input still yields a header
  // and FC.
  writer.End(data + at - pending, pending);
  ++tally.ends;
  if (counts != nullptr) *counts = tally;
  return writer.Block(form, static_cast<uint32_t>(size), additionalSize);
}

}  // namespace kestrel::tools
