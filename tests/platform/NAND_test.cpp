// The save memory over a host folder: names that would leave it are refused, a
// written file takes its new content whole at its close and never before, a failed
// step keeps the old file, the listing shows only save files, and a folder that is
// missing or cannot be written is said once while the game goes on.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/nand/NAND.h"
#include "tests/support/SaveFolder.h"

namespace {

using kestrel::nand::HostStep;
using kestrel::test::SaveFolder;

// Carries no terminating zero, so it compares equal to a file's content byte for byte.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Writes `text` as the whole new content of `name` and closes it.
int32_t Replace(const char* name, const std::string& text) {
  NANDFileInfo file{};
  int32_t result = NANDOpenReplacement(name, &file);
  if (result != NAND_RESULT_OK) return result;
  // The result is held back rather than returned at once, because the file has to be closed after
  // a failed write too or it would stay open.
  result = NANDWrite(&file, text.data(), static_cast<uint32_t>(text.size()));
  const int32_t closed = NANDClose(&file);
  // A failed write is the first cause, so it goes before the close's result. Otherwise the close
  // decides: a write of 3 bytes gives 3, which is not an error, but the rename that puts the file
  // in place can still fail.
  return result < 0 ? result : closed;
}

// Reads through the NAND calls, as the game would, up to 256 bytes. Failures come back as marker
// texts, so a comparison with the expected content fails and shows which step went wrong.
std::string ReadAll(const char* name) {
  NANDFileInfo file{};
  if (NANDOpen(name, &file, NAND_ACCESS_READ) != NAND_RESULT_OK) return "<not opened>";
  char buffer[256] = {};
  const int32_t got = NANDRead(&file, buffer, sizeof buffer);
  NANDClose(&file);
  return got < 0 ? "<failed>" : std::string(buffer, static_cast<size_t>(got));
}

TEST(NAND, NamesThatWouldLeaveTheFolderAreRefused) {
  SaveFolder folder;
  struct Case {
    const char* path;
    int32_t result;
  };
  // Malformed names are INVALID: a step upwards, a separator inside, a control byte, or 13 letters
  // where 12 is the most. Well-formed paths that are not a file in the home directory are
  // ACCESS_DENIED. "/kestrel/saveX/a" begins with the same characters as the home directory, so
  // comparing only the beginning of the path would let it in.
  const Case refused[] = {
      {"/etc/passwd", NAND_RESULT_ACCESS_DENIED},   {"../escape", NAND_RESULT_INVALID},
      {"a\\b", NAND_RESULT_INVALID},                {".", NAND_RESULT_ACCESS_DENIED},
      {"..", NAND_RESULT_INVALID},                  {"", NAND_RESULT_INVALID},
      {"abcdefghijklm", NAND_RESULT_INVALID},       {"tab\there", NAND_RESULT_INVALID},
      {"del\x7f", NAND_RESULT_INVALID},             {"/kestrel/save/../x", NAND_RESULT_INVALID},
      {"/kestrel/saveX/a", NAND_RESULT_ACCESS_DENIED}, {"sub/name", NAND_RESULT_INVALID},
  };
  for (const Case& c : refused) {
    NANDFileInfo file{};
    NANDStatus status{};
    EXPECT_EQ(NANDOpenReplacement(c.path, &file), c.result) << c.path;
    EXPECT_EQ(NANDOpen(c.path, &file, NAND_ACCESS_READ), c.result) << c.path;
    EXPECT_EQ(NANDDelete(c.path), c.result) << c.path;
    // A refused open leaves the slot at the 0 it was set to above.
    EXPECT_EQ(file.slot, 0) << c.path;
    // The status call is held to the same answer for malformed names only; a directory may be
    // asked for its status, as the listing test does with the home directory.
    if (c.result == NAND_RESULT_INVALID) {
      EXPECT_EQ(NANDGetStatus(c.path, &status), c.result) << c.path;
    }
  }
  // The refused replacements must not leave a work file either.
  EXPECT_TRUE(folder.HostNames().empty());
  EXPECT_EQ(NANDOpen(nullptr, nullptr, NAND_ACCESS_READ), NAND_RESULT_INVALID);

  // Blanks, a 12-byte name and the home directory's full path are fine.
  for (const char* name : {"SAVE 1", "abcdefghijkl", "/kestrel/save/SLOT1"}) {
    EXPECT_EQ(Replace(name, "x"), NAND_RESULT_OK) << name;
  }
  // The full path was cut down to its last name, SLOT1. Capitals sort before small letters in byte
  // order.
  EXPECT_EQ(folder.HostNames(), (std::vector<std::string>{"SAVE 1", "SLOT1", "abcdefghijkl"}));
}

TEST(NAND, AReplacementTakesTheFilesPlaceOnlyAtItsClose) {
  SaveFolder folder;
  folder.Write("SLOT1", Bytes("OLD"));
  NANDFileInfo file{};
  ASSERT_EQ(NANDOpenReplacement("SLOT1", &file), NAND_RESULT_OK);
  ASSERT_EQ(NANDWrite(&file, "NEW CONTENT", 11), 11);
  // Until the close the old content is what both the host folder and a second open of the same
  // name see.
  EXPECT_EQ(folder.Read("SLOT1"), Bytes("OLD"));
  EXPECT_EQ(ReadAll("SLOT1"), "OLD");
  uint32_t length = 0;
  // The length is that of the pending content, 11 bytes, not the 3 of the file still in place.
  EXPECT_EQ(NANDGetLength(&file, &length), NAND_RESULT_OK);
  EXPECT_EQ(length, 11u);
  ASSERT_EQ(NANDClose(&file), NAND_RESULT_OK);
  EXPECT_EQ(folder.Read("SLOT1"), Bytes("NEW CONTENT"));
  EXPECT_EQ(folder.HostNames(), std::vector<std::string>{"SLOT1"});  // no work file left

  // Dropped instead: the old file stays.
  ASSERT_EQ(NANDOpenReplacement("SLOT1", &file), NAND_RESULT_OK);
  ASSERT_EQ(NANDWrite(&file, "X", 1), 1);
  // Abandoning also ends the open file, which is why the close further down is refused.
  EXPECT_EQ(NANDAbandon(&file), NAND_RESULT_OK);
  EXPECT_EQ(folder.Read("SLOT1"), Bytes("NEW CONTENT"));
  EXPECT_EQ(folder.HostNames(), std::vector<std::string>{"SLOT1"});
  EXPECT_EQ(NANDClose(&file), NAND_RESULT_INVALID);  // closed already
}

TEST(NAND, WritingAnOpenFileChangesItOnlyAtItsClose) {
  SaveFolder folder;
  folder.Write("SLOT1", Bytes("ABCDEFGH"));
  NANDFileInfo file{};
  ASSERT_EQ(NANDOpen("SLOT1", &file, NAND_ACCESS_READ_WRITE), NAND_RESULT_OK);
  // A seek returns the new position. From 2 the write of two bytes moves it to 4, and 4 back from
  // there is 0, so the read that follows covers the whole file.
  EXPECT_EQ(NANDSeek(&file, 2, NAND_SEEK_START), 2);
  EXPECT_EQ(NANDWrite(&file, "xy", 2), 2);
  EXPECT_EQ(NANDSeek(&file, -4, NAND_SEEK_CURRENT), 0);
  char back[8] = {};
  EXPECT_EQ(NANDRead(&file, back, sizeof back), 8);
  // The open file sees its own write at once, while the next check shows that another open of the
  // name does not.
  EXPECT_EQ(std::string(back, 8), "ABxyEFGH");
  EXPECT_EQ(ReadAll("SLOT1"), "ABCDEFGH");
  EXPECT_EQ(NANDSeek(&file, -1, NAND_SEEK_START), NAND_RESULT_INVALID);
  ASSERT_EQ(NANDClose(&file), NAND_RESULT_OK);
  EXPECT_EQ(folder.Read("SLOT1"), Bytes("ABxyEFGH"));

  // Read access writes nothing.
  ASSERT_EQ(NANDOpen("SLOT1", &file, NAND_ACCESS_READ), NAND_RESULT_OK);
  // A write refused for lack of access does not mark the file as failed, so its close still
  // succeeds.
  EXPECT_EQ(NANDWrite(&file, "z", 1), NAND_RESULT_INVALID);
  EXPECT_EQ(NANDClose(&file), NAND_RESULT_OK);
  EXPECT_EQ(NANDOpen("NOFILE", &file, NAND_ACCESS_READ), NAND_RESULT_NO_SUCH_ENTRY);
}

// The step that fails, once, and how.
HostStep g_failing = HostStep::Write;
// At 0 the hook lets each step through, so a test arms it by setting 1.
int g_failuresLeft = 0;
// An errno value, which decides the NAND result the caller sees: ENOSPC, for one, becomes
// TOO_MANY_BLOCKS.
int g_error = EIO;
// Returning 0 lets the step go on and anything else fails it with that error. Armed with Write and
// 1, the first write fails with EIO and the second goes through.
int FailOnce(HostStep step) {
  if (step != g_failing || g_failuresLeft == 0) return 0;
  --g_failuresLeft;
  return g_error;
}

// Looks at the folder, so that a fault hook installed next meets only the file's steps.
void ResolveFolder() {
  // With no buffer for names the call only counts, which is enough to make it look at the folder.
  uint32_t count = 0;
  ASSERT_EQ(NANDReadDir(".", nullptr, &count), NAND_RESULT_OK);
}

TEST(NAND, AFailedStepKeepsTheOldFile) {
  // These are the steps up to and including the rename, so a failure in one of them must leave the
  // old file in place. FlushFolder comes later and is checked on its own below.
  for (const HostStep step : {HostStep::MakeWorkFile, HostStep::Write, HostStep::Flush, HostStep::Rename}) {
    SaveFolder folder;
    folder.Write("SLOT1", Bytes("OLD"));
    // Has to come before the hook is installed, or the one failure could be spent on the first
    // look at the folder instead of on the file.
    ResolveFolder();
    g_failing = step;
    g_failuresLeft = 1;
    g_error = EIO;
    kestrel::nand::SetFaultHook(FailOnce);
    EXPECT_NE(Replace("SLOT1", "NEW"), NAND_RESULT_OK) << static_cast<int>(step);
    kestrel::nand::SetFaultHook(nullptr);
    EXPECT_EQ(folder.Read("SLOT1"), Bytes("OLD")) << static_cast<int>(step);
    // The work file is cleared away after a failure as well.
    EXPECT_EQ(folder.HostNames(), std::vector<std::string>{"SLOT1"}) << static_cast<int>(step);
    EXPECT_EQ(Replace("SLOT1", "NEW"), NAND_RESULT_OK);  // the next try goes through
    EXPECT_EQ(folder.Read("SLOT1"), Bytes("NEW"));
  }
  // A failed flush of the folder comes after the rename: the new file is in place,
  // and the close says the step failed.
  SaveFolder folder;
  ResolveFolder();
  g_failing = HostStep::FlushFolder;
  g_failuresLeft = 1;
  g_error = EIO;
  kestrel::nand::SetFaultHook(FailOnce);
  // An error from the close therefore does not prove that the old content is still there.
  EXPECT_EQ(Replace("SLOT1", "NEW"), NAND_RESULT_FATAL);
  EXPECT_EQ(folder.Read("SLOT1"), Bytes("NEW"));
}

TEST(NAND, AFullDiskIsAFailureOfTooManyBlocksAndKeepsTheOldFile) {
  SaveFolder folder;
  folder.Write("SLOT1", Bytes("OLD"));
  ResolveFolder();
  g_failing = HostStep::Write;
  g_failuresLeft = 1;
  // The same step as in the test above, but a full disk gets a result of its own so the game can
  // tell it from other faults.
  g_error = ENOSPC;
  kestrel::nand::SetFaultHook(FailOnce);
  NANDFileInfo file{};
  ASSERT_EQ(NANDOpenReplacement("SLOT1", &file), NAND_RESULT_OK);
  EXPECT_EQ(NANDWrite(&file, "NEW", 3), NAND_RESULT_TOO_MANY_BLOCKS);
  // The hook's single failure is spent by now, so this refusal comes from the state kept with the
  // open file. Writing on after a gap would put a damaged file in place.
  EXPECT_EQ(NANDWrite(&file, "NEW", 3), NAND_RESULT_TOO_MANY_BLOCKS);  // the file stays failed
  // The close repeats the first failure and does not rename.
  EXPECT_EQ(NANDClose(&file), NAND_RESULT_TOO_MANY_BLOCKS);
  EXPECT_EQ(folder.Read("SLOT1"), Bytes("OLD"));
  EXPECT_EQ(folder.HostNames(), std::vector<std::string>{"SLOT1"});
}

TEST(NAND, TheListingShowsOnlySaveFilesInByteOrder) {
  SaveFolder folder;
  folder.Write("b", Bytes("1"));
  folder.Write("a", Bytes("22"));
  // A leading dot alone does not hide a file: this name is listed, while the work file's name
  // below is not.
  folder.Write(".x", Bytes("3"));
  folder.Write("name13bytes!!", Bytes("4"));
  // Named for process 1, which is running, so the clearing of old work files leaves it and the
  // listing has to skip it.
  folder.Write(".kestrel-nand-1-0", Bytes("5"));
  std::filesystem::create_directory(folder.PathOf("dir"));
  // The link points at a proper save file, so only its being a link can be the reason to refuse
  // it.
  std::filesystem::create_symlink(folder.PathOf("a"), folder.PathOf("link"));

  uint32_t count = 0;
  ASSERT_EQ(NANDReadDir(kNANDHomeDirectory, nullptr, &count), NAND_RESULT_OK);
  // These are .x, a and b; the 13-byte name, the work file, the directory and the link are left
  // out.
  EXPECT_EQ(count, 3u);
  char names[3 * kNANDNameListEntryBytes] = {};
  ASSERT_EQ(NANDReadDir(".", names, &count), NAND_RESULT_OK);
  // Names are packed one after another, each with its zero, not spaced by the entry size: 3 + 2 +
  // 2 = 7 bytes. The length is given because the text holds zeros.
  EXPECT_EQ(std::string(names, 7), std::string(".x\0a\0b\0", 7));
  count = 2;  // room for two
  // The count is the room on the way in and the names written on the way out. Without the
  // clearing, the b from the listing before would still be at byte 5 and look like a third name.
  std::memset(names, 0, sizeof names);
  ASSERT_EQ(NANDReadDir(".", names, &count), NAND_RESULT_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::string(names, 6), std::string(".x\0a\0\0", 6));
  EXPECT_EQ(NANDReadDir("a", names, &count), NAND_RESULT_INVALID);

  NANDStatus status{};
  EXPECT_EQ(NANDGetStatus("dir", &status), NAND_RESULT_NO_SUCH_ENTRY);
  EXPECT_EQ(NANDGetStatus("link", &status), NAND_RESULT_NO_SUCH_ENTRY);
  NANDFileInfo file{};
  // Status treats links and directories as absent, but opening, replacing or deleting one is
  // denied.
  EXPECT_EQ(NANDOpen("link", &file, NAND_ACCESS_READ), NAND_RESULT_ACCESS_DENIED);
  EXPECT_EQ(NANDOpenReplacement("dir", &file), NAND_RESULT_ACCESS_DENIED);
  EXPECT_EQ(NANDDelete("dir"), NAND_RESULT_ACCESS_DENIED);
  EXPECT_EQ(NANDDelete("missing"), NAND_RESULT_NO_SUCH_ENTRY);
  NANDStatus home{};
  ASSERT_EQ(NANDGetStatus("a", &status), NAND_RESULT_OK);
  ASSERT_EQ(NANDGetStatus(kNANDHomeDirectory, &home), NAND_RESULT_OK);
  EXPECT_EQ(status.ownerId, home.ownerId);
  EXPECT_EQ(NANDDelete("a"), NAND_RESULT_OK);
  EXPECT_FALSE(folder.Has("a"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.PathOf("link")));  // its target went, not the link
}

TEST(NAND, AMissingFolderIsSaidOnceAndNothingIsMade) {
  SaveFolder folder;
  const std::string missing = folder.PathOf("missing");
  folder.UseFolder(missing);
  // Starts before the first NAND call, since the message comes with the first look at the folder.
  testing::internal::CaptureStdout();
  NANDFileInfo file{};
  EXPECT_EQ(NANDOpenReplacement("SLOT1", &file), NAND_RESULT_ACCESS_DENIED);
  EXPECT_EQ(NANDOpen("SLOT1", &file, NAND_ACCESS_READ), NAND_RESULT_ACCESS_DENIED);
  uint32_t answer = 0;
  // The check itself succeeds; that nothing can be saved is told through the answer bits.
  EXPECT_EQ(NANDCheck(2, 1, &answer), NAND_RESULT_OK);
  EXPECT_EQ(answer, NAND_CHECK_USER_BLOCKS);
  const std::string said = testing::internal::GetCapturedStdout();
  // Equality, not a search, so a second message from the later calls would fail the test.
  EXPECT_EQ(said, "save folder " + missing + ": does not exist; the game goes on without saving\n");
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// Unlike FailOnce this fails each time, as a folder without write permission does.
int FailMakingFiles(HostStep step) { return step == HostStep::MakeWorkFile ? EACCES : 0; }

TEST(NAND, AFolderThatCannotBeWrittenStillReadsAndIsSaidOnce) {
  SaveFolder folder;
  folder.Write("SLOT1", Bytes("KEPT"));
  // The owner may list and enter the folder but not make files in it.
  chmod(folder.Path().c_str(), 0500);
  kestrel::nand::SetFaultHook(FailMakingFiles);  // as the mode would for anyone but root
  testing::internal::CaptureStdout();
  EXPECT_EQ(ReadAll("SLOT1"), "KEPT");
  NANDFileInfo file{};
  EXPECT_EQ(NANDOpenReplacement("SLOT1", &file), NAND_RESULT_ACCESS_DENIED);
  ASSERT_EQ(NANDOpen("SLOT1", &file, NAND_ACCESS_READ_WRITE), NAND_RESULT_OK);  // a load opens so
  char kept[4] = {};
  EXPECT_EQ(NANDRead(&file, kept, 4), 4);
  // Opening for reading and writing makes no work file, so a load works here. The first write
  // needs one and meets the refusal, and the close then reports it again.
  EXPECT_EQ(NANDWrite(&file, "NEW", 3), NAND_RESULT_ACCESS_DENIED);
  EXPECT_EQ(NANDClose(&file), NAND_RESULT_ACCESS_DENIED);
  EXPECT_EQ(NANDDelete("SLOT1"), NAND_RESULT_ACCESS_DENIED);
  uint32_t answer = 0;
  EXPECT_EQ(NANDCheck(2, 1, &answer), NAND_RESULT_OK);
  EXPECT_EQ(answer, NAND_CHECK_USER_BLOCKS);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "save folder " + folder.Path() + ": cannot be written; the game goes on without saving\n");
  EXPECT_EQ(folder.Read("SLOT1"), Bytes("KEPT"));
}

TEST(NAND, TheDefaultFolderIsMadePrivate) {
  SaveFolder folder;
  const char* before = std::getenv("XDG_DATA_HOME");
  // Copied, because setenv may make the pointer from getenv invalid. The pointer is later compared
  // with null only, to tell a variable that was unset from one that was empty.
  const std::string kept = before != nullptr ? before : "";
  setenv("XDG_DATA_HOME", (folder.Path() + "/data").c_str(), 1);
  folder.UseFolder("");
  EXPECT_EQ(kestrel::nand::NANDFolder(), folder.Path() + "/data/kestrel/save");
  EXPECT_EQ(Replace("SLOT1", "x"), NAND_RESULT_OK);
  struct stat info {};
  ASSERT_EQ(stat((folder.Path() + "/data/kestrel/save").c_str(), &info), 0);
  // The mask drops the file type bits; what is left must allow the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/data/kestrel/save/SLOT1"));
  if (before != nullptr) setenv("XDG_DATA_HOME", kept.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
}

TEST(NAND, WorkFilesOfEndedRunsAreDeletedAtTheFirstCall) {
  SaveFolder folder;
  // Gives a process number that belonged to a real process and is no longer in use. The waitpid
  // matters, as an ended child keeps its number until it is waited for.
  const pid_t ended = fork();
  // _exit skips the exit handlers and buffered output copied from the parent.
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const std::string left = ".kestrel-nand-" + std::to_string(ended) + "-3";
  const std::string running = ".kestrel-nand-1-3";  // the init process runs as long as we do
  // Both files must exist before the listing below, which is the first NAND call on this folder
  // and does the clearing.
  folder.Write(left, Bytes("half"));
  folder.Write(running, Bytes("busy"));
  uint32_t count = 0;
  ASSERT_EQ(NANDReadDir(".", nullptr, &count), NAND_RESULT_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_FALSE(folder.Has(left));
  EXPECT_TRUE(folder.Has(running));
}

TEST(NAND, CheckCountsTheTitlesFilesAndBlocks) {
  SaveFolder folder;
  // A file of one byte takes up a whole block.
  for (int i = 0; i < 31; ++i) folder.Write("f" + std::to_string(i), Bytes("1"));  // 31 blocks, 31 files
  // A sparse file of 992 blocks: 1023 blocks in all.
  folder.Write("big", {});
  // Blocks are counted from the file's length, so the sparse file counts in full without filling
  // the disk.
  std::filesystem::resize_file(folder.PathOf("big"), uint64_t{992} * kNANDBlockBytes);
  struct Case {
    uint32_t blocks, files, answer;
  };
  // The folder holds 1023 blocks and 32 files. One more of each gives 1024 and 33, which still
  // fit; 1025 blocks or 34 files do not. The user limits are far enough up to break the title
  // limit too, so both bits are set.
  const Case cases[] = {
      {1, 1, 0},
      {2, 1, NAND_CHECK_TITLE_BLOCKS},
      {0, 2, NAND_CHECK_TITLE_FILES},
      {kNANDUserBlockLimit, 0, NAND_CHECK_TITLE_BLOCKS | NAND_CHECK_USER_BLOCKS},
      {0, kNANDUserFileLimit, NAND_CHECK_TITLE_FILES | NAND_CHECK_USER_FILES},
  };
  for (const Case& c : cases) {
    // Starts with bits set, so the call must write the answer even when it is 0.
    uint32_t answer = 0xFFFF;
    EXPECT_EQ(NANDCheck(c.blocks, c.files, &answer), NAND_RESULT_OK);
    EXPECT_EQ(answer, c.answer) << c.blocks << " blocks, " << c.files << " files";
  }
}

TEST(NAND, TheSixteenthOpenFileIsRefused) {
  SaveFolder folder;
  folder.Write("SLOT1", Bytes("x"));
  std::vector<NANDFileInfo> files(kNANDMaxOpenFiles);
  // One name opened again and again: the limit counts open files, not different names.
  for (NANDFileInfo& file : files) ASSERT_EQ(NANDOpen("SLOT1", &file, NAND_ACCESS_READ), NAND_RESULT_OK);
  NANDFileInfo more{};
  EXPECT_EQ(NANDOpen("SLOT1", &more, NAND_ACCESS_READ), NAND_RESULT_TOO_MANY_OPEN);
  // A replacement draws on the same limit and, when refused, makes no file.
  EXPECT_EQ(NANDOpenReplacement("SLOT2", &more), NAND_RESULT_TOO_MANY_OPEN);
  for (NANDFileInfo& file : files) EXPECT_EQ(NANDClose(&file), NAND_RESULT_OK);
  EXPECT_FALSE(folder.Has("SLOT2"));
}

}  // namespace
