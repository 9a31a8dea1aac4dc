// The blocking wrappers, the FILE_ path functions, the whole-file loader and the game's
// file shim, over a disc folder made for each test.

#include "core/FileFunctions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/BIG.h"
#include "core/CDebugStreamDisplay.h"
#include "core/CoreThread.h"
#include "core/MemoryLibrary.h"
#include "core/ORVOFileSystem.h"
#include "core/VOP.h"
#include "platform/dvd/DVD.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tools/writers/BigWriter.h"

namespace {

using kestrel::test::Archive;
using kestrel::test::Pattern;
using kestrel::test::TestDisc;
using kestrel::test::Text;
using kestrel::tools::BigMember;

// Compares as many bytes as the expected content has, so a larger buffer passes whatever follows.
// A null buffer fails instead of being read.
bool Holds(const void* buffer, const std::vector<uint8_t>& bytes) {
  return buffer != nullptr && std::memcmp(buffer, bytes.data(), bytes.size()) == 0;
}

// Status 0 means still loading. The yield gives the loading side time to run, and the loop ends on
// success as well as on -1 for an unknown id.
void WaitUntilLoaded(uint32_t id) {
  while (ASYNCFILE_getstatus(id) == 0) THREAD_yield(1);
}

class FileFunctionsTest : public testing::Test {
 protected:
  // A forced read failure that a test did not use up would otherwise hit the first read of the
  // next test.
  void TearDown() override { DVDFailNextReadsForTest(0); }
  TestDisc disc_;
};

}  // namespace

TEST_F(FileFunctionsTest, PathFunctionsTellExistenceAndSize) {
  disc_.Write("data/three.bin", Pattern(3000));
  disc_.Write("empty.bin", std::vector<uint8_t>{});
  struct Case {
    const char* path;
    bool exists;
    int32_t size;
  };
  // The first path differs from the written one in case and in its slash, and still has to be
  // found. An empty file and a missing one both have size 0, so it takes FILE_exists to tell them
  // apart.
  for (const Case& c : {Case{"DATA\\three.bin", true, 3000}, Case{"empty.bin", true, 0},
                        Case{"missing.bin", false, 0}}) {
    EXPECT_EQ(FILE_exists(c.path), c.exists) << c.path;
    EXPECT_EQ(FILE_size(c.path), c.size) << c.path;
  }
}

TEST_F(FileFunctionsTest, LoadsizezRoundsTheBufferTo2048WithFlag0x40) {
  const std::vector<uint8_t> file = Pattern(3000);
  disc_.Write("three.bin", file);
  int32_t size = -1;
  void* rounded = FILE_loadsizez("three.bin", &size, 0x40);
  ASSERT_NE(rounded, nullptr);
  EXPECT_EQ(size, 3000);
  EXPECT_TRUE(Holds(rounded, file));
  // 3000 bytes take two units of 2048, so the block has at least 4096. Without the flag, the
  // second load below stays under that.
  EXPECT_GE(MEM_size(rounded), 4096);
  VOP_free(rounded);

  void* exact = FILE_loadsizez("three.bin", &size, 0);
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(size, 3000);
  EXPECT_TRUE(Holds(exact, file));
  EXPECT_LT(MEM_size(exact), 4096);
  VOP_free(exact);

  // Size still holds 3000 from the load before, so the 0 shows that a failed load writes it too.
  EXPECT_EQ(FILE_loadsizez("missing.bin", &size, 0), nullptr);
  EXPECT_EQ(size, 0);
  // Here the file exists and opens, but its read fails: the caller gets null and 0 just as for a
  // missing file.
  DVDFailNextReadsForTest(1);
  EXPECT_EQ(FILE_loadsizez("three.bin", &size, 0), nullptr);
  EXPECT_EQ(size, 0);
}

TEST_F(FileFunctionsTest, SyncReadsOverAMebibyteArriveWhole) {
  // 100 bytes more than one piece, so the read takes a full piece and a short one, and the pattern
  // shows whether the second lands right behind the first.
  const std::vector<uint8_t> file = Pattern(kSyncPieceBytes + 100);
  disc_.Write("large.bin", file);
  HANDLE_def* handle = nullptr;
  ASSERT_TRUE(FILESYS_opensync("large.bin", FILESYS_MODE_READ, 10, &handle));
  // The buffer asks for 50 bytes more than the file has; the result is what arrived, not what was
  // asked for.
  std::vector<uint8_t> buffer(file.size() + 50, 0xEE);
  EXPECT_EQ(FILESYS_readsync(handle, 0, buffer.data(), static_cast<int32_t>(buffer.size()), 10),
            static_cast<int32_t>(file.size()));
  EXPECT_TRUE(Holds(buffer.data(), file));
  // A failed piece ends the transfer with what arrived before it.
  DVDFailNextReadsForTest(1);
  EXPECT_EQ(FILESYS_readsync(handle, 0, buffer.data(), static_cast<int32_t>(file.size()), 10), 0);
  EXPECT_TRUE(FILESYS_closesync(handle, 10));
}

TEST_F(FileFunctionsTest, LoadbigheaderGivesTheWholeHeaderOfSoundArchivesOnly) {
  std::vector<BigMember> many;
  // 150 long names make a header much larger than that of the one-member archive below, so both a
  // long and a short header are loaded.
  for (int i = 0; i < 150; ++i) many.push_back({"sound_bank_entry_" + std::to_string(i) + ".snd", Text("x")});
  std::vector<uint8_t> truncated = Archive({{"a", Text("a")}, {"b", Text("b")}});
  // Cut to 24 bytes, the file still starts like an archive but breaks off inside its header.
  truncated.resize(24);
  disc_.Write("many.big", Archive(many));
  disc_.Write("small.big", Archive({{"one", Text("1")}}));
  disc_.Write("truncated.big", truncated);
  disc_.Write("text.txt", "not an archive at all");

  auto* header = static_cast<uint8_t*>(FILE_loadbigheader("many.big", 0));
  ASSERT_NE(header, nullptr);
  // The first 16 bytes are enough to tell how long the header is, and the calls below need that
  // length.
  const uint32_t headerSize = BIG_sizeofheader(header, 16);
  EXPECT_GT(headerSize, 2704u);
  EXPECT_EQ(BIG_count(header, headerSize), 150);
  // Finding the last member shows that the header was loaded to its end; the capitals show that
  // the search ignores case.
  EXPECT_NE(BIG_locateentryz(header, headerSize, "SOUND_BANK_ENTRY_149.SND", 0, nullptr, nullptr), nullptr);
  VOP_free(header);

  header = static_cast<uint8_t*>(FILE_loadbigheader("small.big", 0));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(BIG_count(header, BIG_sizeofheader(header, 16)), 1);
  VOP_free(header);

  EXPECT_EQ(FILE_loadbigheader("truncated.big", 0), nullptr);
  EXPECT_EQ(FILE_loadbigheader("text.txt", 0), nullptr);
  EXPECT_EQ(FILE_loadbigheader("missing.big", 0), nullptr);
}

TEST_F(FileFunctionsTest, AsyncLoadOfExactlyOneMebibyteHandsOverTheWholeFile) {
  // Exactly one piece long, the boundary where the end of the file falls together with the end of
  // a piece.
  const std::vector<uint8_t> file = Pattern(kSyncPieceBytes);
  disc_.Write("mebibyte.bin", file);
  const uint32_t id = ASYNCFILE_load("mebibyte.bin", 0);
  // Real ids start at 256, which keeps them apart from the 0 given when no request is free.
  ASSERT_GE(id, 256u);
  void* buffer = nullptr;
  int32_t size = 0;
  // Called without waiting first, so release itself has to wait until the load is done. It hands
  // the buffer over for the caller to free and retires the id, which is why both later calls get
  // -1.
  EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), 1);
  EXPECT_EQ(size, kSyncPieceBytes);
  EXPECT_TRUE(Holds(buffer, file));
  VOP_free(buffer);
  EXPECT_EQ(ASYNCFILE_getstatus(id), -1);
  EXPECT_EQ(ASYNCFILE_release(id, &buffer, &size), -1);
}

TEST_F(FileFunctionsTest, AsyncLoadAtFillsTheCallersBufferUpToItsLength) {
  const std::vector<uint8_t> file = Pattern(5000);
  disc_.Write("five.bin", file);
  // File, buffer and limit all differ: of 5000 bytes 3000 are loaded, and byte 3000 must keep its
  // 0xEE although the buffer has room for 4000.
  std::vector<uint8_t> buffer(4000, 0xEE);
  const uint32_t id = ASYNCFILE_loadat("five.bin", buffer.data(), 3000);
  void* data = nullptr;
  int32_t size = 0;
  EXPECT_EQ(ASYNCFILE_release(id, &data, &size), 1);
  EXPECT_EQ(data, buffer.data());
  EXPECT_EQ(size, 3000);
  EXPECT_TRUE(Holds(buffer.data(), std::vector<uint8_t>(file.begin(), file.begin() + 3000)));
  EXPECT_EQ(buffer[3000], 0xEE);

  // A file that cannot be opened loads nothing, and that is not a failure.
  const uint32_t missing = ASYNCFILE_loadat("missing.bin", buffer.data(), 100);
  EXPECT_EQ(ASYNCFILE_release(missing, &data, &size), 1);
  EXPECT_EQ(data, buffer.data());
  EXPECT_EQ(size, 0);
  // With no caller's buffer to give back, a file that cannot be opened yields null and size 0,
  // still with a result of 1.
  const uint32_t missingOwned = ASYNCFILE_load("missing.bin", 0);
  EXPECT_EQ(ASYNCFILE_release(missingOwned, &data, &size), 1);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);
}

TEST_F(FileFunctionsTest, AsyncLoadWhoseReadFailsIsReleasedAsAFailure) {
  disc_.Write("five.bin", Pattern(5000));
  DVDFailNextReadsForTest(1);
  const uint32_t id = ASYNCFILE_load("five.bin", 0);
  // Both start with values that a failed release must overwrite, so leaving them untouched would
  // show.
  void* data = reinterpret_cast<void*>(1);
  int32_t size = -1;
  EXPECT_EQ(ASYNCFILE_release(id, &data, &size), -1);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);
}

TEST_F(FileFunctionsTest, CancellingAFinishedLoadFreesItsRequest) {
  disc_.Write("five.bin", Pattern(5000));
  const uint32_t id = ASYNCFILE_load("five.bin", 0);
  // Makes sure that the cancel meets a finished load and not one still under way.
  WaitUntilLoaded(id);
  EXPECT_EQ(ASYNCFILE_getstatus(id), 1);
  EXPECT_EQ(ASYNCFILE_cancel(id), 1);
  // The first cancel gave the request back, so from here on the id is unknown to every call.
  EXPECT_EQ(ASYNCFILE_cancel(id), -1);
  void* data = nullptr;
  int32_t size = 0;
  EXPECT_EQ(ASYNCFILE_release(id, &data, &size), -1);
  EXPECT_EQ(ASYNCFILE_getstatus(id), -1);
}

TEST_F(FileFunctionsTest, AsyncLoadsBeyondTheTableGetIdZero) {
  disc_.Write("a.bin", Pattern(100));
  std::vector<uint32_t> ids;
  FILESYS_atomic([](int32_t, void* argument) -> int32_t {
    auto* held = static_cast<std::vector<uint32_t>*>(argument);
    // Stops at the first id of 0. The bound of 16 keeps the loop finite if the table never filled
    // up.
    for (uint32_t id; (id = ASYNCFILE_load("a.bin", 0)) != 0 && held->size() < 16;) held->push_back(id);
    return 0;
  }, 0, 0, &ids);
  // TestDisc starts the loader with 8 requests. Ids are held until released, so the ninth load
  // gets 0.
  EXPECT_EQ(ids.size(), 8u);
  for (uint32_t id : ids) {
    void* data = nullptr;
    int32_t size = 0;
    // Each release also frees a place in the table, which later tests need.
    EXPECT_EQ(ASYNCFILE_release(id, &data, &size), 1);
    EXPECT_EQ(size, 100);
    VOP_free(data);
  }
}

TEST_F(FileFunctionsTest, ShimLoadsWholeFilesAndMasksOpenFlags) {
  const std::vector<uint8_t> file = Pattern(700);
  disc_.Write("Config/Game.cfg", file);
  disc_.Write("empty.cfg", std::vector<uint8_t>{});
  // The member exists in the archive and not as a loose file, so opening it succeeds only if the
  // archives are searched.
  disc_.Write("pack.big", Archive({{"only_in_archive.txt", Text("inside")}}));

  EXPECT_FALSE(ORVOFileSystem::File_Exists(""));
  EXPECT_FALSE(ORVOFileSystem::File_Exists(nullptr));
  EXPECT_TRUE(ORVOFileSystem::File_Exists("config/game.cfg"));

  int32_t size = -1;
  void* loaded = ORVOFileSystem::File_Load("config\\GAME.cfg", &size, 0);
  EXPECT_EQ(size, 700);
  EXPECT_TRUE(Holds(loaded, file));
  ORVOFileSystem::File_Unload(loaded);
  ORVOFileSystem::File_Unload(nullptr);

  // An empty file gives null and size 0 like a missing one, so this result alone does not tell
  // them apart.
  EXPECT_EQ(ORVOFileSystem::File_Load("empty.cfg", &size, 0), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(ORVOFileSystem::File_Load("missing.cfg", &size, 0), nullptr);
  EXPECT_EQ(size, 0);
  DVDFailNextReadsForTest(1);
  EXPECT_EQ(ORVOFileSystem::File_Load("config/game.cfg", &size, 0), nullptr);

  // 0xFF reaches the file system as 0x27: without 0x80 the archives are searched.
  HANDLE_def* archive = nullptr;
  ASSERT_TRUE(ORVOFileSystem::FILESYS_addbigsync("pack.big", 0, 10, &archive));
  HANDLE_def* member = ORVOFileSystem::File_Open("only_in_archive.txt", 0xFF, 10);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(ORVOFileSystem::File_Size(member, 10), 6);
  // The member is closed before the archive that holds its data is removed.
  EXPECT_TRUE(ORVOFileSystem::File_Close(member, 10));
  EXPECT_TRUE(ORVOFileSystem::FILESYS_delbigsync(archive, 10));
}

TEST_F(FileFunctionsTest, StreamDisplayKeepsTheLastFifteenLinesAndTracksReads) {
  disc_.Write("track.bin", Pattern(700));
  HANDLE_def* handle = ORVOFileSystem::File_Open("track.bin", 1, 10);
  ASSERT_NE(handle, nullptr);
  // The events are made by hand and passed straight to the handler; no data is read. The handle is
  // real, because the file's size of 700 is expected in the record.
  const FSEventRead first{"track.bin", handle, 0, 350};
  const FSEventRead second{"track.bin", handle, 350, 350};
  CDebugStreamDisplay::FS_eventhandler(FS_EVENT_READ, &first, 0);
  CDebugStreamDisplay::FS_eventhandler(FS_EVENT_READ, &second, 0);
  const CDebugStreamDisplay::ReadRecord* record = CDebugStreamDisplay::FindRead("track.bin");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->fileSize, 700);
  // Progress matches the offset of the latest read, 350 / 700 = 0.5, and not its end, which would
  // already give 1. The close below completes it.
  EXPECT_FLOAT_EQ(record->progress, 0.5f);
  const FSEventClose close{handle};
  CDebugStreamDisplay::FS_eventhandler(FS_EVENT_CLOSE, &close, 0);
  EXPECT_EQ(record->closed, 1);
  EXPECT_FLOAT_EQ(record->progress, 1.0f);
  EXPECT_STREQ(CDebugStreamDisplay::Line(CDebugStreamDisplay::LineCount() - 1), "> Closed track.bin...");
  EXPECT_TRUE(ORVOFileSystem::File_Close(handle, 10));

  std::vector<std::string> paths;
  // The strings are all built before the first event, because an open event carries just a pointer
  // to its path.
  for (int i = 0; i < 16; ++i) paths.push_back("file" + std::to_string(i));
  for (const std::string& path : paths) {
    const FSEventOpen open{path.c_str()};
    CDebugStreamDisplay::FS_eventhandler(FS_EVENT_OPEN, &open, 0);
  }
  ASSERT_EQ(CDebugStreamDisplay::LineCount(), 15);
  EXPECT_STREQ(CDebugStreamDisplay::Line(0), "> Open: \"file1\"...");
  EXPECT_STREQ(CDebugStreamDisplay::Line(14), "> Open: \"file15\"...");
}
