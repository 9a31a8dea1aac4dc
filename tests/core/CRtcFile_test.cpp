// Relocatable archive buffers: lookups by id, the attach/release life cycle, and
// buffers whose count, entries or order do not fit refused. Archives come from the
// relocatable archive writer, copied into heap blocks of exactly their size so that
// AddressSanitizer reports any read past them.

#include "core/CRtcFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/arena/ByteSwap.h"
#include "tools/writers/RelocatableArchiveWriter.h"

namespace {

using kestrel::tools::RelocatableBlock;

// Takes no terminator along: "zero" gives 4 bytes and "" gives an empty block.
std::vector<uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

// Four blocks, stored in the order -5, 0, 3, 100. The tests below rely on the layout: a big-endian
// count at byte 16, then from byte 24 one 12-byte entry per block with id, position and size, so
// the entry table ends at 24 + 4 * 12 = 72.
std::vector<uint8_t> Archive() {
  // Given out of order: the writer sorts by id.
  std::vector<RelocatableBlock> blocks = {
      {100, TextBytes("hundred")}, {-5, TextBytes("minus five")}, {0, TextBytes("zero")}, {3, TextBytes("")}};
  std::vector<uint8_t> archive;
  std::string error;
  EXPECT_TRUE(kestrel::tools::WriteRelocatableArchive(blocks, 32, archive, error)) << error;
  return archive;
}

// The caller owns the block until it is attached with CountingRelease, which frees it with the
// matching delete[].
uint8_t* Copy(const std::vector<uint8_t>& bytes) {
  auto* buffer = new uint8_t[bytes.size()];
  std::memcpy(buffer, bytes.data(), bytes.size());
  return buffer;
}

// The release function receives nothing but the buffer, so its count and last argument have to
// live in globals.
int g_released = 0;
void* g_lastReleased = nullptr;
void CountingRelease(void* buffer) {
  ++g_released;
  g_lastReleased = buffer;
  delete[] static_cast<uint8_t*>(buffer);
}

class CRtcFileTest : public ::testing::Test {
 protected:
  // The globals outlive a single test, so without this reset the counts would depend on which
  // tests ran before.
  void SetUp() override {
    g_released = 0;
    g_lastReleased = nullptr;
  }
};

TEST_F(CRtcFileTest, LookupFindsEachIdAndClearsTheOutputForAbsentIds) {
  const std::vector<uint8_t> archive = Archive();
  uint8_t* buffer = Copy(archive);
  CRtcFile file;
  file.SetArchiveBuffer(buffer, static_cast<uint32_t>(archive.size()), CountingRelease,
                        "level.rtc");
  ASSERT_TRUE(file.Dearchive());

  struct Case {
    int32_t id;
    const char* bytes;  // null: absent
  };
  const Case cases[] = {
      {-5, "minus five"}, {0, "zero"}, {3, ""}, {100, "hundred"}, {-6, nullptr},  // below every id
      {1, nullptr},                                                               // between two ids
      {101, nullptr},                                                             // above every id
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    RelocationTable table;
    table.id = c.id;
    // Filled with values no failed lookup may leave behind, so that an output which was not
    // cleared shows up.
    table.data = buffer;
    table.size = 77;
    const bool found = file.GetRelocationTable(table);
    if (c.bytes == nullptr) {
      EXPECT_FALSE(found);
      EXPECT_EQ(table.data, nullptr);
      EXPECT_EQ(table.size, 0);
    } else {
      // ASSERT, because the lines below read through table.data and trust its size.
      ASSERT_TRUE(found);
      ASSERT_EQ(table.size, static_cast<int32_t>(std::strlen(c.bytes)));
      // Data lies after the start of the entry table, and this holds for the empty block of id 3
      // too: it is found, with size 0 and a non-null pointer.
      EXPECT_GE(static_cast<uint8_t*>(table.data), buffer + 24);
      EXPECT_EQ(std::memcmp(table.data, c.bytes, table.size), 0);
    }
  }
  // The entries keep their 32-bit offsets: the buffer holds no host address.
  EXPECT_EQ(std::memcmp(buffer, archive.data(), archive.size()), 0);
  EXPECT_TRUE(file.Dearchive());  // a second call changes nothing
  EXPECT_EQ(std::memcmp(buffer, archive.data(), archive.size()), 0);
}

TEST_F(CRtcFileTest, SecondBufferIsIgnoredAndTheFirstIsReleasedOnce) {
  const std::vector<uint8_t> archive = Archive();
  uint8_t* first = Copy(archive);
  // Stays the property of the vector, so it is attached without a release function; a delete[] on
  // its memory would be an error.
  std::vector<uint8_t> second = archive;
  {
    // The inner scope ends the archive's life before the last count is checked.
    CRtcFile file;
    file.SetArchiveBuffer(first, static_cast<uint32_t>(archive.size()), CountingRelease);
    file.SetArchiveBuffer(second.data(), static_cast<uint32_t>(second.size()), nullptr);
    EXPECT_EQ(file.GetArchiveBuffer(), first);
    file.DeallocateArchiveBuffer();
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(g_lastReleased, first);
    EXPECT_EQ(file.GetArchiveBuffer(), nullptr);
    file.DeallocateArchiveBuffer();  // nothing attached: nothing released
    EXPECT_EQ(g_released, 1);

    // Empty again: a new buffer can be attached; the destructor releases it.
    uint8_t* third = Copy(archive);
    file.SetArchiveBuffer(third, static_cast<uint32_t>(archive.size()), CountingRelease);
    EXPECT_TRUE(file.Dearchive());
  }
  // One release for the first buffer and one for the third; the ignored second adds none.
  EXPECT_EQ(g_released, 2);
}

TEST_F(CRtcFileTest, WithoutReleaseFunctionTheOwnerKeepsTheBuffer) {
  // The owner attaches its own block and frees it after detaching it; a release by
  // the archive as well would free it twice.
  std::vector<uint8_t> owned = Archive();
  // On the heap so that its destructor runs at a chosen point, while `owned` is still alive and
  // before the release count is read.
  auto* file = new CRtcFile;
  ASSERT_NE(file, nullptr);
  file->SetArchiveBuffer(owned.data(), static_cast<uint32_t>(owned.size()), nullptr);
  ASSERT_TRUE(file->Dearchive());
  RelocationTable table;
  table.id = 0;
  EXPECT_TRUE(file->GetRelocationTable(table));
  file->DeallocateArchiveBuffer();
  EXPECT_EQ(file->GetArchiveBuffer(), nullptr);
  // The id is still 0, found a moment ago; with no buffer attached the same lookup must fail.
  EXPECT_FALSE(file->GetRelocationTable(table));
  delete file;
  EXPECT_EQ(g_released, 0);
}

TEST_F(CRtcFileTest, BadBuffersAreRefused) {
  struct Case {
    const char* label;
    void (*damage)(std::vector<uint8_t>& archive, uint32_t& size);
  };
  // Size 60 holds three of the four entries. The count 0x15555556 times 12 is 0x100000008, which
  // 32-bit arithmetic cuts to 8, so a check done in 32 bits would accept it. Id 500 in the second
  // entry gives -5, 500, 3, 100, which no longer rises.
  const Case cases[] = {
      {"shorter than the entry table start",
       [](std::vector<uint8_t>&, uint32_t& size) { size = 20; }},
      {"cut inside the entry table",
       [](std::vector<uint8_t>&, uint32_t& size) { size = 24 + 12 * 3; }},
      {"negative count",
       [](std::vector<uint8_t>& a, uint32_t&) { kestrel::StoreBE32(&a[16], 0x80000000u); }},
      {"count beyond the buffer",
       [](std::vector<uint8_t>& a, uint32_t&) { kestrel::StoreBE32(&a[16], 0x15555556u); }},
      {"cut inside the last sub-block", [](std::vector<uint8_t>&, uint32_t& size) { size -= 1; }},
      {"position past the end",
       [](std::vector<uint8_t>& a, uint32_t&) { kestrel::StoreBE32(&a[24 + 4], 0xFFFFFF00u); }},
      {"position plus size wraps 32 bits",
       [](std::vector<uint8_t>& a, uint32_t&) {
         // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, an end that looks as if it lay inside the buffer.
         kestrel::StoreBE32(&a[24 + 4], 0xFFFFFFF0u);
         kestrel::StoreBE32(&a[24 + 8], 0x20);
       }},
      {"negative size",
       [](std::vector<uint8_t>& a, uint32_t&) { kestrel::StoreBE32(&a[24 + 8], 0xFFFFFFFFu); }},
      {"ids out of order",
       [](std::vector<uint8_t>& a, uint32_t&) { kestrel::StoreBE32(&a[24 + 12], 500); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<uint8_t> archive = Archive();
    uint32_t size = static_cast<uint32_t>(archive.size());
    c.damage(archive, size);
    // Cut to the claimed size first, so that the heap copy ends exactly there.
    archive.resize(size);
    CRtcFile file;
    // The archive owns the copy even when Dearchive refuses it, and frees it at the end of each
    // round.
    file.SetArchiveBuffer(Copy(archive), size, CountingRelease, "damaged.rtc");
    EXPECT_FALSE(file.Dearchive());
    EXPECT_FALSE(file.Dearchive());  // stays refused
    for (int32_t id : {-5, 0, 3, 100}) {
      RelocationTable table;
      table.id = id;
      // Refusal covers the whole buffer: ids whose own entries are intact are not found either.
      EXPECT_FALSE(file.GetRelocationTable(table)) << id;
      EXPECT_EQ(table.data, nullptr);
    }
  }
  EXPECT_EQ(g_released, static_cast<int>(std::size(cases)));
}

TEST_F(CRtcFileTest, LookupBeforeDearchiveChecksTheEntryItFinds) {
  std::vector<uint8_t> archive = Archive();
  // Ids are stored in rising order, so -5 has the first entry and its position field is at 24 + 4.
  kestrel::StoreBE32(&archive[24 + 4], 0xFFFFFF00u);  // entry of id -5 points outside
  const uint32_t size = static_cast<uint32_t>(archive.size());
  CRtcFile file;
  uint8_t* buffer = Copy(archive);
  file.SetArchiveBuffer(buffer, size, CountingRelease);
  RelocationTable table;
  table.id = -5;
  EXPECT_FALSE(file.GetRelocationTable(table));
  table.id = 100;
  // One bad entry does not block the others here, whereas Dearchive refuses the whole buffer for
  // the same damage.
  ASSERT_TRUE(file.GetRelocationTable(table));
  EXPECT_EQ(std::memcmp(table.data, "hundred", 7), 0);
}

}  // namespace
