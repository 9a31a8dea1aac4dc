// Archive headers: both header forms, member lookup by name without regard to case
// and by index, names, the trailer, and corrupt or truncated headers refused without
// reading outside the buffer. Archives are built by the archive writer; every header
// is read from a heap block of exactly the bytes handed over, so AddressSanitizer
// reports any read past them.

#include "core/BIG.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "tools/writers/BigWriter.h"

namespace {

using kestrel::tools::BigForm;
using kestrel::tools::BigLayout;
using kestrel::tools::BigMember;

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

const std::vector<BigMember>& Members() {
  static const std::vector<BigMember> members = {
      {"data\\level1.str", Bytes("LEVEL")},
      {"Fonts/Main.fnt", Bytes("FONT!!")},
      {"readme", Bytes("hello world")},
  };
  return members;
}

std::vector<uint8_t> Archive(const BigLayout& layout,
                             const std::vector<BigMember>& members = Members()) {
  std::vector<uint8_t> archive;
  std::string error;
  EXPECT_TRUE(kestrel::tools::WriteBigArchive(members, layout, archive, error)) << error;
  return archive;
}

BigLayout BigWidth(char width) {
  BigLayout layout;
  layout.widthCharacter = width;
  return layout;
}

BigLayout WithTrailer() {
  BigLayout layout = BigWidth('F');
  layout.trailer = true;
  layout.trailerLetter = 'L';
  layout.trailerNumber = 231;
  layout.trailerValue = 0x12340000;  // holds a zero byte a name could end on
  return layout;
}

BigLayout OldForm() {
  BigLayout layout;
  layout.form = BigForm::C0FB;
  return layout;
}

// A heap copy of the first `bytes` bytes, with nothing readable after them.
struct ExactBuffer {
  ExactBuffer(const std::vector<uint8_t>& source, size_t bytes)
      : data(new uint8_t[bytes > 0 ? bytes : 1]), size(bytes) {
    if (bytes > 0) std::memcpy(data.get(), source.data(), bytes);
  }
  explicit ExactBuffer(const std::vector<uint8_t>& source) : ExactBuffer(source, source.size()) {}
  std::unique_ptr<uint8_t[]> data;
  size_t size;
};

TEST(BIG, BothHeaderFormsGiveTypeSizeCountAndMembers) {
  struct Case {
    const char* label;
    BigLayout layout;
    int type;
    uint32_t entryFields;  // offset width + size width
  };
  const Case cases[] = {
      {"BIG F", BigWidth('F'), 3, 8},  {"BIG 4", BigWidth('4'), 3, 8},
      {"BIG 8", BigWidth('8'), 3, 12}, {"BIG 3", BigWidth('3'), 3, 6},
      {"BIG 2", BigWidth('2'), 3, 4},  {"BIG 1", BigWidth('1'), 3, 2},
      {"C0FB", OldForm(), 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<uint8_t> archive = Archive(c.layout);
    ExactBuffer image(archive);
    uint32_t names = 0;
    for (const BigMember& m : Members()) names += static_cast<uint32_t>(m.name.size()) + 1;
    const uint32_t headerSize = (c.type == 3 ? 16 : 6) + 3 * c.entryFields + names;

    EXPECT_EQ(BIG_typeofheader(image.data.get(), image.size), c.type);
    EXPECT_EQ(BIG_sizeofheader(image.data.get(), image.size), headerSize);
    EXPECT_EQ(BIG_count(image.data.get(), image.size), 3);
    EXPECT_EQ(BIG_checkheader(image.data.get(), image.size, "fixture.big"), BigHeaderStatus::Ok);
    // The header alone is enough for lookups.
    ExactBuffer header(archive, headerSize);
    for (const BigMember& m : Members()) {
      uint32_t offset = 99, size = 99;
      const char* name =
          BIG_locateentryz(header.data.get(), header.size, m.name.c_str(), 0, &offset, &size);
      ASSERT_NE(name, nullptr) << m.name;
      EXPECT_STREQ(name, m.name.c_str());
      EXPECT_EQ(size, m.data.size());
      EXPECT_EQ(BIG_locateoffset(header.data.get(), header.size, m.name.c_str()), offset);
      const void* member = BIG_locate(image.data.get(), image.size, m.name.c_str());
      ASSERT_EQ(member, image.data.get() + offset);
      EXPECT_EQ(std::memcmp(member, m.data.data(), m.data.size()), 0);
    }
  }
}

TEST(BIG, EightByteOffsetsUseTheirLowThirtyTwoBits) {
  std::vector<uint8_t> archive = Archive(BigWidth('8'));
  // The first entry's offset field: high word made non-zero, low word kept.
  const uint32_t low = kestrel::LoadBE32(archive.data() + 16 + 4);
  kestrel::StoreBE32(archive.data() + 16, 0x00000001u);
  ExactBuffer image(archive);
  uint32_t offset = 0, size = 0;
  ASSERT_NE(BIG_locateentryz(image.data.get(), image.size, "data\\level1.str", 0, &offset, &size),
            nullptr);
  EXPECT_EQ(offset, low);
  EXPECT_EQ(size, 5u);
}

TEST(BIG, NamesMatchWithoutRegardToCaseButWholeAndByTheirSeparators) {
  ExactBuffer image(Archive(BigWidth('F')));
  struct Case {
    const char* wanted;
    const char* found;  // null: no member
  };
  const Case cases[] = {
      {"DATA\\LEVEL1.STR", "data\\level1.str"},
      {"fonts/main.FNT", "Fonts/Main.fnt"},
      {"data/level1.str", nullptr},  // '/' does not stand for '\'
      {"data\\level1", nullptr},     // a stored name that begins with the wanted one
      {"readme.txt", nullptr},       // a wanted name longer than the stored one
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    uint32_t offset = 99, size = 99;
    const char* name = BIG_locateentryz(image.data.get(), image.size, c.wanted, 0, &offset, &size);
    if (c.found == nullptr) {
      EXPECT_EQ(name, nullptr);
      EXPECT_EQ(offset, 0u);
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(BIG_locate(image.data.get(), image.size, c.wanted), nullptr);
    } else {
      EXPECT_STREQ(name, c.found);
      EXPECT_NE(BIG_locatez(image.data.get(), image.size, c.wanted), nullptr);
    }
  }
  EXPECT_EQ(BIG_locateoffset(image.data.get(), image.size, nullptr), 0u);
}

TEST(BIG, IndexLookupAndNamesStopAtTheLastMemberAndTheCapacity) {
  ExactBuffer image(Archive(OldForm()));
  uint32_t offset = 0, size = 0;
  EXPECT_STREQ(BIG2_locateentryz(image.data.get(), image.size, nullptr, 2, &offset, &size),
               "readme");
  EXPECT_EQ(size, 11u);

  struct Case {
    int32_t index;
    size_t capacity;
    const char* name;  // null: result null, buffer empty
  };
  const Case cases[] = {
      {0, 32, "data\\level1.str"},
      {1, 15, "Fonts/Main.fnt"},  // exactly fits with terminator
      {1, 14, nullptr},           // one byte short: not cut
      {3, 32, nullptr},
      {-1, 32, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    char* result = BIG_name(image.data.get(), image.size, c.index, buffer, c.capacity);
    if (c.name == nullptr) {
      EXPECT_EQ(result, nullptr);
      EXPECT_STREQ(buffer, "");
    } else {
      EXPECT_EQ(result, buffer);
      EXPECT_STREQ(buffer, c.name);
    }
  }
}

TEST(BIG, TrailerEndsTheDirectoryEightBytesBeforeTheHeaderSize) {
  // With 1-byte fields the trailer "L231" 12 34 00 00 would read as one more entry
  // (offset 'L', size '2', name "31\x12\x34") if the directory ran on to the header end.
  BigLayout layout = BigWidth('1');
  layout.trailer = true;
  layout.trailerLetter = 'L';
  layout.trailerNumber = 231;
  layout.trailerValue = 0x12340000;
  ExactBuffer image(Archive(layout));

  int32_t number = 0;
  uint32_t value = 0;
  EXPECT_EQ(BIG2_debuginfo(image.data.get(), image.size, &number, &value), 8);
  EXPECT_EQ(number, 231);
  EXPECT_EQ(value, 0x12340000u);
  EXPECT_EQ(BIG_count(image.data.get(), image.size), 3);
  EXPECT_EQ(BIG_checkheader(image.data.get(), image.size, "trailer.big"), BigHeaderStatus::Ok);
  char name[32];
  EXPECT_STREQ(BIG_name(image.data.get(), image.size, 2, name, sizeof name), "readme");
  EXPECT_EQ(BIG_name(image.data.get(), image.size, 3, name, sizeof name), nullptr);
  EXPECT_EQ(BIG_locateentryz(image.data.get(), image.size, "31\x12\x34", 0, nullptr, nullptr),
            nullptr);

  ExactBuffer plain(Archive(BigWidth('F')));
  EXPECT_EQ(BIG2_debuginfo(plain.data.get(), plain.size, &number, &value), 0);
}

TEST(BIG, UnrecognisedBuffersHaveNoMembers) {
  struct Case {
    const char* label;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> bigPrefix = Archive(BigWidth('F'));
  bigPrefix.resize(15);  // "BIG" but shorter than the 16-byte fixed header
  std::vector<uint8_t> oldPrefix = Archive(OldForm());
  oldPrefix.resize(5);
  const Case cases[] = {
      {"text", Bytes("hello, this is no archive")},
      {"big lower case", Bytes("big4\0\0\0\0\0\0\0\0\0\0\0\x10")},
      {"short BIG", bigPrefix},
      {"short C0FB", oldPrefix},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExactBuffer buffer(c.bytes);
    EXPECT_EQ(BIG_typeofheader(buffer.data.get(), buffer.size), 0);
    EXPECT_EQ(BIG_sizeofheader(buffer.data.get(), buffer.size), 0u);
    EXPECT_EQ(BIG_count(buffer.data.get(), buffer.size), 0);
    EXPECT_EQ(BIG_locate(buffer.data.get(), buffer.size, "readme"), nullptr);
    EXPECT_EQ(BIG_checkheader(buffer.data.get(), buffer.size, nullptr),
              BigHeaderStatus::NotAnArchive);
  }
}

TEST(BIG, LocateRefusesMembersAtOffsetZeroOrOutsideTheImage) {
  std::vector<uint8_t> archive = Archive(BigWidth('F'));
  kestrel::StoreBE32(archive.data() + 16, 0);  // first member's offset
  // Third entry (after 8 + 16 and 8 + 15 bytes): size far beyond the image.
  kestrel::StoreBE32(archive.data() + 16 + 24 + 23 + 4, 0x7FFFFFFF);
  ExactBuffer image(archive);
  EXPECT_EQ(BIG_locate(image.data.get(), image.size, "data\\level1.str"), nullptr);
  EXPECT_EQ(BIG_locate(image.data.get(), image.size, "readme"), nullptr);
  EXPECT_NE(BIG_locate(image.data.get(), image.size, "Fonts/Main.fnt"), nullptr);
  // The header itself does not know the file's size: the entry is reported as it is.
  uint32_t size = 0;
  EXPECT_NE(BIG_locateentryz(image.data.get(), image.size, "readme", 0, nullptr, &size), nullptr);
  EXPECT_EQ(size, 0x7FFFFFFFu);
}

// Each corruption of a sound archive, the status it gets, and whether the members
// before the damage stay reachable by name.
TEST(BIG, CorruptOrTruncatedHeadersAreRefused) {
  struct Case {
    const char* label;
    BigLayout layout;
    void (*damage)(std::vector<uint8_t>& archive, size_t& bytes);
    BigHeaderStatus status;
    bool firstMemberFound;
    bool lastMemberFound;  // lookups walk the directory, not the count
  };
  const Case cases[] = {
      {"header cut one byte short", BigWidth('F'),
       [](std::vector<uint8_t>& a, size_t& bytes) {
         bytes = BIG_sizeofheader(a.data(), a.size()) - 1;
       },
       BigHeaderStatus::HeaderIncomplete, false, false},
      {"old form cut short", OldForm(),
       [](std::vector<uint8_t>& a, size_t& bytes) {
         bytes = BIG_sizeofheader(a.data(), a.size()) - 7;
       },
       BigHeaderStatus::HeaderIncomplete, false, false},
      {"header size 4 GiB", BigWidth('F'),
       [](std::vector<uint8_t>& a, size_t&) { kestrel::StoreBE32(a.data() + 12, 0xFFFFFFFF); },
       BigHeaderStatus::HeaderIncomplete, false, false},
      {"header size inside the fixed header", BigWidth('F'),
       [](std::vector<uint8_t>& a, size_t&) { kestrel::StoreBE32(a.data() + 12, 10); },
       BigHeaderStatus::HeaderSizeTooSmall, false, false},
      {"unknown width character", BigWidth('F'),
       [](std::vector<uint8_t>& a, size_t&) { a[3] = '9'; }, BigHeaderStatus::BadOffsetWidth, false,
       false},
      {"count beyond the directory", BigWidth('F'),
       [](std::vector<uint8_t>& a, size_t&) { kestrel::StoreBE32(a.data() + 8, 0x40000000); },
       BigHeaderStatus::CountPastDirectory, true, true},
      {"old form count beyond the directory", OldForm(),
       [](std::vector<uint8_t>& a, size_t&) { kestrel::StoreBE16(a.data() + 4, 4); },
       BigHeaderStatus::CountPastDirectory, true, true},
      {"last name runs to the header end", BigWidth('F'),
       [](std::vector<uint8_t>& a, size_t&) { a[BIG_sizeofheader(a.data(), a.size()) - 1] = 'x'; },
       BigHeaderStatus::EntryPastDirectory, true, false},
      {"header ends inside the last entry's fields", BigWidth('F'),
       [](std::vector<uint8_t>& a, size_t&) {
         kestrel::StoreBE32(a.data() + 12, 16 + 24 + 23 + 5);
       },
       BigHeaderStatus::EntryPastDirectory, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> archive = Archive(c.layout);
    size_t bytes = archive.size();
    c.damage(archive, bytes);
    ExactBuffer buffer(archive, bytes);
    const uint8_t* h = buffer.data.get();

    EXPECT_EQ(BIG_checkheader(h, bytes, "damaged.big"), c.status);
    EXPECT_EQ(BIG_count(h, bytes), 0);
    EXPECT_EQ(BIG_locateentryz(h, bytes, "readme", 0, nullptr, nullptr) != nullptr,
              c.lastMemberFound);
    char name[32];
    EXPECT_EQ(BIG_name(h, bytes, 2, name, sizeof name) != nullptr, c.lastMemberFound);
    EXPECT_EQ(BIG_locateentryz(h, bytes, "DATA\\level1.str", 0, nullptr, nullptr) != nullptr,
              c.firstMemberFound);
  }
}

// The directory ends where a trailer begins, but an entry that starts before that end
// is read whole, its name bounded only by the header region: a header without a
// trailer whose last name makes its last 8 bytes look like one ("A123xyz" and its
// terminator) still lists that member, and a last name whose terminator was lost runs
// on into a real trailer up to the zero byte there.
TEST(BIG, EntriesStartingBeforeTheDirectoryEndAreReadIntoTheTrailersBytes) {
  struct Case {
    const char* label;
    BigLayout layout;
    const char* lastName;  // as stored
    bool damageLastTerminator;
    const char* expectedLastName;  // as read
  };
  const Case cases[] = {
      {"no trailer, last name like one", BigWidth('F'), "A123xyz", false, "A123xyz"},
      {"old form, last name like one", OldForm(), "z999abc", false, "z999abc"},
      {"trailer, last terminator lost", WithTrailer(), "readme", true, "readmexL231\x12\x34"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<BigMember> members = Members();
    members.back().name = c.lastName;
    std::vector<uint8_t> archive = Archive(c.layout, members);
    const uint32_t headerSize = BIG_sizeofheader(archive.data(), archive.size());
    if (c.damageLastTerminator) archive[headerSize - 9] = 'x';
    ExactBuffer header(archive, headerSize);
    const uint8_t* h = header.data.get();
    EXPECT_EQ(BIG_checkheader(h, header.size, "tail.big"), BigHeaderStatus::Ok);
    EXPECT_EQ(BIG_count(h, header.size), 3);
    char name[32];
    ASSERT_NE(BIG_name(h, header.size, 2, name, sizeof name), nullptr);
    EXPECT_STREQ(name, c.expectedLastName);
    uint32_t size = 0;
    EXPECT_NE(BIG_locateentryz(h, header.size, c.expectedLastName, 0, nullptr, &size), nullptr);
    EXPECT_EQ(size, members.back().data.size());
    EXPECT_NE(BIG_locateentryz(h, header.size, "DATA\\level1.str", 0, nullptr, nullptr), nullptr);
  }
}

}  // namespace
