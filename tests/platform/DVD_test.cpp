/*
 * Runs the emulated disc drive against a throwaway folder: path lookup and refusal, opening,
 * asynchronous reads and the drive's status. The fixture makes a new folder and resets the
 * completion queue for each test, since the drive's folder setting and the completion log are
 * global. A test writes its files, opens them and posts reads; RecordCompletion logs each result
 * and queues its index, and WaitCompletion blocks for the next one. The files must be open before
 * a read is posted, and the file infos and buffers must outlive it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dvd/DVD.h"
#include "platform/os/OSMessage.h"

namespace {

namespace fs = std::filesystem;

// A disc folder made for one test, removed afterwards; the disc points at it.
class TestDisc {
 public:
  // The disc is a folder one level below the root, so that tests can put files beside it that the
  // disc must not reach.
  TestDisc() {
    // mkdtemp writes the folder's name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/kestrel-dvd-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "disc");
    DVDSetDiscFolderForTest((root_ / "disc").c_str());
  }
  // The drive is turned away from the folder before the folder goes. The error code form of
  // remove_all reports a failure there and does not throw from a destructor.
  ~TestDisc() {
    DVDSetDiscFolderForTest(nullptr);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path Disc() const { return root_ / "disc"; }
  fs::path Root() const { return root_; }
  // The path is relative to the root, not to the disc, so files on the disc need the "disc/"
  // prefix. The stream is a temporary that closes at the end of its statement: the bytes are in
  // the file on return.
  void Write(const fs::path& relative, const std::string& bytes) const {
    const fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

 private:
  fs::path root_;
};

// Byte i is i modulo 256, so the contents show which offset they were read from.
std::string Counting(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}

// Completed reads are posted here by their callbacks (on the drive's thread).
struct Completion {
  DVDFileInfo* info;
  int32_t result;
};
OSMessageQueue g_completions;
OSMessage g_completionSlots[16];
// Entries are not reused within a test, so one test can record at most 16 completions.
Completion g_completionLog[16];
int g_completionCount = 0;

// The entry is filled before its index is sent, so the receiver finds it complete. The message
// carries the index, not a pointer: the first completion sends 0.
void RecordCompletion(int32_t result, DVDFileInfo* info) {
  g_completionLog[g_completionCount] = {info, result};
  OSSendMessage(&g_completions, reinterpret_cast<OSMessage>(g_completionCount++),
                OS_MESSAGE_BLOCK);
}

// Blocks until a completion arrives, so call it once for each accepted read; one call too many
// never returns.
Completion WaitCompletion() {
  OSMessage message;
  OSReceiveMessage(&g_completions, &message, OS_MESSAGE_BLOCK);
  return g_completionLog[reinterpret_cast<intptr_t>(message)];
}

class DVDTest : public testing::Test {
 protected:
  void SetUp() override {
    OSInitMessageQueue(&g_completions, g_completionSlots, 16);
    g_completionCount = 0;
  }
  // Built before SetUp and destroyed after the test, as gtest makes a new fixture object for each
  // test.
  TestDisc disc_;
};

// Reads need a destination aligned to 32 bytes, which a plain byte array would not promise.
struct alignas(32) ReadBuffer {
  uint8_t bytes[256];
};

}  // namespace

TEST_F(DVDTest, LookupIgnoresCaseAndAcceptsBothSeparators) {
  disc_.Write("disc/Data/Game.xml", "x");
  const int32_t entry = DVDConvertPathToEntrynum("Data/Game.xml");
  ASSERT_GE(entry, 0);
  // The same entry number shows that case, backslashes, doubled separators and "." steps all lead
  // to one file.
  for (const char* path : {"data/game.xml", "DATA\\GAME.XML", "data//./Game.xml", "Data\\game.XML"}) {
    EXPECT_EQ(DVDConvertPathToEntrynum(path), entry) << path;
  }
  EXPECT_EQ(DVDConvertPathToEntrynum("data/game.xm"), -1);
  // A file cannot be passed through as if it were a folder.
  EXPECT_EQ(DVDConvertPathToEntrynum("data/game.xml/x"), -1);
}

TEST_F(DVDTest, PathsNeverLeaveTheDiscFolder) {
  disc_.Write("outside.txt", "secret");
  disc_.Write("disc/inside.txt", "data");
  fs::create_symlink(disc_.Root() / "outside.txt", disc_.Disc() / "escape.txt");
  fs::create_symlink(disc_.Disc() / "inside.txt", disc_.Disc() / "alias.txt");
  // This link leads to the folder above the disc, so anything under it is refused, even a name
  // that does not exist.
  fs::create_directory_symlink(disc_.Root(), disc_.Disc() / "up");
  // The file is there on the host, but the path starts with a slash and is refused for that alone.
  const std::string hostAbsolute = (disc_.Root() / "outside.txt").string();
  // Each refused path, and why; a path the disc may hold, there or not, is not refused.
  const struct {
    std::string path;
    const char* refusal;
  } paths[] = {
      {"../outside.txt", "leads out through \"..\""},
      {"inside.txt/../../outside.txt", "leads out through \"..\""},
      {"escape.txt", "leads out of the folder through a symbolic link"},
      {"up/outside.txt", "leads out of the folder through a symbolic link"},
      {"up/no-such-file", "leads out of the folder through a symbolic link"},
      {"C:\\outside.txt", "names a drive or a device"},
      {"", "names no file"},
      {"./", "names no file"},
      {hostAbsolute, "is an absolute path"},
      {"/inside.txt", "is an absolute path"},
      {"\\inside.txt", "is an absolute path"},
      {"inside.txt", ""},
      {"no-such-file", ""},
      {"no-such-folder/x", ""},
  };
  for (const auto& [path, refusal] : paths) {
    EXPECT_EQ(DVDPathRefusal(path.c_str()), refusal) << path;
    // An empty reason means the path is allowed. Its lookup is not checked here, as two of the
    // allowed paths name nothing.
    if (*refusal != '\0') {
      EXPECT_EQ(DVDConvertPathToEntrynum(path.c_str()), -1) << path;
    }
  }
  // A link that stays inside the disc is followed to its target's entry.
  EXPECT_EQ(DVDConvertPathToEntrynum("alias.txt"), DVDConvertPathToEntrynum("inside.txt"));
  EXPECT_EQ(DVDConvertPathToEntrynum(nullptr), -1);
  EXPECT_EQ(DVDPathRefusal(nullptr), "names no file");
}

TEST_F(DVDTest, FoldersHaveEntriesButDoNotOpen) {
  disc_.Write("disc/data/a.bin", "a");
  const int32_t folder = DVDConvertPathToEntrynum("DATA");
  ASSERT_GE(folder, 0);
  DVDFileInfo info{};
  EXPECT_FALSE(DVDFastOpen(folder, &info));
  // An entry number that no lookup gave out fails in the same way as a folder.
  EXPECT_FALSE(DVDFastOpen(12345, &info));
  EXPECT_TRUE(DVDClose(&info));  // closing what never opened is harmless
}

TEST_F(DVDTest, FilesThatAreNotRegularFilesAreRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo((disc_.Disc() / "pipe.bin").c_str(), 0600), 0);  // no writer: opening would wait
  // The link leads to a character device whose data never ends, so the open must judge what the
  // link points to.
  ASSERT_EQ(symlink("/dev/zero", (disc_.Disc() / "zero.bin").c_str()), 0);
  DVDFileInfo info{};
  EXPECT_FALSE(DVDOpen("pipe.bin", &info));
  EXPECT_FALSE(DVDOpen("zero.bin", &info));
}

TEST_F(DVDTest, ADiscFolderWhoseFullPathIsTooLongIsNotPresent) {
  // Folders nested deeper than the system's path length, made one level at a time.
  const std::string level(200, 'd');
  std::string path = disc_.Root().string();
  int parent = open(path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(parent, 0);
  // Each level adds 201 characters. With a PATH_MAX of 4096, as on Linux, a root of 23 characters
  // takes 21 levels to pass it.
  while (path.size() <= PATH_MAX) {
    // Made relative to the parent's descriptor, because a call with the full path would fail once
    // the path is too long. Closing each parent keeps one descriptor open at a time.
    ASSERT_EQ(mkdirat(parent, level.c_str(), 0700), 0);
    const int child = openat(parent, level.c_str(), O_RDONLY | O_DIRECTORY);
    close(parent);
    ASSERT_GE(child, 0);
    parent = child;
    path += "/" + level;
  }
  close(parent);
  DVDSetDiscFolderForTest(path.c_str());
  EXPECT_FALSE(DVDIsDiscPresent());
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  // Removed here: the fixture's removal cannot name paths this long.
  std::string remove = "rm -rf " + (disc_.Root() / level).string();
  // The command names only the top level, which is short, and rm goes down from there.
  EXPECT_EQ(std::system(remove.c_str()), 0);
}

TEST_F(DVDTest, ReadsAreServedInPriorityThenPostingOrder) {
  disc_.Write("disc/f.bin", Counting(64));
  const int32_t priorities[] = {2, 0, 2, 1, 0};
  DVDFileInfo infos[5]{};
  ReadBuffer buffers[5];
  for (DVDFileInfo& info : infos) ASSERT_TRUE(DVDOpen("f.bin", &info));
  // The reader is held until all five reads are queued; otherwise it could serve read 0 before the
  // more urgent ones arrive.
  DVDHoldReaderForTest(true);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(DVDReadAsyncPrio(&infos[i], buffers[i].bytes, 32, 0, RecordCompletion,
                                 priorities[i]));
  }
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_BUSY);
  DVDHoldReaderForTest(false);
  std::vector<int> order;
  for (int i = 0; i < 5; ++i) order.push_back(static_cast<int>(WaitCompletion().info - infos));
  // Lower numbers go first: reads 1 and 4 have priority 0, read 3 has 1, reads 0 and 2 have 2.
  // Equal priorities keep their posting order.
  EXPECT_EQ(order, (std::vector<int>{1, 4, 3, 0, 2}));
  // The status must have left busy by the time the last completion is received, with no further
  // wait.
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  for (DVDFileInfo& info : infos) EXPECT_TRUE(DVDClose(&info));
}

TEST_F(DVDTest, ReadsUpToThePaddedEndGiveZerosAfterTheFile) {
  disc_.Write("disc/f.bin", Counting(40));
  DVDFileInfo info{};
  ASSERT_TRUE(DVDOpen("F.BIN", &info));
  EXPECT_EQ(info.length, 40u);
  ReadBuffer buffer;
  // Filled with a value other than zero, so the zeros after byte 40 can only come from the read.
  // The 40 bytes are padded to 64, the next multiple of 32, and the result counts the padding.
  std::memset(buffer.bytes, 0xEE, sizeof buffer.bytes);
  ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer.bytes, 64, 0, RecordCompletion, 2));
  EXPECT_EQ(WaitCompletion().result, 64);
  EXPECT_EQ(std::memcmp(buffer.bytes, Counting(40).data(), 40), 0);
  for (int i = 40; i < 64; ++i) EXPECT_EQ(buffer.bytes[i], 0) << i;
  DVDClose(&info);
}

TEST_F(DVDTest, ReadsBreakingTheUnitRulesAreRefused) {
  disc_.Write("disc/f.bin", Counting(100));
  DVDFileInfo info{};
  ASSERT_TRUE(DVDOpen("f.bin", &info));
  ReadBuffer buffer;
  struct Case {
    uint8_t* address;
    int32_t length;
    int32_t offset;
    int32_t priority;
  };
  // Each case breaks one rule and keeps the others. The 100 bytes are padded to 4 * 32 = 128, the
  // limit for offset plus length; the offset -4 is a multiple of 4 and fails for its sign.
  const Case cases[] = {
      {buffer.bytes, 33, 0, 2},    // not whole units
      {buffer.bytes, 32, 2, 2},    // offset not a multiple of 4
      {buffer.bytes + 4, 32, 0, 2},  // destination not aligned
      {buffer.bytes, 160, 0, 2},   // past the padded end (128)
      {buffer.bytes, 32, 128, 2},  // starts at the padded end
      {buffer.bytes, 32, -4, 2},
      {buffer.bytes, 32, 0, 4},    // priority out of range
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DVDReadAsyncPrio(&info, c.address, c.length, c.offset, RecordCompletion,
                                  c.priority))
        << c.length << " at " << c.offset;
  }
  // A zeroed info that was never opened is refused although the request itself is valid.
  DVDFileInfo closed{};
  EXPECT_FALSE(DVDReadAsyncPrio(&closed, buffer.bytes, 32, 0, RecordCompletion, 2));
  DVDClose(&info);
}

TEST_F(DVDTest, InjectedFailureAndShortFileAreReportedAsFailures) {
  disc_.Write("disc/f.bin", Counting(96));
  DVDFileInfo info{};
  ASSERT_TRUE(DVDOpen("f.bin", &info));
  ReadBuffer buffer;
  DVDFailNextReadsForTest(1);
  ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer.bytes, 32, 0, RecordCompletion, 2));
  EXPECT_EQ(WaitCompletion().result, DVD_RESULT_FATAL_ERROR);
  EXPECT_EQ(DVDGetFileInfoStatus(&info), DVD_STATE_FATAL_ERROR);
  // The same open file is read again, so a failed read does not spoil it for later ones.
  ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer.bytes, 32, 0, RecordCompletion, 2));
  EXPECT_EQ(WaitCompletion().result, 32);  // only the next read failed

  // The file shrinks after the open: the bytes it promised are missing.
  fs::resize_file(disc_.Disc() / "f.bin", 40);
  // The file had 96 bytes when opened and this read asks for 32 to 95, but only 32 to 39 are left.
  // Zeros stand in only for padding past the opened length, so this is a failure.
  ASSERT_TRUE(DVDReadAsyncPrio(&info, buffer.bytes, 64, 32, RecordCompletion, 2));
  EXPECT_EQ(WaitCompletion().result, DVD_RESULT_FATAL_ERROR);
  DVDClose(&info);
}

TEST_F(DVDTest, DriveStatusReportsForcedStatesAndAMissingDisc) {
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  // A forced status hides the real one until it is cleared.
  DVDForceDriveStatusForTest(DVD_STATE_COVER_OPEN);
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_COVER_OPEN);
  DVDClearDriveStatusForTest();
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_END);
  DVDSetDiscFolderForTest((disc_.Root() / "absent").c_str());
  EXPECT_EQ(DVDGetDriveStatus(), DVD_STATE_NO_DISK);
  EXPECT_FALSE(DVDIsDiscPresent());
}
