// The asynchronous file system: operation ids and status words, the priority queue
// and its ceiling, read clipping and the 32-byte read plan, failures of the disc,
// cancellation, full tables, the host device's confinement, and mounted archives.

#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/CoreThread.h"
#include "core/FileFunctions.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSTime.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tools/writers/BigWriter.h"

namespace {

using kestrel::test::Archive;
using kestrel::test::Pattern;
using kestrel::test::TestDisc;
using kestrel::test::Text;
using kestrel::tools::BigMember;

// Any failure comes back as null, so a test can judge an open by its pointer alone. A handle that
// is returned belongs to the caller, which has to close it.
HANDLE_def* Open(const char* path, int32_t mode = FILESYS_MODE_READ) {
  HANDLE_def* handle = nullptr;
  return FILESYS_opensync(path, mode, 10, &handle) ? handle : nullptr;
}

// The file's size sets the buffer, and the count returned by the read then trims it. A short read
// therefore gives a shorter string and fails a comparison, where trailing zero bytes could be
// misread as content.
std::string ReadAll(HANDLE_def* handle) {
  const int32_t size = FILESYS_sizesync(handle, 10);
  std::string bytes(static_cast<size_t>(size), '\0');
  // The read is the argument of resize, so it finishes filling the full-size buffer before the
  // string is cut down.
  bytes.resize(static_cast<size_t>(FILESYS_readsync(handle, 0, bytes.data(), size, 10)));
  return bytes;
}

// Spares the tests a braced pair inside EXPECT_EQ, where the preprocessor would split the macro's
// arguments at the comma.
std::pair<int32_t, intptr_t> Outcome(int32_t status, intptr_t result) { return {status, result}; }

// Waits for, then collects, one operation; returns (status, result).
std::pair<int32_t, intptr_t> Finish(uint32_t id) {
  // The status has to be taken before the operation is collected, because collecting makes the id
  // invalid.
  const int32_t status = FILESYS_waitop(id);
  return {status, FILESYS_completeop(id)};
}

// Completion order of tagged operations (callbacks may run on the reading thread).
std::mutex g_orderLock;
// Tags in the order their callbacks ran. RecordAndCollect adds to it under g_orderLock.
std::vector<intptr_t> g_order;
// Collects the operation itself, so a test that installs this callback must not call Finish on the
// same id. The collecting is done before the lock is taken, which keeps the lock from being held
// across a call into the file system.
void RecordAndCollect(uint32_t id, int32_t, void* user) {
  FILESYS_completeop(id);
  std::lock_guard lock(g_orderLock);
  g_order.push_back(reinterpret_cast<intptr_t>(user));
}
// Packs a small integer into the user pointer of an operation. It is never dereferenced, only cast
// back by RecordAndCollect.
void* Tag(intptr_t tag) { return reinterpret_cast<void*>(tag); }

// Runs `body` with the ceiling at 0, so that nothing it posts starts before it returns.
template <typename Body>
void WithQueueHeld(Body body) {
  // The lambda captures nothing, so it can serve as a plain function pointer, and the body reaches
  // it as an address through the last argument. That address points into this stack frame, so it
  // is good only until WithQueueHeld returns.
  FILESYS_atomic([](int32_t, void* argument) -> int32_t {
    (*static_cast<Body*>(argument))();
    return 0;
  }, 0, 0, &body);
}

// Disc reads as the drive saw them: (offset, length).
std::mutex g_readsLock;
// Filled under g_readsLock, because disc reads are made on the file system's threads and not on
// the test's own.
std::vector<std::pair<uint32_t, uint32_t>> g_reads;
void ObserveRead(int32_t, uint32_t offset, uint32_t length) {
  std::lock_guard lock(g_readsLock);
  g_reads.emplace_back(offset, length);
}

// GoogleTest builds a new fixture for each test, so each one starts with its own disc folder. What
// lives outside the fixture, the two recording lists and the drive's test hooks, is reset by SetUp
// and TearDown.
class FileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    // These lists are globals and outlive the fixture, so entries left by an earlier test in the
    // same process would spoil the comparisons.
    g_order.clear();
    g_reads.clear();
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT has ended the test early. Without these resets an
    // observer, an unused failure count or a forced drive status would carry over into the next
    // test.
    DVDSetReadObserverForTest(nullptr);
    DVDFailNextReadsForTest(0);
    DVDClearDriveStatusForTest();
  }
  TestDisc disc_;
};

}  // namespace

TEST_F(FileSystemTest, OpenReadSizeCloseFindFilesWithoutRegardToCaseOrSeparator) {
  disc_.Write("Data/Levels/One.txt", "level one");
  // Differs from the written path both in letter case and in its separators, and must still find
  // the file.
  HANDLE_def* handle = Open("data\\LEVELS\\one.TXT");
  ASSERT_NE(handle, nullptr);
  // The handle keeps the path as the caller spelled it, not as the file is named on the disc.
  EXPECT_STREQ(FILESYS_handlename(handle), "data\\LEVELS\\one.TXT");
  EXPECT_EQ(ReadAll(handle), "level one");
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
  EXPECT_FALSE(FILESYS_closesync(handle, 10));  // a closed handle is no handle
  EXPECT_TRUE(FILESYS_existssync("DATA/levels/one.txt", 10));
  EXPECT_FALSE(FILESYS_existssync("data/levels/two.txt", 10));
}

TEST_F(FileSystemTest, StatusWordsFollowAnOperationsLife) {
  disc_.Write("a.bin", Pattern(64));
  // Done, then collected: the id is invalid from then on.
  const uint32_t done = FILESYS_open("a.bin", FILESYS_MODE_READ, 10, nullptr);
  // Zero is the id given when nothing could be posted, so it has to be ruled out before the id is
  // used.
  ASSERT_NE(done, 0u);
  EXPECT_EQ(FILESYS_waitop(done), FILESYS_STATUS_DONE);
  // The result word of an open is the handle itself, carried as an integer.
  auto* handle = reinterpret_cast<HANDLE_def*>(FILESYS_completeop(done));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(FILESYS_opstatus(done), FILESYS_STATUS_INVALID);
  EXPECT_EQ(FILESYS_waitop(done), FILESYS_STATUS_INVALID);
  // Zero gets the same answer as an id that was already collected, so callers need no separate
  // check before asking for a status.
  EXPECT_EQ(FILESYS_opstatus(0), FILESYS_STATUS_INVALID);
  // Failed.
  EXPECT_EQ(Finish(FILESYS_open("missing.bin", FILESYS_MODE_READ, 10, nullptr)),
            Outcome(FILESYS_STATUS_FAILED, 0));
  // Pending, then cancelled.
  uint32_t pending = 0;
  // Priority 10 lies above the held ceiling of 0, so the operation is certain to be pending when
  // its status is read and when it is cancelled. The id is kept outside the lambda because it is
  // collected after the hold ends.
  WithQueueHeld([&] {
    pending = FILESYS_size(handle, 10, nullptr);
    EXPECT_EQ(FILESYS_opstatus(pending), FILESYS_STATUS_PENDING);
    FILESYS_cancelop(pending);
  });
  // Cancelling does not release the id. It stays valid, with the cancelled status, until it is
  // collected.
  EXPECT_EQ(Finish(pending), Outcome(FILESYS_STATUS_CANCELLED, 0));
  // Done but not collected, then cancelled: it reports cancelled and gives nothing.
  const uint32_t size = FILESYS_size(handle, 10, nullptr);
  EXPECT_EQ(FILESYS_waitop(size), FILESYS_STATUS_DONE);
  // The size of 64 was already there to collect. The late cancel discards it, so the result below
  // is 0.
  FILESYS_cancelop(size);
  EXPECT_EQ(Finish(size), Outcome(FILESYS_STATUS_CANCELLED, 0));
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
}

TEST_F(FileSystemTest, LowerPriorityValuesRunFirstAndTiesInPostingOrder) {
  disc_.Write("a.bin", Pattern(64));
  HANDLE_def* handle = Open("a.bin");
  ASSERT_NE(handle, nullptr);
  uint32_t raised = 0;
  WithQueueHeld([&] {
    // Indexed by tag. Tag 4 is posted at 60 and later moved to 10, which makes the running order 5
    // (tag 3), 10 (tag 1), 10 (tag 4), 50 (tag 0), 50 (tag 2).
    const int32_t priorities[] = {50, 10, 50, 5, 60};
    for (intptr_t tag = 0; tag < 5; ++tag) {
      const uint32_t id = FILESYS_size(handle, priorities[tag], Tag(tag));
      // A failed ASSERT returns from the lambda only, not from the test, so the hold still ends in
      // the normal way.
      ASSERT_NE(id, 0u);
      // Attached while the queue is held, so no operation can finish before it has its callback.
      FILESYS_callbackop(id, RecordAndCollect);
      if (tag == 4) raised = id;
    }
    FILESYS_priorityop(raised, 10);  // re-queued behind the other 10
  });
  EXPECT_EQ(g_order, (std::vector<intptr_t>{3, 1, 4, 0, 2}));
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
}

TEST_F(FileSystemTest, NothingAboveTheCeilingStarts) {
  disc_.Write("a.bin", Pattern(64));
  HANDLE_def* handle = Open("a.bin");
  ASSERT_NE(handle, nullptr);
  // 256 and 255 stand on either side of the usual ceiling: the first must wait, while the second
  // may run.
  const uint32_t above = FILESYS_size(handle, 256, nullptr);
  EXPECT_EQ(FILESYS_sizesync(handle, 255), 64);  // runs past the one above the ceiling
  EXPECT_EQ(FILESYS_opstatus(above), FILESYS_STATUS_PENDING);
  // At this ceiling the operation would never start, so Finish would wait without end if it were
  // not cancelled first.
  FILESYS_cancelop(above);
  EXPECT_EQ(Finish(above).first, FILESYS_STATUS_CANCELLED);
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
}

TEST_F(FileSystemTest, CancellingCallsAPendingReadsCallbackAtOnceButNeverStopsACloseOrUnmount) {
  disc_.Write("a.bin", Pattern(64));
  HANDLE_def* handle = Open("a.bin");
  ASSERT_NE(handle, nullptr);
  uint8_t buffer[64];
  uint32_t close = 0;
  WithQueueHeld([&] {
    const uint32_t read = FILESYS_read(handle, 0, buffer, 64, 10, Tag(7));
    // This callback collects the read, which is why no Finish follows for it. It gets the tag
    // given when the read was posted.
    FILESYS_callbackop(read, [](uint32_t id, int32_t status, void* user) {
      EXPECT_EQ(status, FILESYS_STATUS_CANCELLED);
      RecordAndCollect(id, status, user);
    });
    FILESYS_cancelop(read);
    EXPECT_EQ(g_order, std::vector<intptr_t>{7});  // before cancelop returned
    // The close is posted at the same priority and under the same hold as the read, so the
    // different outcome of its cancel comes from the kind of operation alone.
    close = FILESYS_close(handle, 10, nullptr);
    FILESYS_cancelop(close);
    EXPECT_EQ(FILESYS_opstatus(close), FILESYS_STATUS_PENDING);
  });
  // Once the hold ends the close runs as if it had never been cancelled, and reports 1. The handle
  // is gone by then, so the test ends without closesync.
  EXPECT_EQ(Finish(close), Outcome(FILESYS_STATUS_DONE, 1));
}

TEST_F(FileSystemTest, FullTablesGiveTheInvalidIdZero) {
  disc_.Write("a.bin", Pattern(64));
  HANDLE_def* handle = Open("a.bin");
  ASSERT_NE(handle, nullptr);
  std::vector<uint32_t> ids;
  WithQueueHeld([&] {
    // Posts until an id of 0 says the table is full. The bound of 64 ends the loop should that
    // never happen.
    for (uint32_t id; (id = FILESYS_size(handle, 10, nullptr)) != 0 && ids.size() < 64;) {
      ids.push_back(id);
    }
    // The operation that opened the handle has been collected already, so the whole table is free
    // for this loop.
    EXPECT_EQ(ids.size(), static_cast<size_t>(kFileDefaultOperations));
    // The operation table is shared by all kinds of request: one filled with size queries refuses
    // an open as well.
    EXPECT_EQ(FILESYS_open("a.bin", FILESYS_MODE_READ, 10, nullptr), 0u);
    for (uint32_t id : ids) FILESYS_cancelop(id);
  });
  // Cancelled operations keep their slots until collected, so this has to come before the table is
  // used again.
  for (uint32_t id : ids) EXPECT_EQ(Finish(id).first, FILESYS_STATUS_CANCELLED);

  // The handle opened at the start takes up a slot, so it counts towards the limit.
  std::vector<HANDLE_def*> handles{handle};
  while (handles.size() < static_cast<size_t>(kFileDefaultHandles)) {
    handles.push_back(Open("a.bin"));
    ASSERT_NE(handles.back(), nullptr);
  }
  // No operation is outstanding now, so this zero comes from the handle table and not from the
  // operation table.
  EXPECT_EQ(FILESYS_open("a.bin", FILESYS_MODE_READ, 10, nullptr), 0u);
  for (HANDLE_def* open : handles) EXPECT_TRUE(FILESYS_closesync(open, 10));
  // Ids of freed slots stay invalid; a callback for one is refused.
  EXPECT_EQ(FILESYS_callbackop(ids.front(), RecordAndCollect), 0);
  // A number that was not handed out is refused in the same way as a stale id.
  EXPECT_EQ(FILESYS_callbackop(0x12345678u, RecordAndCollect), 0);
}

TEST_F(FileSystemTest, ReadsAreClippedToTheFile) {
  disc_.Write("a.bin", Pattern(100));
  HANDLE_def* handle = Open("a.bin");
  ASSERT_NE(handle, nullptr);
  uint8_t buffer[128];
  // The result is the number of bytes that remain after clipping, and the status is done in each
  // case.
  struct Case {
    int32_t offset;
    int32_t length;
    intptr_t result;
  };
  // At offset 90 of a 100-byte file a request for 100 bytes gives 10. Starting at the end (100) or
  // beyond it (150) is no failure: the read is done, with 0 bytes.
  for (const Case& c : {Case{0, 100, 100}, Case{90, 100, 10}, Case{100, 10, 0},
                        Case{150, 10, 0}, Case{99, 1, 1}}) {
    EXPECT_EQ(Finish(FILESYS_read(handle, c.offset, buffer, c.length, 10, nullptr)),
              Outcome(FILESYS_STATUS_DONE, c.result))
        << c.length << " at " << c.offset;
  }
  // A negative offset is not clipped but fails. The operation still gets a valid id, so the error
  // arrives through its status, as it does for the null handle below.
  EXPECT_EQ(Finish(FILESYS_read(handle, -4, buffer, 4, 10, nullptr)).first, FILESYS_STATUS_FAILED);
  EXPECT_EQ(Finish(FILESYS_read(nullptr, 0, buffer, 4, 10, nullptr)).first, FILESYS_STATUS_FAILED);
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
}

TEST_F(FileSystemTest, TenBytesAtFiveAreOneDiscReadOfThirtyTwoAtZero) {
  disc_.Write("a.bin", Pattern(100));
  HANDLE_def* handle = Open("a.bin");
  ASSERT_NE(handle, nullptr);
  // Installed after the open, so that only reads made for the request itself are recorded.
  DVDSetReadObserverForTest(ObserveRead);
  uint8_t buffer[16];
  // The filler makes a stray write visible in the bytes that were not asked for.
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(FILESYS_readsync(handle, 5, buffer, 10, 10), 10);
  // Bytes 5 to 14 all lie in the first 32-byte block, so one read of (0, 32) covers them. The
  // caller's buffer has only 16 bytes, so that block cannot be read straight into it.
  EXPECT_EQ(g_reads, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 32}}));
  EXPECT_EQ(std::memcmp(buffer, Pattern(100).data() + 5, 10), 0);
  // The first byte after the ten requested must still be the filler.
  EXPECT_EQ(buffer[10], 0xEE);
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
}

// The reads run on the file system's threads beside the caller: a wait looks at the
// status once they are done, so reads asked and waited for at one instant end at that
// instant on the virtual clock, whichever thread the host ran first.
TEST_F(FileSystemTest, WaitedReadsEndAtTheInstantTheyWereAsked) {
  const std::vector<uint8_t> file = Pattern(100000);
  disc_.Write("a.bin", file);
  HANDLE_def* handle = Open("a.bin");
  ASSERT_NE(handle, nullptr);
  std::vector<uint8_t> buffer(file.size());
  // Twenty reads follow, and the clock must show this same instant after the last of them.
  const OSTime start = OSGetTime();
  for (int pass = 0; pass < 10; ++pass) {
    EXPECT_EQ(FILESYS_readsync(handle, 0, buffer.data(), static_cast<int32_t>(buffer.size()), 10),
              static_cast<int32_t>(file.size()));
    // Writes over the front of the buffer that the whole-file read has just filled, so after each
    // pass its first 32 bytes are file bytes 64 to 95.
    EXPECT_EQ(Finish(FILESYS_read(handle, 64, buffer.data(), 32, 10, nullptr)), Outcome(FILESYS_STATUS_DONE, 32));
  }
  EXPECT_EQ(OSGetTime(), start);
  EXPECT_TRUE(std::equal(file.begin() + 64, file.begin() + 96, buffer.begin()));
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
}

TEST_F(FileSystemTest, ReadsLandExactlyWhateverTheAlignmentOfOffsetAndDestination) {
  const std::vector<uint8_t> file = Pattern(70000);
  disc_.Write("big.bin", file);
  HANDLE_def* handle = Open("big.bin");
  ASSERT_NE(handle, nullptr);
  struct Case {
    int32_t offset;
    int32_t skew;  // destination bytes past a 32-byte boundary
    int32_t length;
    int32_t expected;
  };
  // The cases pair equal and unequal alignments. Offset 3 with skew 3 sits at the same place
  // within a 32-byte block on both sides, while offset 3 with skew 7 does not. Offset 31 with
  // length 33 ends exactly at 64, a block boundary. The read at 69990 is clipped to the 10 bytes
  // left of 70000.
  const Case cases[] = {
      {0, 0, 70000, 70000},  {3, 3, 40000, 40000},   {3, 7, 40000, 40000},
      {31, 1, 33, 33},       {64, 0, 32, 32},        {1, 0, 31, 31},
      {69990, 5, 100, 10},   {32, 16, 20000, 20000}, {0, 0, 5, 5},
  };
  // The 160 spare bytes cover the gap in front, the rounding, the largest skew of 16 and the guard
  // byte behind.
  std::vector<uint8_t> storage(70000 + 160);
  for (const Case& c : cases) {
    std::fill(storage.begin(), storage.end(), 0xEE);
    // Rounds up to a 32-byte boundary at least 32 and at most 63 bytes into the storage, so
    // destination[-1] is inside it even with no skew. If the storage starts 16 bytes past a
    // boundary, the base lies 48 bytes in.
    auto base = (reinterpret_cast<uintptr_t>(storage.data()) + 32 + 31) & ~uintptr_t{31};
    auto* destination = reinterpret_cast<uint8_t*>(base) + c.skew;
    EXPECT_EQ(FILESYS_readsync(handle, c.offset, destination, c.length, 10), c.expected);
    EXPECT_EQ(std::memcmp(destination, file.data() + c.offset, static_cast<size_t>(c.expected)), 0)
        << c.length << " at " << c.offset << " skew " << c.skew;
    EXPECT_EQ(destination[c.expected], 0xEE) << "written past the end";
    EXPECT_EQ(destination[-1], 0xEE) << "written before the start";
  }
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
}

TEST_F(FileSystemTest, AFailedDiscReadCompletesAsFailed) {
  disc_.Write("a.bin", Pattern(4096));
  HANDLE_def* handle = Open("a.bin");
  ASSERT_NE(handle, nullptr);
  std::vector<uint8_t> buffer(4096);
  // Just one disc read is made to fail, so the failure is used up before the second half of the
  // test.
  DVDFailNextReadsForTest(1);
  EXPECT_EQ(Finish(FILESYS_read(handle, 0, buffer.data(), 4096, 10, nullptr)),
            Outcome(FILESYS_STATUS_FAILED, 0));
  // The file shrinks behind the open: the read comes back short, and fails.
  std::filesystem::resize_file(disc_.Disc() / "a.bin", 100);
  // Had the request been clipped to the new size, it would have been done with 100 bytes. Failing
  // shows that the 4096 bytes known from the open still count.
  EXPECT_EQ(Finish(FILESYS_read(handle, 0, buffer.data(), 4096, 10, nullptr)).first,
            FILESYS_STATUS_FAILED);
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
}

TEST_F(FileSystemTest, ADriveErrorHoldsTheReadUntilTheDriveRecovers) {
  disc_.Write("a.bin", Pattern(64));
  HANDLE_def* handle = Open("a.bin");
  ASSERT_NE(handle, nullptr);
  uint8_t buffer[64];
  // Forced before the read is posted, so that the read meets the error from its start.
  DVDForceDriveStatusForTest(DVD_STATE_WRONG_DISK);
  const uint32_t read = FILESYS_read(handle, 0, buffer, 64, 10, nullptr);
  THREAD_yield(2000);  // two seconds of the (virtual) clock: the thread keeps polling
  EXPECT_EQ(FILESYS_opstatus(read), FILESYS_STATUS_PENDING);
  DVDForceDriveStatusForTest(DVD_STATE_PAUSING);  // a pause is not an error
  // The same operation completes with all 64 bytes, without being posted again. The forced status
  // stays in place until TearDown clears it.
  EXPECT_EQ(Finish(read), Outcome(FILESYS_STATUS_DONE, 64));
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
}

TEST_F(FileSystemTest, PathsOfTwoHundredFiftyFiveCharactersOrMoreFailTheOpen) {
  const std::string folder(200, 'd');
  const std::string longest = folder + "/" + std::string(53, 'f');  // 254 characters
  const std::string tooLong = folder + "/" + std::string(54, 'f');  // 255 characters
  // Both files are created, so a failed open of the second is due to its length and not to a
  // missing file.
  disc_.Write(longest, "ok");
  disc_.Write(tooLong, "no");
  HANDLE_def* handle = Open(longest.c_str());
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
  EXPECT_EQ(Open(tooLong.c_str()), nullptr);
  // With 255 + 3 = 258 characters this is over the limit too: the ".." that would take the long
  // name off again does not help.
  EXPECT_EQ(Open((tooLong + "/..").c_str()), nullptr);
  EXPECT_EQ(Finish(FILESYS_open(nullptr, 1, 10, nullptr)).first, FILESYS_STATUS_FAILED);
}

TEST_F(FileSystemTest, HostDeviceIsOffUnlessNamedConfinedAndNeverCreatesFiles) {
  TestDisc::WriteAt(disc_.Root() / "hd" / "Tools" / "Notes.txt", Text("notes"));
  // Lies one level above the host folder, as a real file for the escaping paths below to aim at.
  TestDisc::WriteAt(disc_.Root() / "secret.txt", Text("secret"));
  // Null switches the host device off, so the existing notes file cannot be reached.
  FILESYS_sethostdevicefolder(nullptr);
  EXPECT_EQ(Open("hd:tools/notes.txt"), nullptr);

  FILESYS_sethostdevicefolder((disc_.Root() / "hd").c_str());
  // The prefix is matched without regard to case, either separator works, and the one after the
  // colon may be left out.
  for (const char* path : {"hd:\\tools\\notes.txt", "HD:/Tools/Notes.txt", "hd:TOOLS/notes.TXT"}) {
    HANDLE_def* handle = Open(path);
    ASSERT_NE(handle, nullptr) << path;
    EXPECT_EQ(ReadAll(handle), "notes");
    EXPECT_TRUE(FILESYS_closesync(handle, 10));
  }
  // Mode bit 0 clear also means the host device.
  HANDLE_def* plain = Open("tools/notes.txt", 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(FILESYS_closesync(plain, 10));
  // The third path goes down into a real folder first and then up two levels, so looking at the
  // start of a path is not enough to catch it.
  for (const char* path : {"hd:../secret.txt", "hd:/../secret.txt", "hd:tools/../../secret.txt"}) {
    EXPECT_EQ(Open(path), nullptr) << path;
  }
  // A writing mode neither creates nor changes anything.
  EXPECT_EQ(Open("hd:new.txt", 6), nullptr);
  // Asks the host's own file system, so the answer does not depend on the code under test.
  EXPECT_FALSE(std::filesystem::exists(disc_.Root() / "hd" / "new.txt"));
  // An existence query must not create the file either, which the next line checks.
  EXPECT_FALSE(FILESYS_existssync("hd:new.txt", 10));
  EXPECT_FALSE(std::filesystem::exists(disc_.Root() / "hd" / "new.txt"));
  // TearDown does not reset the host folder, so the test has to switch it off again itself.
  FILESYS_sethostdevicefolder(nullptr);
}

TEST_F(FileSystemTest, MembersOfMountedArchivesOpenByBarPathsAndAsFallback) {
  // The member data/a.txt is in both archives, with different contents and letter case, and b.bin
  // is both on the disc and in an archive. Each result therefore tells where the file was found.
  disc_.Write("arc/one.big", Archive({{"data/a.txt", Text("one-a")}, {"b.bin", Text("one-b")}}));
  disc_.Write("arc/two.big", Archive({{"DATA/A.TXT", Text("two-a")}}));
  disc_.Write("b.bin", "disc-b");
  HANDLE_def* one = nullptr;
  HANDLE_def* two = nullptr;
  ASSERT_TRUE(FILESYS_addbigsync("arc/one.big", 0, 10, &one));
  // The order of the two mounts matters, as the archive mounted last is searched first.
  ASSERT_TRUE(FILESYS_addbigsync("arc/two.big", 0, 10, &two));
  HANDLE_def* again = nullptr;
  // Mounting an archive again gives back the handle it already has. A single unmount at the end of
  // the test still removes it.
  EXPECT_TRUE(FILESYS_addbigsync("arc/one.big", 0, 10, &again));
  EXPECT_EQ(again, one);

  struct Case {
    const char* path;
    int32_t mode;
    const char* expected;  // null: not found
  };
  const Case cases[] = {
      {"|data/a.txt", 1, "two-a"},          // the archive mounted last first
      {"arc/one.big|DATA/A.TXT", 1, "one-a"},  // only that archive; member case ignored
      {"arc/ONE.big|b.bin", 1, nullptr},   // archive names compare exactly
      {"|b.bin", 1, "one-b"},
      {"data\\a.txt", 1, nullptr},         // names are stored as asked for
      {"data/a.txt", 1, "two-a"},          // not on the disc: found in the archives
      {"data/a.txt", 0x81, nullptr},       // 0x80 keeps the open out of the archives
      {"b.bin", 1, "disc-b"},              // the disc wins over the archives
  };
  for (const Case& c : cases) {
    HANDLE_def* handle = Open(c.path, c.mode);
    if (c.expected == nullptr) {
      EXPECT_EQ(handle, nullptr) << c.path;
      continue;
    }
    ASSERT_NE(handle, nullptr) << c.path;
    EXPECT_EQ(ReadAll(handle), c.expected) << c.path;
    EXPECT_TRUE(FILESYS_closesync(handle, 10));
  }
  EXPECT_TRUE(FILESYS_existssync("|data/a.txt", 10));

  // Unmounting while a member is open fails and leaves the archive mounted.
  HANDLE_def* member = Open("arc/two.big|data/a.txt");
  ASSERT_NE(member, nullptr);
  // A refused unmount must leave both the archive and its open member usable, which the next read
  // checks.
  EXPECT_FALSE(FILESYS_delbigsync(two, 10));
  EXPECT_EQ(ReadAll(member), "two-a");
  EXPECT_TRUE(FILESYS_closesync(member, 10));
  EXPECT_TRUE(FILESYS_delbigsync(two, 10));
  HANDLE_def* after = Open("|data/a.txt");
  ASSERT_NE(after, nullptr);
  // With the second archive gone, the same path now reaches the member of the first.
  EXPECT_EQ(ReadAll(after), "one-a");
  EXPECT_TRUE(FILESYS_closesync(after, 10));
  EXPECT_TRUE(FILESYS_delbigsync(one, 10));
  EXPECT_EQ(Open("|data/a.txt"), nullptr);
}

TEST_F(FileSystemTest, AHeaderLongerThanTheFirstReadIsReadWhole) {
  std::vector<BigMember> members;
  // Each name has 29 to 31 characters, so the names alone come to 3610 bytes of directory.
  for (int i = 0; i < 120; ++i) {
    members.push_back({"member_with_a_long_name_" + std::to_string(i) + ".bin", Text(std::to_string(i))});
  }
  disc_.Write("many.big", Archive(members));
  HANDLE_def* archive = nullptr;
  ASSERT_TRUE(FILESYS_addbigsync("many.big", 0, 10, &archive));
  // This member was added last, and its content is its own number, so a wrong directory entry
  // would show in the text read.
  HANDLE_def* last = Open("|member_with_a_long_name_119.bin");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(ReadAll(last), "119");
  EXPECT_TRUE(FILESYS_closesync(last, 10));
  EXPECT_TRUE(FILESYS_delbigsync(archive, 10));
}

TEST_F(FileSystemTest, CorruptOrForeignArchivesFailToMount) {
  std::vector<uint8_t> truncated = Archive({{"a.txt", Text("a")}, {"b.txt", Text("b")}});
  truncated.resize(20);  // the directory is cut off
  std::vector<uint8_t> memberOutside = Archive({{"a.txt", Text("aaaaaaaa")}});
  // Takes 4 of the member's 8 bytes off the end, while the directory still states 8.
  memberOutside.resize(memberOutside.size() - 4);
  disc_.Write("truncated.big", truncated);
  disc_.Write("text.big", "just some text, no archive here");
  disc_.Write("outside.big", memberOutside);
  HANDLE_def* handle = nullptr;
  EXPECT_FALSE(FILESYS_addbigsync("truncated.big", 0, 10, &handle));
  EXPECT_FALSE(FILESYS_addbigsync("text.big", 0, 10, &handle));
  EXPECT_FALSE(FILESYS_addbigsync("missing.big", 0, 10, &handle));
  // The three failed mounts must have left the pointer as it was.
  EXPECT_EQ(handle, nullptr);
  // The header is sound but the member runs past the file's end: it does not open.
  ASSERT_TRUE(FILESYS_addbigsync("outside.big", 0, 10, &handle));
  EXPECT_EQ(Open("outside.big|a.txt"), nullptr);
  // The failed open must not count as an open member, or this unmount would be refused.
  EXPECT_TRUE(FILESYS_delbigsync(handle, 10));
}
