// Packed resource archives: the LZSS and RLE decoders, the directory, and the
// StreamManager facade over the file system, with archives made by the writer.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/FileFunctions.h"
#include "core/FileSystem.h"
#include "core/RezDecoders.h"
#include "core/RezDirectory.h"
#include "core/RezFileHandler.h"
#include "core/Services.h"
#include "core/StreamManager.h"
#include "core/SyncTask.h"
#include "core/VOP.h"
#include "platform/arena/ByteSwap.h"
#include "platform/dvd/DVD.h"
#include "tools/writers/PackedArchiveWriter.h"

namespace {

namespace fs = std::filesystem;
using kestrel::tools::BuildPackedArchive;
using kestrel::tools::EncodeLZSS;
using kestrel::tools::EncodeRLE;
using kestrel::tools::PackedArchiveGroup;
using kestrel::tools::PackedArchiveLayout;
using kestrel::tools::PackedArchiveMember;
using kestrel::tools::RezStorage;
using Bytes = std::vector<uint8_t>;

// Takes the characters without a terminating zero, so sizes in the tests equal the visible text
// lengths.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Mixed content: runs, repeated phrases and noise (a fixed generator).
Bytes Sample(size_t size, uint32_t seed) {
  Bytes out;
  out.reserve(size);
  uint32_t x = seed;
  // The product wraps modulo 2^32. Callers take the high bits, because the low bits of such a
  // generator repeat after short periods.
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  while (out.size() < size) {
    // The top two bits give 0 to 3: 0 is a run of one byte, 1 a stretch of the phrase, and both 2
    // and 3 are noise. The next draw's top six bits give a length of 1 to 64, cut off when the
    // requested size is reached.
    const uint32_t kind = next() >> 30;
    const size_t n = 1 + (next() >> 26);
    for (size_t i = 0; i < n && out.size() < size; ++i) {
      if (kind == 0) out.push_back(static_cast<uint8_t>(seed));
      else if (kind == 1) out.push_back(static_cast<uint8_t>("the quick brown fox "[i % 20]));
      else out.push_back(static_cast<uint8_t>(next() >> 24));
    }
  }
  return out;
}

// Produces bytes with few runs or repeats, which the encoders can hardly shrink. The same size and
// seed give the same bytes, so tests call it again for the expected data instead of keeping a
// copy.
Bytes Noise(size_t size, uint32_t seed) {
  Bytes out(size);
  uint32_t x = seed;
  for (uint8_t& b : out) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  return out;
}

// Decodes the stream fed in pieces of `piece` bytes into an output of exactly
// `size` bytes (so AddressSanitizer sees any write past it).
Bytes Decode(RezDecodeFunction decoder, const Bytes& stream, uint32_t size, size_t piece,
             RezDecodeResult* result) {
  Bytes out(size);
  RezDecodeState state;
  RezDecodeBegin(state, out.data(), size);
  *result = state.result;
  // The state carries an unfinished item from one piece to the next. Feeding continues after the
  // decoder reports done or corrupt, so a decoder must keep that result when more bytes arrive. An
  // empty stream skips the loop and leaves the result set by RezDecodeBegin.
  for (size_t at = 0; at < stream.size(); at += piece) {
    const size_t n = std::min(piece, stream.size() - at);
    *result = decoder(state, stream.data() + at, static_cast<uint32_t>(n));
  }
  // Trims the output to what was really written, so callers see partial output after an early stop
  // and not the zeros the vector started with.
  out.resize(state.position);
  return out;
}

// --- Decoders --------------------------------------------------------------------

struct DecodeCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must be unique in its list.
  const char* name;
  RezDecodeFunction decoder;
  Bytes stream;
  Bytes expected;
};

// Letters(8) followed by "ijklmnop" spells the same bytes as Letters(16), which the reference
// cases rely on. Up to 26 the result stays within the alphabet.
Bytes Letters(int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>('a' + i));
  return out;
}

std::vector<DecodeCase> DecodeCases() {
  // 4096 literals, then a reference of 3 from the farthest place, 4096 back.
  Bytes farStream;
  const Bytes farData = Noise(4096, 7);
  // A flag byte of 0xFF announces eight literals, so 4096 bytes take 512 groups of nine bytes.
  for (size_t i = 0; i < farData.size(); i += 8) {
    farStream.push_back(0xFF);
    farStream.insert(farStream.end(), farData.begin() + i, farData.begin() + i + 8);
  }
  // A zero flag byte announces references. The first reference byte and the low half of the second
  // form a 12-bit value, and the distance back is 4096 minus it: 0x000 gives 4096, 0xFF0 gives 16
  // and 0xFFF gives 1. The high half of the second byte plus 3 is the length, from 3 to 18.
  farStream.insert(farStream.end(), {0x00, 0x00, 0x00});
  Bytes farExpected = farData;
  farExpected.insert(farExpected.end(), farData.begin(), farData.begin() + 3);

  const Bytes literals128 = Noise(128, 3);
  // In the RLE streams a control byte c below 0x80 is followed by c + 1 literals, and one from
  // 0x80 up by a single byte repeated 257 - c times. So 0x7F means 128 literals, 0x80 a run of
  // 129, 0xFE a run of 3 and 0xFF a run of 2.
  return {
      {"RleRunOf129", DRLE, {0x80, 0x41}, Bytes(129, 0x41)},
      {"RleRunOf2", DRLE, {0xFF, 0x7A}, Text("zz")},
      {"RleThreeLiterals", DRLE, {0x02, 'a', 'b', 'c'}, Text("abc")},
      {"Rle128Literals", DRLE, Concat({{0x7F}, literals128}), literals128},
      {"RleMixed", DRLE, {0x01, 'x', 'y', 0xFE, '-', 0x00, '!'}, Text("xy---!")},
      {"LzssLiteral", DLZSS, {0x01, 'q'}, Text("q")},
      // F0 FF: 18 bytes from 16 back.
      {"LzssLongestReference",
       DLZSS,
       Concat({{0xFF}, Letters(8), {0xFF}, Text("ijklmnop"), {0x00, 0xF0, 0xFF}}),
       Concat({Letters(16), Letters(16), Text("ab")})},
      // FF 0F: 3 bytes from 1 back, overlapping the bytes it writes.
      {"LzssShortestReference", DLZSS, {0x01, 'z', 0xFF, 0x0F}, Text("zzzz")},
      {"LzssFarthestReference", DLZSS, farStream, farExpected},
  };
}

class RezDecoderCommand : public testing::TestWithParam<DecodeCase> {};

TEST_P(RezDecoderCommand, DecodesTheSameWhateverThePieces) {
  const DecodeCase& c = GetParam();
  // Pieces of 1, 2 and 3 bytes split the streams between a control byte and its data and between
  // the two bytes of a reference, which the decoder must remember across calls.
  for (size_t piece : {c.stream.size(), size_t{1}, size_t{2}, size_t{3}}) {
    RezDecodeResult result;
    EXPECT_EQ(Decode(c.decoder, c.stream, static_cast<uint32_t>(c.expected.size()), piece, &result),
              c.expected)
        << "pieces of " << piece;
    EXPECT_EQ(result, RezDecodeResult::kDone);
  }
}

INSTANTIATE_TEST_SUITE_P(PackedArchive, RezDecoderCommand, testing::ValuesIn(DecodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoundedCase {
  const char* name;
  RezDecodeFunction decoder;
  Bytes stream;
  // The room given to the decoder, which may be smaller or larger than what the stream would
  // produce.
  uint32_t outputSize;
  RezDecodeResult result;
  // What must be in the output when decoding stops, including bytes written before a corrupt
  // reference was met.
  Bytes written;
};

std::vector<BoundedCase> BoundedCases() {
  // Decodes to 34 bytes when there is room: 16 literals, then 18 copied from 16 back. With room
  // for 20, the copy stops after four bytes, "abcd".
  const Bytes oracle = Concat({{0xFF}, Letters(8), {0xFF}, Text("ijklmnop"), {0x00, 0xF0, 0xFF}});
  return {
      // A run or reference longer than the room left is cut at the unpacked size.
      {"RleRunCutAtTheEnd", DRLE, {0x80, 0x41}, 10, RezDecodeResult::kDone, Bytes(10, 0x41)},
      {"RleLiteralsCutAtTheEnd", DRLE, Concat({{0x7F}, Bytes(128, 7)}), 5, RezDecodeResult::kDone,
       Bytes(5, 7)},
      {"LzssReferenceCutAtTheEnd", DLZSS, oracle, 20, RezDecodeResult::kDone,
       Concat({Letters(16), Letters(4)})},
      // A reference before the start of the output is refused, not read.
      {"LzssReferenceBeforeAnyOutput", DLZSS, {0x00, 0xFF, 0x0F}, 8, RezDecodeResult::kCorrupt, {}},
      {"LzssReferenceBeforeTheStart", DLZSS, Concat({{0xFF}, Letters(8), {0x00, 0xF0, 0xFF}}), 40,
       RezDecodeResult::kCorrupt, Letters(8)},
      // A stream that stops early asks for more.
      {"LzssStreamEndsEarly", DLZSS, {0xFF, 'a'}, 5, RezDecodeResult::kNeedMore, Text("a")},
      {"RleRunWithoutItsByte", DRLE, {0x01, 'a', 'b', 0x90}, 9, RezDecodeResult::kNeedMore,
       Text("ab")},
      {"LzssHalfAReference", DLZSS, {0x01, 'a', 0xFF}, 9, RezDecodeResult::kNeedMore, Text("a")},
  };
}

class RezDecoderBounds : public testing::TestWithParam<BoundedCase> {};

// The output vector has exactly the allowed size, so a write past a cut would leave the
// allocation. Whole streams and single bytes must give the same output and the same result.
TEST_P(RezDecoderBounds, StaysInsideTheOutput) {
  const BoundedCase& c = GetParam();
  for (size_t piece : {c.stream.size(), size_t{1}}) {
    RezDecodeResult result;
    EXPECT_EQ(Decode(c.decoder, c.stream, c.outputSize, piece, &result), c.written)
        << "pieces of " << piece;
    EXPECT_EQ(result, c.result);
  }
}

INSTANTIATE_TEST_SUITE_P(PackedArchive, RezDecoderBounds, testing::ValuesIn(BoundedCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PackedArchive, CorruptDecodeStaysCorruptAndEmptyInputChangesNothing) {
  Bytes out(8);
  RezDecodeState state;
  RezDecodeBegin(state, out.data(), 8);
  const uint8_t literal[] = {0x01, 'a'};
  // With a length of 0 the decoder must not look at the pointer's bytes: the literal there is not
  // consumed, and the result still asks for more because eight bytes are wanted.
  EXPECT_EQ(DLZSS(state, literal, 0), RezDecodeResult::kNeedMore);
  EXPECT_EQ(state.position, 0u);
  const uint8_t before[] = {0x00, 0xFF, 0x0F};
  EXPECT_EQ(DLZSS(state, before, 3), RezDecodeResult::kCorrupt);
  // The same bytes would be a valid literal in a new state. After a corrupt reference they are
  // refused and the position does not move.
  EXPECT_EQ(DLZSS(state, literal, 2), RezDecodeResult::kCorrupt);
  EXPECT_EQ(state.position, 0u);
}

TEST(PackedArchive, EncodersRoundTripThroughTheDecoders) {
  // The inputs cover nothing, one byte, long runs, mixed data and data that hardly shrinks. The
  // last one repeats after 5000 bytes, farther than the 4096 a reference can reach, so the encoder
  // must not point back to it.
  const std::vector<Bytes> inputs = {
      {}, {0x42}, Text("abc"), Bytes(10000, 0), Sample(50000, 1), Noise(70000, 2),
      Concat({Noise(5000, 3), Noise(5000, 3)}),  // a repeat beyond the window
  };
  struct Codec {
    std::vector<uint8_t> (*encode)(const uint8_t*, size_t);
    RezDecodeFunction decode;
  };
  for (const Codec codec : {Codec{EncodeLZSS, DLZSS}, Codec{EncodeRLE, DRLE}}) {
    for (const Bytes& input : inputs) {
      const Bytes stream = codec.encode(input.data(), input.size());
      // The first size exceeds all the streams here, so each is decoded in one call. The odd sizes
      // 4097 and 7 move the cuts to changing places within the groups.
      for (size_t piece : {size_t{1} << 20, size_t{4097}, size_t{7}}) {
        RezDecodeResult result;
        EXPECT_EQ(Decode(codec.decode, stream, static_cast<uint32_t>(input.size()), piece, &result),
                  input);
        EXPECT_EQ(result, RezDecodeResult::kDone);
      }
    }
  }
  const Bytes zeros(10000, 0);
  // The longest reference covers 18 bytes, so 10000 zeros need about 556 of them, at two bytes
  // each plus a flag byte per eight: roughly 1180 bytes. RLE needs 78 runs of up to 129, or 156
  // bytes. The limits leave a little slack but fail if the longest forms go unused.
  EXPECT_LT(EncodeLZSS(zeros.data(), zeros.size()).size(), 1300u);
  EXPECT_LT(EncodeRLE(zeros.data(), zeros.size()).size(), 200u);
  const Bytes run(129, 0x41);
  EXPECT_EQ(EncodeRLE(run.data(), run.size()), (Bytes{0x80, 0x41}));
}

// --- Directory -------------------------------------------------------------------

std::vector<PackedArchiveGroup> SampleGroups() {
  // The first group takes indices 1 to 3 and the second 10 to 12, leaving a hole between them. The
  // second also has an entry without a name, one with a method that cannot be decoded and one
  // without data.
  return {
      {1,
       {{"alpha.xml", RezStorage::kPlain, Text("<alpha/>")},
        {"Beta.col", RezStorage::kLZSS, Sample(3000, 4)},
        {"gamma.bank", RezStorage::kRLE, Sample(2000, 5)}}},
      {10,
       {{"", RezStorage::kPlain, Text("nameless")},
        {"delta.bin", RezStorage::kNoDecoder, Text("no decoder")},
        {"empty.bin", RezStorage::kPlain, {}, false}}},
  };
}

// Builds the archive in memory. Tests that damage it pass a layout, which receives the offsets of
// groups, entries and data, so they can patch fields without computing positions.
Bytes Archive(const std::vector<PackedArchiveGroup>& groups, PackedArchiveLayout* layout = nullptr) {
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(BuildPackedArchive(groups, &bytes, &error, layout)) << error;
  return bytes;
}

// Reads the header first, because it gives the group count and directory size that the second step
// needs. If the header is refused, the directory step does not run, and no pointer past a short
// buffer is formed.
bool ParseArchive(const Bytes& bytes, RezDirectory* directory) {
  uint32_t groups = 0;
  uint32_t size = 0;
  return RezReadHeader("level.rez", bytes.data(), bytes.size(), &groups, &size) &&
         RezBuildDirectory("level.rez", bytes.data() + kRezHeaderSize, size, groups, 0, bytes.size(),
                           directory);
}

TEST(PackedArchive, DirectoryFindsResourcesByNameCrcAndIndex) {
  PackedArchiveLayout layout;
  Bytes bytes = Archive(SampleGroups(), &layout);
  // The loader's reference count starts at 0 whatever bits 24-31 of the file hold.
  bytes[layout.entryOffsets[0] + 11] = 0x7F;
  RezDirectory directory;
  ASSERT_TRUE(ParseArchive(bytes, &directory));
  EXPECT_EQ(directory.groupCount, 2u);
  EXPECT_EQ(directory.entryCount, 6u);
  EXPECT_EQ(directory.namedCount, 5u);

  struct Lookup {
    const char* name;
    uint32_t index;
    uint32_t method;
  };
  for (const Lookup& l : {Lookup{"ALPHA.XML", 1, kRezStored}, Lookup{"beta.col", 2, kRezLZSS},
                          Lookup{"Gamma.Bank", 3, kRezRLE}, Lookup{"delta.bin", 11, kRezNoDecoder},
                          Lookup{"empty.bin", 12, kRezStored}}) {
    RezCRC_t pair;
    // A name lookup has two stages: the checksum, which ignores letter case, leads to an index,
    // and the index leads to the entry. The names are spelled in another case than in the archive
    // to show this.
    ASSERT_TRUE(RezFindCRC(directory, ZQ::CRC32::CalcIString(l.name), &pair)) << l.name;
    EXPECT_EQ(pair.index, l.index);
    const RezEntry* entry = RezFindEntry(directory, l.index);
    ASSERT_NE(entry, nullptr);
    EXPECT_STRCASEEQ(RezEntryName(directory, *entry), l.name);
    EXPECT_EQ(RezEntryMethod(*entry), l.method);
    EXPECT_EQ(RezEntryRefCount(*entry), 0u);
    EXPECT_FALSE(entry->block);
  }
  RezCRC_t pair;
  EXPECT_FALSE(RezFindCRC(directory, ZQ::CRC32::CalcIString("zeta"), &pair));
  const RezEntry* nameless = RezFindEntry(directory, 10);
  ASSERT_NE(nameless, nullptr);
  EXPECT_EQ(RezEntryName(directory, *nameless), nullptr);
  // The nameless member is the fourth one written, hence data offset 3 in the layout, although its
  // resource index is 10.
  EXPECT_EQ(nameless->dataOffset, layout.dataOffsets[3]);
  EXPECT_EQ(RezFindEntry(directory, 12)->dataOffset, 0u);
  // These indices lie just outside the two groups on either side, so a range check that is off by
  // one at an edge would find an entry.
  for (uint32_t absent : {0u, 4u, 9u, 13u}) EXPECT_EQ(RezFindEntry(directory, absent), nullptr);
  RezReleaseDirectory(&directory);
}

// One way to damage a good archive. The function gets the layout so it can hit a field by its
// offset.
struct CorruptArchive {
  const char* name;
  std::function<void(Bytes&, const PackedArchiveLayout&)> damage;
  const char* says;  // part of the message
};

// Overwrites one little-endian 32-bit field; the offset must leave four bytes within the archive.
void Put(Bytes& bytes, uint32_t at, uint32_t value) { kestrel::StoreLE32(bytes.data() + at, value); }

// Header word 4 is the group count and word 8 the directory size. A group starts with its first
// index and entry count. An entry holds the data offset at 0, the size at 4, the name word at 8
// and the packed size at 12. Two cases depend on 32-bit wrap-around: first index 0xFFFFFFFE with
// three entries passes the top, and size 0xFFFFFFF8 plus the 16-byte block header would come out
// as 8.
std::vector<CorruptArchive> CorruptArchives() {
  // Entries: 0 alpha (plain), 1 Beta (lzss), 2 gamma (rle), 3 nameless, 4 delta, 5 empty.
  return {
      {"ShorterThanTheHeader", [](Bytes& b, auto&) { b.resize(20); }, "shorter than the 24-byte header"},
      {"NoMark", [](Bytes& b, auto&) { b[0] = 'X'; }, "no \"BRGR\" mark"},
      {"DirectoryPastTheEnd", [](Bytes& b, auto&) { Put(b, 8, static_cast<uint32_t>(b.size())); },
       "runs past the end"},
      {"MoreGroupsThanFit", [](Bytes& b, auto&) { Put(b, 4, 100000); }, "cannot fit"},
      {"GroupsPastTheDirectory", [](Bytes& b, auto&) { Put(b, 4, 20); }, "group 2"},
      {"GroupWithoutEntries", [](Bytes& b, auto& l) { Put(b, l.groupOffsets[1] + 4, 0); },
       "has no entries"},
      {"GroupLongerThanTheDirectory", [](Bytes& b, auto& l) { Put(b, l.groupOffsets[0] + 4, 5000); },
       "more than the directory holds"},
      {"IndicesWrapAround", [](Bytes& b, auto& l) { Put(b, l.groupOffsets[1], 0xFFFFFFFE); },
       "overflow"},
      {"NameInsideTheGroups", [](Bytes& b, auto& l) { Put(b, l.entryOffsets[0] + 8, 8); },
       "outside the names"},
      {"NamePastTheDirectory",
       [](Bytes& b, auto& l) { Put(b, l.entryOffsets[1] + 8, (1u << 19) | 0x7FFF0); },
       "outside the names"},
      {"NameWithoutItsEnd",
       [](Bytes& b, auto&) { b[kRezHeaderSize + kestrel::LoadLE32(b.data() + 8) - 1] = 'x'; },
       "has no end"},
      {"StoredDataPastTheEnd", [](Bytes& b, auto& l) { Put(b, l.entryOffsets[0] + 4, 1 << 20); },
       "run past the end of the file"},
      {"PackedDataPastTheEnd", [](Bytes& b, auto& l) { Put(b, l.entryOffsets[1] + 12, 1 << 20); },
       "run past the end of the file"},
      {"DataOffsetPastTheEnd", [](Bytes& b, auto& l) { Put(b, l.entryOffsets[3], 0xFFFFFFF0); },
       "run past the end of the file"},
      {"UnpackedSizeWrapsWithTheBlockHeader",
       [](Bytes& b, auto& l) { Put(b, l.entryOffsets[2] + 4, 0xFFFFFFF8); }, "is too large"},
  };
}

class PackedArchiveCorrupt : public testing::TestWithParam<CorruptArchive> {};

TEST_P(PackedArchiveCorrupt, IsRefusedWithAMessageNamingTheFile) {
  PackedArchiveLayout layout;
  Bytes bytes = Archive(SampleGroups(), &layout);
  GetParam().damage(bytes, layout);
  RezDirectory directory;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ParseArchive(bytes, &directory));
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("level.rez"), std::string::npos) << said;
  // The text is checked as well as the refusal, so a case cannot pass because some other check
  // caught the damage first.
  EXPECT_NE(said.find(GetParam().says), std::string::npos) << said;
  // A refused directory owns no memory, so the test has nothing to release.
  EXPECT_EQ(directory.memory, nullptr);
  EXPECT_EQ(directory.crcIndex, nullptr);
}

INSTANTIATE_TEST_SUITE_P(PackedArchive, PackedArchiveCorrupt, testing::ValuesIn(CorruptArchives()),
                         [](const auto& info) { return std::string(info.param.name); });

// A member listed before any group line goes into a group that starts at index 1. A name of "-"
// means no name, and "empty" makes an entry without data, which differs from data of length zero.
TEST(PackedArchive, ListTextBuildsGroupsAndRefusesBadLines) {
  std::vector<PackedArchiveGroup> groups;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParsePackedArchiveList(
      "# members\nfirst.txt plain text hello there\ngroup 7\n- rle repeat 300 0x41\n"
      "gone.bin none empty\n",
      "list.txt", ".", &groups, &error))
      << error;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].firstIndex, 1u);
  EXPECT_EQ(groups[0].members[0].data, Text("hello there"));
  EXPECT_EQ(groups[1].firstIndex, 7u);
  EXPECT_EQ(groups[1].members[0].name, "");
  EXPECT_EQ(groups[1].members[0].data, Bytes(300, 0x41));
  EXPECT_EQ(groups[1].members[1].storage, RezStorage::kNoDecoder);
  EXPECT_FALSE(groups[1].members[1].hasData);

  for (const char* bad : {"x.bin zip text a\n", "x.bin plain fetch a\n", "group\n",
                          "x.bin rle repeat 3 300\n", "x.bin plain file no-such-file\n"}) {
    EXPECT_FALSE(kestrel::tools::ParsePackedArchiveList(bad, "list.txt", ".", &groups, &error)) << bad;
    EXPECT_NE(error.find("list.txt:1:"), std::string::npos) << error;
  }
  Bytes bytes;
  // The two names differ only in case. Lookups ignore case, so they would have the same checksum,
  // and the writer refuses the archive.
  EXPECT_FALSE(BuildPackedArchive({{1, {{"Same", RezStorage::kPlain, Text("1")}, {"SAME", RezStorage::kPlain, Text("2")}}}}, &bytes, &error));
}

// --- The facade over the file system ---------------------------------------------

// Load callbacks, in the order they came (they run on the disc-reading thread).
struct Finished {
  // Shows how a load failed. One refused at the call returns the caller's own buffer with length
  // 0, while one that fails or is cancelled after being accepted returns null.
  void* buffer;
  uint32_t length;
  bool ok;
};
// Guards g_finished, which is filled from the callbacks' thread while the test thread counts and
// takes results.
std::mutex g_finishedMutex;
std::vector<Finished> g_finished;

void Record(void* buffer, uint32_t length, bool ok) {
  std::lock_guard lock(g_finishedMutex);
  g_finished.push_back({buffer, length, ok});
}

size_t FinishedCount() {
  std::lock_guard lock(g_finishedMutex);
  return g_finished.size();
}

// Takes the results and empties the list under one lock, so a callback arriving at that moment
// lands either in this batch or in the next. Later counts start again from zero.
std::vector<Finished> TakeFinished() {
  std::lock_guard lock(g_finishedMutex);
  return std::exchange(g_finished, {});
}

// Runs wait passes (synchronous tasks included) until `count` loads have finished.
bool WaitForFinished(size_t count) {
  // The pass limit turns a callback that does not come into a failed test instead of an endless
  // wait.
  for (int pass = 0; pass < 200000; ++pass) {
    if (FinishedCount() >= count) return true;
    RezWaitPass();
  }
  return false;
}

// A synchronous task that lets the disc reader go on: the archive reader's waits run
// it, so a test can hold reads back and have them released from inside a wait.
std::atomic<int> g_releasePasses{0};
// Counts down once per run and releases the reader when the count reaches 0: with 3, the third
// pass does it. Further runs just release it again, so the task can stay registered until TearDown
// removes it.
uint32_t ReleaseReader(uint32_t, int32_t) {
  if (--g_releasePasses <= 0) DVDHoldReaderForTest(false);
  return 0;
}

// Atomic, so the test can read the count whichever thread makes the call.
std::atomic<int> g_soundSyncs{0};
void CountSoundSync(float timeStep) {
  // Only calls with a zero time step are counted, which is what the waits are expected to pass.
  if (timeStep == 0.0f) ++g_soundSyncs;
}

uint32_t Crc(const char* name) { return ZQ::CRC32::CalcIString(name); }

class PackedArchiveDisc : public testing::Test {
 protected:
  // Gives each test its own disc folder and an archive manager with no open slots. The file system
  // is process-wide and is set up by whichever test comes first; its memory callbacks are
  // installed before FILESYS_init.
  void SetUp() override {
    char pattern[] = "/tmp/kestrel-rez-XXXXXX";
    root_ = mkdtemp(pattern);
    DVDSetDiscFolderForTest(root_.c_str());
    if (!FILESYS_isinitialised()) {
      FILESYS_setmemcallbacks(VOP_alloc, VOP_free);
      FILESYS_init(0, 1500, 0);
    }
    // Closes what an earlier test left open, then drops results recorded so far, so the test's
    // counts start at zero and the first archive gets slot 0.
    StreamManager::Shutdown();
    TakeFinished();
  }
  // The order matters. The reader is released first because Shutdown may have to wait for a
  // running read, which could not end while held. The folder is removed last, after the archives
  // in it are closed.
  void TearDown() override {
    DVDHoldReaderForTest(false);
    SYNCTASK_del(ReleaseReader);
    StreamManager::Shutdown();
    kestrel::core::g_services.soundSync = nullptr;
    DVDSetDiscFolderForTest(nullptr);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The stream is a temporary and closes at the end of the statement, so the file is complete when
  // the caller opens it.
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(root_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // Opens an archive of these groups as slot 0.
  void Open(const std::vector<PackedArchiveGroup>& groups, PackedArchiveLayout* layout = nullptr) {
    Write("level.rez", Archive(groups, layout));
    ASSERT_EQ(StreamManager::OpenFile("level.rez"), 0);
  }

  // Releases the disc reader from inside the next wait pass.
  void ReleaseReaderInsideTheWait() {
    // With the count at 1, the first pass of the next wait releases the reader. Until then the
    // read is certain to be still running, so the test does not depend on timing.
    g_releasePasses = 1;
    SYNCTASK_add(ReleaseReader, -1, 0);
  }

  // The memory comes from VOP_alloc and must go back through VOP_free, which the tests call
  // themselves.
  static uint8_t* Buffer(size_t size) {
    return static_cast<uint8_t*>(VOP_alloc("test buffer", static_cast<int32_t>(size), 0x400));
  }

  fs::path root_;
};

TEST_F(PackedArchiveDisc, NamesCountAndSizesOfTheCurrentArchive) {
  Open({{1,
         {{"one.xml", RezStorage::kPlain, Text("1")},
          {"two.xml", RezStorage::kLZSS, Text("22")},
          {"three.xml", RezStorage::kRLE, Text("333")}}}});
  EXPECT_EQ(StreamManager::GetNumResources(), 3u);
  char name[16];
  const char* expected[] = {"one.xml", "two.xml", "three.xml"};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(StreamManager::GetResourceName(i, name, sizeof name), 0);
    EXPECT_STREQ(name, expected[i]);
    // The sizes are those of the unpacked data, 1, 2 and 3 bytes, whatever the storage.
    EXPECT_EQ(StreamManager::GetSize(Crc(expected[i])), i + 1);
  }
  EXPECT_EQ(StreamManager::GetResourceName(3, name, sizeof name), 1);
  // Four bytes hold "thr" and the ending zero. The return value 1 tells the caller that the name
  // did not fit.
  EXPECT_EQ(StreamManager::GetResourceName(2, name, 4), 1);  // cut short, still ended
  EXPECT_STREQ(name, "thr");
  EXPECT_EQ(StreamManager::GetSize(Crc("four.xml")), 0u);
}

TEST_F(PackedArchiveDisc, SynchronousLoadsOfEveryStorageAreSharedAndCounted) {
  const Bytes big = Noise(100 * 1024, 9);  // packed, more than one 64 KiB piece
  Open({{1,
         {{"plain.bin", RezStorage::kPlain, Sample(70000, 1)},
          {"lzss.bin", RezStorage::kLZSS, Sample(70000, 2)},
          {"rle.bin", RezStorage::kRLE, Sample(70000, 3)},
          {"big.bin", RezStorage::kRLE, big},
          {"zero.bin", RezStorage::kLZSS, {}}}}});
  // Makes sure the case tests what it is meant to: if the noise packed into a single piece,
  // decoding across pieces would go unnoticed. Index 4 is big.bin, the fourth member of a group
  // starting at 1.
  ASSERT_GT(RezFindEntry(g_RezFile[0].directory, 4)->storedSize, kRezPieceSize);
  const Bytes expected[] = {Sample(70000, 1), Sample(70000, 2), Sample(70000, 3), big, {}};
  const char* names[] = {"plain.bin", "lzss.bin", "rle.bin", "big.bin", "zero.bin"};
  for (int i = 0; i < 5; ++i) {
    bool loaded = false;
    auto* data = static_cast<uint8_t*>(StreamManager::LoadSync(Crc(names[i]), 0, &loaded));
    // This also covers zero.bin: a resource of no bytes still gets a block and a valid pointer.
    ASSERT_NE(data, nullptr) << names[i];
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Bytes(data, data + expected[i].size()), expected[i]) << names[i];
    // The 16-byte block header: the data's address and the unpacked size.
    EXPECT_EQ(kestrel::LoadBE32(data - 16), kestrel::ToConsole(data));
    EXPECT_EQ(kestrel::LoadBE32(data - 12), expected[i].size());
  }

  bool loaded = true;
  // The loop above already loaded lzss.bin once. This call and the next take the count to 3, both
  // returning the same block.
  void* first = StreamManager::LoadSync(Crc("lzss.bin"), 0, &loaded);
  EXPECT_FALSE(loaded);  // the kept block, nothing read
  EXPECT_EQ(StreamManager::LoadSync(Crc("LZSS.BIN"), 0, &loaded), first);
  const RezEntry* entry = RezFindEntry(g_RezFile[0].directory, 2);
  EXPECT_EQ(RezEntryRefCount(*entry), 3u);
  // Two releases bring the count from 3 to 1 and the block stays. The third frees it, and the
  // fourth finds no reference and must not take the count below zero.
  StreamManager::Deref(Crc("lzss.bin"));
  StreamManager::Deref(Crc("lzss.bin"));
  EXPECT_TRUE(entry->block);
  StreamManager::Deref(Crc("lzss.bin"));
  EXPECT_FALSE(entry->block);
  StreamManager::Deref(Crc("lzss.bin"));  // none held: nothing
  EXPECT_EQ(RezEntryRefCount(*entry), 0u);
}

TEST_F(PackedArchiveDisc, ReferenceCountSaturatesAndKeepsTheBlock) {
  Open({{1, {{"kept.bin", RezStorage::kPlain, Text("kept")}}}});
  // 300 loads are more than the count can record, so it stops at kRezRefCountMax. From then on the
  // true number of users is unknown, and the 300 releases must not lower it, or the block could be
  // freed under someone still using it.
  for (int i = 0; i < 300; ++i) ASSERT_NE(StreamManager::LoadSync(Crc("kept.bin"), 0, nullptr), nullptr);
  const RezEntry* entry = RezFindEntry(g_RezFile[0].directory, 1);
  EXPECT_EQ(RezEntryRefCount(*entry), kRezRefCountMax);
  for (int i = 0; i < 300; ++i) StreamManager::Deref(Crc("kept.bin"));
  EXPECT_EQ(RezEntryRefCount(*entry), kRezRefCountMax);
  ASSERT_TRUE(entry->block);
  // The data begins after the 16-byte block header.
  EXPECT_EQ(std::memcmp(entry->block.get() + 16, "kept", 4), 0);
}

TEST_F(PackedArchiveDisc, AsynchronousLoadsFillCallerBuffersInOrder) {
  const Bytes big = Noise(100 * 1024, 11);
  Open({{1,
         {{"plain.bin", RezStorage::kPlain, Sample(9000, 1)},
          {"lzss.bin", RezStorage::kLZSS, Sample(9000, 2)},
          {"big.bin", RezStorage::kRLE, big},
          {"odd.bin", RezStorage::kNoDecoder, Text("raw")},
          {"zero.bin", RezStorage::kPlain, {}}}}});
  // The last buffer is only a marker: zero.bin writes nothing to it, and the refused loads below
  // return it untouched.
  uint8_t* buffers[] = {Buffer(9000), Buffer(9000), Buffer(big.size()), Buffer(16)};
  StreamManager::LoadAsyncInBuffer(Crc("plain.bin"), buffers[0], Record);
  StreamManager::LoadAsyncInBuffer(Crc("lzss.bin"), buffers[1], Record);
  StreamManager::LoadAsyncInBuffer(Crc("big.bin"), buffers[2], Record);
  StreamManager::LoadAsyncInBuffer(Crc("zero.bin"), buffers[3], Record);
  ASSERT_TRUE(WaitForFinished(4));
  // Requests start in the order of their slots in the table, which is not always
  // the order they were made in (a slot freed early is taken again).
  auto done = TakeFinished();
  ASSERT_EQ(done.size(), 4u);
  const size_t lengths[] = {9000, 9000, big.size(), 0};
  for (int i = 0; i < 4; ++i) {
    // Results are matched by their buffer, not by position, since completion order is not fixed
    // here.
    auto it = std::find_if(done.begin(), done.end(),
                           [&](const Finished& f) { return f.buffer == buffers[i]; });
    ASSERT_NE(it, done.end()) << i;
    EXPECT_EQ(it->length, lengths[i]);
    EXPECT_TRUE(it->ok);
  }
  EXPECT_EQ(Bytes(buffers[0], buffers[0] + 9000), Sample(9000, 1));
  EXPECT_EQ(Bytes(buffers[1], buffers[1] + 9000), Sample(9000, 2));
  EXPECT_EQ(Bytes(buffers[2], buffers[2] + big.size()), big);

  // Absent, or stored with a method that has no decoder: refused at once.
  StreamManager::LoadAsyncInBuffer(Crc("odd.bin"), buffers[3], Record);
  StreamManager::LoadAsyncInBuffer(Crc("none.bin"), buffers[3], Record);
  // There is no wait before this: refusals call back before LoadAsyncInBuffer returns.
  const auto refused = TakeFinished();
  ASSERT_EQ(refused.size(), 2u);
  for (const Finished& f : refused) {
    EXPECT_EQ(f.buffer, buffers[3]);
    EXPECT_EQ(f.length, 0u);
    EXPECT_FALSE(f.ok);
  }
  EXPECT_EQ(StreamManager::LoadSync(Crc("odd.bin"), 0, nullptr), nullptr);
  EXPECT_EQ(StreamManager::LoadSync(Crc("none.bin"), 0, nullptr), nullptr);
  for (uint8_t* b : buffers) VOP_free(b);
}

TEST_F(PackedArchiveDisc, AllRequestsInUseRefusesTheNextLoad) {
  Open({{1, {{"a.bin", RezStorage::kPlain, Text("a")}}}});
  uint8_t* buffer = Buffer(kRezRequests + 1);
  // With the reader held, no load can finish and give its slot back, so the table is certain to
  // fill up.
  DVDHoldReaderForTest(true);
  // Runs once more than there are request slots. Each load gets its own byte of the buffer, so the
  // refused one can be told by its address.
  for (int i = 0; i <= kRezRequests; ++i) {
    StreamManager::LoadAsyncInBuffer(Crc("a.bin"), buffer + i, Record);
  }
  auto refused = TakeFinished();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].buffer, buffer + kRezRequests);
  EXPECT_FALSE(refused[0].ok);
  DVDHoldReaderForTest(false);
  ASSERT_TRUE(WaitForFinished(kRezRequests));
  for (const Finished& f : TakeFinished()) EXPECT_TRUE(f.ok);
  VOP_free(buffer);
}

TEST_F(PackedArchiveDisc, ReadFailuresFailTheLoadAndTheQueueGoesOn) {
  Open({{1, {{"a.bin", RezStorage::kPlain, Sample(5000, 1)}, {"b.bin", RezStorage::kLZSS, Sample(5000, 2)}}}});
  uint8_t* a = Buffer(5000);
  uint8_t* b = Buffer(5000);
  // Only the next read fails. That is a.bin's, since it is requested first into an empty table,
  // and b.bin behind it must still load.
  DVDFailNextReadsForTest(1);
  testing::internal::CaptureStdout();
  StreamManager::LoadAsyncInBuffer(Crc("a.bin"), a, Record);
  StreamManager::LoadAsyncInBuffer(Crc("b.bin"), b, Record);
  ASSERT_TRUE(WaitForFinished(2));
  auto done = TakeFinished();
  EXPECT_EQ(done[0].buffer, nullptr);
  EXPECT_FALSE(done[0].ok);
  EXPECT_EQ(done[1].buffer, b);
  EXPECT_TRUE(done[1].ok);

  // A failed synchronous load is not kept: the next one reads again.
  DVDFailNextReadsForTest(1);
  EXPECT_EQ(StreamManager::LoadSync(Crc("b.bin"), 0, nullptr), nullptr);
  // The failed load left no reference behind, so the next call cannot mistake it for a kept block.
  EXPECT_EQ(RezEntryRefCount(*RezFindEntry(g_RezFile[0].directory, 2)), 0u);
  bool loaded = false;
  auto* data = static_cast<uint8_t*>(StreamManager::LoadSync(Crc("b.bin"), 0, &loaded));
  // The capture began before the first failure, so the messages of the asynchronous and the
  // synchronous failure are both in it.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("level.rez"), std::string::npos);
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(Bytes(data, data + 5000), Sample(5000, 2));
  VOP_free(a);
  VOP_free(b);
}

TEST_F(PackedArchiveDisc, CorruptOrShortPackedDataFailsBothKindsOfLoad) {
  PackedArchiveLayout layout;
  std::vector<PackedArchiveGroup> groups = {
      {1, {{"before.bin", RezStorage::kLZSS, Sample(4000, 1)}, {"short.bin", RezStorage::kRLE, Sample(4000, 2)}}}};
  Bytes bytes = Archive(groups, &layout);
  // before.bin starts with a reference to 1 byte back; short.bin lost its last bytes.
  const uint8_t reference[] = {0x00, 0xFF, 0x0F};
  std::memcpy(bytes.data() + layout.dataOffsets[0], reference, sizeof reference);
  const uint32_t stored = kestrel::LoadLE32(bytes.data() + layout.entryOffsets[1] + 12);
  // The directory now claims 40 packed bytes fewer, so the range still lies inside the file and
  // the archive opens. The fault shows only while loading, when the input ends before 4000 bytes
  // are made.
  Put(bytes, layout.entryOffsets[1] + 12, stored - 40);
  Write("level.rez", bytes);
  ASSERT_EQ(StreamManager::OpenFile("level.rez"), 0);

  uint8_t* buffer = Buffer(4000);
  // Each resource is loaded both ways, since the synchronous path reports by a null return and the
  // asynchronous one through the callback.
  for (const char* name : {"before.bin", "short.bin"}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(StreamManager::LoadSync(Crc(name), 0, nullptr), nullptr) << name;
    StreamManager::LoadAsyncInBuffer(Crc(name), buffer, Record);
    ASSERT_TRUE(WaitForFinished(1));
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("level.rez"), std::string::npos) << said;
    auto done = TakeFinished();
    EXPECT_EQ(done[0].buffer, nullptr);
    EXPECT_FALSE(done[0].ok);
  }
  VOP_free(buffer);
}

TEST_F(PackedArchiveDisc, DequeueFailsAQueuedLoadAtOnce) {
  Open({{1, {{"a.bin", RezStorage::kPlain, Text("aaaa")}, {"b.bin", RezStorage::kRLE, Text("bbbb")}}}});
  uint8_t* a = Buffer(4);
  uint8_t* b = Buffer(4);
  DVDHoldReaderForTest(true);
  StreamManager::LoadAsyncInBuffer(Crc("a.bin"), a, Record);  // being read
  StreamManager::LoadAsyncInBuffer(Crc("b.bin"), b, Record);  // queued behind it
  // b.bin has not started, so there is nothing to wait for: its failure arrives during this call,
  // while the reader is still held.
  StreamManager::Dequeue(Crc("b.bin"));
  auto done = TakeFinished();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].buffer, nullptr);
  EXPECT_FALSE(done[0].ok);
  DVDHoldReaderForTest(false);
  ASSERT_TRUE(WaitForFinished(1));
  // Only a.bin is left; cancelling the load behind it did not disturb the running one.
  done = TakeFinished();
  EXPECT_EQ(done[0].buffer, a);
  EXPECT_TRUE(done[0].ok);
  VOP_free(a);
  VOP_free(b);
}

TEST_F(PackedArchiveDisc, DequeueCancelsTheRunningReadAndTheNextLoadStarts) {
  Open({{1, {{"a.bin", RezStorage::kLZSS, Sample(3000, 1)}, {"b.bin", RezStorage::kPlain, Text("bbbb")}}}});
  uint8_t* a = Buffer(3000);
  uint8_t* b = Buffer(4);
  DVDHoldReaderForTest(true);
  StreamManager::LoadAsyncInBuffer(Crc("a.bin"), a, Record);
  StreamManager::LoadAsyncInBuffer(Crc("b.bin"), b, Record);
  g_soundSyncs = 0;
  kestrel::core::g_services.soundSync = CountSoundSync;
  // Must come before Dequeue, which waits for the running read. With the reader held and nobody to
  // release it, that wait could not end.
  ReleaseReaderInsideTheWait();
  StreamManager::Dequeue(Crc("a.bin"));  // waits, pumping the synchronous tasks
  EXPECT_GE(g_soundSyncs.load(), 1);
  // Both loads report: a.bin as failed although its read was let through, then b.bin, which the
  // cancelled load must not block.
  ASSERT_TRUE(WaitForFinished(2));
  auto done = TakeFinished();
  EXPECT_EQ(done[0].buffer, nullptr);
  EXPECT_FALSE(done[0].ok);
  EXPECT_EQ(done[1].buffer, b);
  EXPECT_TRUE(done[1].ok);
  VOP_free(a);
  VOP_free(b);
}

TEST_F(PackedArchiveDisc, DequeueCancelsAReadStillWaitingInTheFileQueue) {
  Open({{1, {{"a.bin", RezStorage::kPlain, Text("aaaa")}}}});
  Write("other.bin", Bytes(64, 1));
  HANDLE_def* other = nullptr;
  ASSERT_TRUE(FILESYS_opensync("other.bin", 1, 100, &other));
  uint8_t scratch[64];
  uint8_t* a = Buffer(4);
  DVDHoldReaderForTest(true);
  // This read occupies the file queue while the reader is held, so the archive's own read below is
  // queued and has not started.
  const uint32_t busy = FILESYS_read(other, 0, scratch, 64, 100, nullptr);  // holds the file queue
  StreamManager::LoadAsyncInBuffer(Crc("a.bin"), a, Record);
  // Returns without the reader being released, because a read that has not started can be taken
  // out of the queue. The result is checked below before the hold ends.
  StreamManager::Dequeue(Crc("a.bin"));
  auto done = TakeFinished();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].ok);
  DVDHoldReaderForTest(false);
  // The first read is waited for and completed before its file is closed, and before scratch, its
  // target on the stack, goes away.
  EXPECT_EQ(FILESYS_waitop(busy), FILESYS_STATUS_DONE);
  FILESYS_completeop(busy);
  FILESYS_closesync(other, 100);
  // The slot is free for the next load.
  StreamManager::LoadAsyncInBuffer(Crc("a.bin"), a, Record);
  ASSERT_TRUE(WaitForFinished(1));
  EXPECT_TRUE(TakeFinished()[0].ok);
  VOP_free(a);
}

TEST_F(PackedArchiveDisc, CloseFileFailsTheRunningLoadAndDropsTheQueue) {
  Open({{1, {{"a.bin", RezStorage::kPlain, Text("aaaa")}, {"b.bin", RezStorage::kPlain, Text("bbbb")}}}});
  uint8_t* a = Buffer(4);
  uint8_t* b = Buffer(4);
  DVDHoldReaderForTest(true);
  StreamManager::LoadAsyncInBuffer(Crc("a.bin"), a, Record);
  StreamManager::LoadAsyncInBuffer(Crc("b.bin"), b, Record);
  // CloseFile waits for the running load of a.bin, so the release has to come from within that
  // wait.
  ReleaseReaderInsideTheWait();
  StreamManager::CloseFile();
  // Extra passes give a late callback for b.bin time to appear. None may: the queued load is
  // dropped silently, so a caller cannot count on one callback per request when the archive
  // closes.
  for (int pass = 0; pass < 20; ++pass) RezWaitPass();
  auto done = TakeFinished();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].ok);
  EXPECT_EQ(g_NumFileIndices, 0);
  EXPECT_EQ(g_CurRezFileIndex, -1);
  EXPECT_EQ(StreamManager::GetNumResources(), 0u);
  // The slot opens again while the old file's close may still be on its way.
  Open({{1, {{"c.bin", RezStorage::kPlain, Text("cc")}}}});
  EXPECT_NE(StreamManager::LoadSync(Crc("c.bin"), 0, nullptr), nullptr);
  VOP_free(a);
  VOP_free(b);
}

TEST_F(PackedArchiveDisc, WaitsRunTheSynchronousTasksAndSoundHousekeeping) {
  Open({{1, {{"a.bin", RezStorage::kRLE, Sample(3000, 1)}}}});
  g_soundSyncs = 0;
  kestrel::core::g_services.soundSync = CountSoundSync;
  DVDHoldReaderForTest(true);
  // The reader is released on the third pass, so LoadSync has to run the tasks at least three
  // times itself, with a sound call each time. If its wait did not run them, the load would hang.
  g_releasePasses = 3;
  SYNCTASK_add(ReleaseReader, -1, 0);
  EXPECT_NE(StreamManager::LoadSync(Crc("a.bin"), 0, nullptr), nullptr);
  EXPECT_GE(g_soundSyncs.load(), 3);
}

TEST_F(PackedArchiveDisc, BadArchivesOpenAsEmptySlotsNamingTheFile) {
  Bytes bytes = Archive(SampleGroups());
  // Damages the mark at the start, so the header is refused before the directory is read.
  bytes[1] = 'X';
  Write("level.rez", bytes);
  testing::internal::CaptureStdout();
  EXPECT_EQ(StreamManager::OpenFile("level.rez"), -1);
  EXPECT_EQ(StreamManager::OpenFile("missing.rez"), -1);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("level.rez"), std::string::npos) << said;
  EXPECT_NE(said.find("missing.rez"), std::string::npos) << said;
  // A caller that numbers its archives by the order of opening still finds the later ones at the
  // expected slots.
  EXPECT_EQ(g_NumFileIndices, 2);  // the slot numbers are used up all the same
  EXPECT_EQ(StreamManager::GetNumResources(), 0u);
  EXPECT_EQ(StreamManager::GetSize(Crc("alpha.xml")), 0u);
}

TEST_F(PackedArchiveDisc, AThirdArchiveIsRefusedAndLeavesBothSlots) {
  Write("a.rez", Archive({{1, {{"a.xml", RezStorage::kPlain, Text("a")}}}}));
  Write("b.rez", Archive({{1, {{"b.xml", RezStorage::kPlain, Text("b")}, {"c.xml", RezStorage::kPlain, Text("c")}}}}));
  EXPECT_EQ(StreamManager::OpenFile("a.rez"), 0);
  EXPECT_EQ(StreamManager::OpenFile("b.rez"), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(StreamManager::OpenFile("a.rez"), -1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("a.rez"), std::string::npos);
  // The refused call changes neither the number of slots nor the current one, which is still b.rez
  // with its two members.
  EXPECT_EQ(g_NumFileIndices, 2);
  EXPECT_EQ(g_CurRezFileIndex, 1);
  EXPECT_EQ(StreamManager::GetNumResources(), 2u);
  // Slot 0 becomes current for user 5, so the count now comes from a.rez.
  EXPECT_TRUE(StreamManager::SetFileHandle(0, 5));
  EXPECT_EQ(StreamManager::GetNumResources(), 1u);
}

TEST(PackedArchive, UserTokensAndSlotChoice) {
  StreamManager::Shutdown();
  EXPECT_EQ(StreamManager::RegisterUser(), 0);
  EXPECT_EQ(StreamManager::RegisterUser(), 1);
  EXPECT_EQ(StreamManager::GetCurrentUser(), -1);
  // Slots 2 and -1 are outside the two that exist. A refused call sets neither the user nor the
  // slot, as the next checks show.
  EXPECT_FALSE(StreamManager::SetFileHandle(2, 1));
  EXPECT_FALSE(StreamManager::SetFileHandle(-1, 1));
  EXPECT_EQ(StreamManager::GetCurrentUser(), -1);
  EXPECT_EQ(g_CurRezFileIndex, -1);
  // Choosing a slot does not need an open archive in it: none has been opened since Shutdown.
  EXPECT_TRUE(StreamManager::SetFileHandle(1, 1));
  EXPECT_EQ(StreamManager::GetCurrentUser(), 1);
  EXPECT_EQ(g_CurRezFileIndex, 1);
  StreamManager::ReleaseUse();
  EXPECT_EQ(StreamManager::GetCurrentUser(), -1);
  StreamManager::Shutdown();
  // Shutdown starts the tokens again at 0, so a token kept from before it may equal one handed out
  // later.
  EXPECT_EQ(StreamManager::RegisterUser(), 0);
  StreamManager::Shutdown();
}

}  // namespace
