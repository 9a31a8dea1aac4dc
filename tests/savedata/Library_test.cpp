// The library as the game runs it: started by the memory-card object, its task
// thread carries out the plain operations one step at a time and answers each with
// its message, never running a step while a message waits; tasks started on top of
// others interrupt them and they resume where they were.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "savedata/InterfaceImp.h"
#include "tests/savedata/SaveDataTestSupport.h"

namespace {

using namespace savedatatest;
using Veskmc::Message;
using Veskmc::RVLInterface;

using Library = LibraryTest;

// Expects the next message to be of `type` with `result`; returns it.
Message Expect(Veskmc::MessageType type, int result, Message* message) {
  // These checks do not end the test, so a missing message is reported once and an empty one is
  // returned instead of following the null pointer. Returning a copy lets callers use the details
  // after further library calls.
  EXPECT_NE(message, nullptr);
  if (message == nullptr) return {};
  EXPECT_EQ(message->type, type);
  EXPECT_EQ(message->result, result);
  return *message;
}

TEST_F(Library, APlainSaveAndLoadAnswerEachRequestInOrder) {
  EXPECT_FALSE(library_->IsBusy());
  const Veskmc::FileInfo info = SaveDescription();
  const std::vector<uint8_t> image = Pattern(kImageBytes, 4);
  library_->OpenFile({}, info, Veskmc::FILE_OPEN_CREATE);
  // Busy from the request on, before its answer has been fetched.
  EXPECT_TRUE(library_->IsBusy());
  const Message opened = Expect(Veskmc::MSG_OPEN_FILE, 0, Next());
  // The rest of the test works on this descriptor, so going on without one would make no sense.
  ASSERT_NE(opened.detail.descriptor, nullptr);
  EXPECT_STREQ(opened.detail.fileName, kSlotName);
  library_->Write(opened.detail.descriptor, image.data(), static_cast<int>(image.size()));
  // The count is that of the bytes passed in, not of the 0x8000 bytes the finished file takes up
  // in the folder.
  EXPECT_EQ(Expect(Veskmc::MSG_WRITE, 0, Next()).detail.bytesWritten, static_cast<int>(kImageBytes));
  library_->Flush(opened.detail.descriptor);
  Expect(Veskmc::MSG_FLUSH, 0, Next());
  library_->CloseFile(opened.detail.descriptor);
  Expect(Veskmc::MSG_CLOSE_FILE, 0, Next());
  EXPECT_FALSE(library_->IsBusy());
  EXPECT_EQ(folder_.Read(kSlotName).size(), 0x8000u);

  std::vector<uint8_t> loaded(kImageBytes);
  library_->OpenFile({}, info, Veskmc::FILE_OPEN_EXISTING);
  const Message reopened = Expect(Veskmc::MSG_OPEN_FILE, 0, Next());
  library_->Seek(reopened.detail.descriptor, 100, Veskmc::SEEK_FROM_START);
  Expect(Veskmc::MSG_SEEK, 0, Next());  // the position does not change
  // Had the seek moved the position, this read would start 100 bytes in and the buffer could not
  // equal the whole image.
  library_->Read(reopened.detail.descriptor, loaded.data(), static_cast<int>(loaded.size()));
  EXPECT_EQ(Expect(Veskmc::MSG_READ, 0, Next()).detail.bytesRead, static_cast<int>(kImageBytes));
  EXPECT_EQ(loaded, image);
  library_->CloseFile(reopened.detail.descriptor);
  Expect(Veskmc::MSG_CLOSE_FILE, 0, Next());
  // Every request has had its one answer and nothing further is posted.
  EXPECT_EQ(library_->GetMessage(1), nullptr);
  EXPECT_FALSE(RVLInterface::mReadFailed);
  EXPECT_FALSE(RVLInterface::mWriteFailed);
}

TEST_F(Library, FailuresComeBackAsTheTasksResults) {
  folder_.Write(kSlotName, std::vector<uint8_t>(0x8000, 0x55));  // a damaged header
  const Veskmc::FileInfo info = SaveDescription();
  const Veskmc::FileInfo missing = SaveDescription("MISSING");
  const Veskmc::FileInfo escaping = SaveDescription("../x");
  struct Case {
    const Veskmc::FileInfo* file;
    int result;
  };
  // A damaged header gives 14, a file that is not there 11, and a name that would leave the save
  // folder 1.
  const Case opens[] = {{&info, 14}, {&missing, 11}, {&escaping, 1}};
  // Keeps whatever these failing opens print out of the test's output; the text itself is not
  // checked. The capture has to be ended by the matching call after the loop.
  testing::internal::CaptureStdout();
  for (const Case& c : opens) {
    library_->OpenFile({}, *c.file, Veskmc::FILE_OPEN_EXISTING);
    const Message answer = Expect(Veskmc::MSG_OPEN_FILE, c.result, Next());
    EXPECT_EQ(answer.detail.descriptor, nullptr) << c.file->name;
  }
  testing::internal::GetCapturedStdout();
  // A failed open changes nothing: the damaged file keeps its bytes.
  EXPECT_EQ(folder_.Read(kSlotName), std::vector<uint8_t>(0x8000, 0x55));

  // Reads and writes of no open file fail and leave the failure flags set.
  RVLInterface::mReadFailed = false;
  RVLInterface::mWriteFailed = false;
  uint8_t buffer[8] = {};
  library_->Read(nullptr, buffer, 8);
  // The null descriptor is answered like any other request, with a message of result 1 and a count
  // of zero, so the game gets its reply in the usual way.
  EXPECT_EQ(Expect(Veskmc::MSG_READ, 1, Next()).detail.bytesRead, 0);
  EXPECT_TRUE(RVLInterface::mReadFailed);
  library_->Write(nullptr, buffer, 8);
  Expect(Veskmc::MSG_WRITE, 1, Next());
  EXPECT_TRUE(RVLInterface::mWriteFailed);
  library_->CloseFile(nullptr);
  Expect(Veskmc::MSG_CLOSE_FILE, 1, Next());

  // Deleting a file that does not exist counts as success, while a name with a slash in it is
  // refused with 1.
  library_->DeleteFile({}, Veskmc::ROOT_DIRECTORY_NAME, "MISSING");
  Expect(Veskmc::MSG_DELETE_FILE, 0, Next());
  library_->DeleteFile({}, Veskmc::ROOT_DIRECTORY_NAME, "a/b");
  Expect(Veskmc::MSG_DELETE_FILE, 1, Next());
  library_->DeleteFile({}, Veskmc::ROOT_DIRECTORY_NAME, kSlotName);
  Expect(Veskmc::MSG_DELETE_FILE, 0, Next());
  EXPECT_FALSE(folder_.Has(kSlotName));
}

// Returns the error a host step should fail with, or 0 to let it run. Only writing fails, so the
// open in the test below still succeeds.
int DiskFull(kestrel::nand::HostStep step) { return step == kestrel::nand::HostStep::Write ? ENOSPC : 0; }

TEST_F(Library, AFullDiskAnswersTheWriteWithTheBlockLimitAndKeepsTheOldSave) {
  const std::vector<uint8_t> old(0x8000, 0x42);
  folder_.Write(kSlotName, old);
  // The hook applies to the whole process and is in place before the file is opened, so it covers
  // every step from the open to the close.
  kestrel::nand::SetFaultHook(DiskFull);
  const Veskmc::FileInfo info = SaveDescription();
  library_->OpenFile({}, info, Veskmc::FILE_OPEN_CREATE);
  const Message opened = Expect(Veskmc::MSG_OPEN_FILE, 0, Next());
  const std::vector<uint8_t> image = Pattern(kImageBytes, 8);
  // Cleared so that the flag seen below can only come from this write.
  RVLInterface::mWriteFailed = false;
  library_->Write(opened.detail.descriptor, image.data(), static_cast<int>(image.size()));
  // The full disk reaches the game as 9. The close that follows fails as well, with 1, and so
  // cannot pass the unfinished data off as a save.
  Expect(Veskmc::MSG_WRITE, 9, Next());
  EXPECT_TRUE(RVLInterface::mWriteFailed);
  library_->CloseFile(opened.detail.descriptor);
  Expect(Veskmc::MSG_CLOSE_FILE, 1, Next());
  // A hook left in place would make the writes of later tests fail. Expect does not leave the test
  // on a mismatch, so this line is reached; an ASSERT added above it could skip it.
  kestrel::nand::SetFaultHook(nullptr);
  EXPECT_EQ(folder_.Read(kSlotName), old);
  // The folder holds just the old save, so no partly written file is left either.
  EXPECT_EQ(folder_.HostNames(), std::vector<std::string>{kSlotName});  // not even a banner
}

TEST_F(Library, TheCardOperationsAnswerWithTheirCard) {
  // The extra value 7 is not the default, so its return in the answer shows the card was passed
  // along.
  const Veskmc::CardID card{0, 7};
  library_->CardExists(card);
  const Message exists = Expect(Veskmc::MSG_CARD_EXISTS, 0, Next());
  EXPECT_EQ(exists.detail.cardId.extra, 7);
  // Besides the message, this task keeps its result in mResult, as the mount task does below.
  EXPECT_EQ(RVLInterface::mTaskCardExists.mResult, 0);
  library_->GetCardInfo(card);
  const Message info = Expect(Veskmc::MSG_GET_CARD_INFO, 0, Next());
  EXPECT_EQ(info.detail.cardInfo[0], 0u);
  EXPECT_EQ(info.detail.cardInfo[1], 0u);
  EXPECT_EQ(RVLInterface::mTaskGetCardInfo.mResult, -1);  // it reports only in its message
  library_->Mount(card);
  Expect(Veskmc::MSG_MOUNT, 0, Next());
  EXPECT_EQ(RVLInterface::mTaskMount.mResult, 0);
  library_->Unmount(card);
  Expect(Veskmc::MSG_UNMOUNT, 0, Next());
  library_->SetFileAttribute(card, Veskmc::ROOT_DIRECTORY_NAME, kSlotName, 0);
  Expect(Veskmc::MSG_SET_FILE_ATTRIBUTE, 0, Next());
  // Answered directly by the return value, with no task and no message to fetch.
  EXPECT_EQ(library_->GetBlockSize(card), 0x4000u);
  EXPECT_EQ(library_->GetBlockCalculator(), &RVLInterface::mBlockCalculator);
}

TEST_F(Library, TheSearchAnswersOnceAnEntryAndStopsAtTheFirstThatDoesNotMatch) {
  // The sizes differ so that each answer can be matched to its own file.
  folder_.Write("SLOT1", std::vector<uint8_t>(10, 1));
  folder_.Write("SLOT2", std::vector<uint8_t>(20, 2));
  library_->FindFile({}, Veskmc::ROOT_DIRECTORY_NAME, Veskmc::FILENAME_ALL_FILES);
  const Message first = Expect(Veskmc::MSG_FILE_FOUND, 0, Next());
  EXPECT_STREQ(first.detail.fileInfo.name, "SLOT1");
  EXPECT_EQ(first.detail.fileInfo.size, 10u);
  EXPECT_TRUE(first.detail.fileInfo.isOurs);
  const Message second = Expect(Veskmc::MSG_FILE_FOUND, 0, Next());
  EXPECT_STREQ(second.detail.fileInfo.name, "SLOT2");
  EXPECT_EQ(second.detail.fileInfo.size, 20u);
  // The end of the search is a message of its own after the last file, so two files take three
  // fetches.
  Expect(Veskmc::MSG_FIND_FILE, 0, Next());
  EXPECT_EQ(RVLInterface::mTaskFind.mFoundCount, 2);
  EXPECT_FALSE(library_->IsBusy());

  // "SLOT2" is never reached: the search ends at "SLOT1", which does not match.
  library_->FindFile({}, Veskmc::ROOT_DIRECTORY_NAME, "SLOT2");
  Expect(Veskmc::MSG_FIND_FILE, 0, Next());
  // The count is 0 again and not still 2, so it belongs to the latest search alone.
  EXPECT_EQ(RVLInterface::mTaskFind.mFoundCount, 0);
}

TEST_F(Library, NoStepRunsWhileAMessageWaitsToBeFetched) {
  for (const char* name : {"A", "B", "C"}) folder_.Write(name, {1});
  // The loop after this call waits for the first message to be posted without fetching it, which
  // is the state the test is about. Next() would take the message away.
  library_->FindFile({}, Veskmc::ROOT_DIRECTORY_NAME, "*");
  while (RVLInterface::mpNewTaskMsg.load() == nullptr) Pass(1);
  Pass(50);  // ten passes of the worker
  // Three files match but only one has been counted: the worker stands still until the message is
  // fetched.
  EXPECT_EQ(RVLInterface::mTaskFind.mFoundCount, 1);
  // The message is known to be there, so a single fetch that adds no time is enough.
  const Message first = Expect(Veskmc::MSG_FILE_FOUND, 0, library_->GetMessage(0));
  EXPECT_STREQ(first.detail.fileInfo.name, "A");
  EXPECT_EQ(library_->GetMessage(0), nullptr);  // fetched once
  // Fetching "A" let the worker go on, and the search continues at "B" rather than from the start.
  const Message second = Expect(Veskmc::MSG_FILE_FOUND, 0, Next());
  EXPECT_STREQ(second.detail.fileInfo.name, "B");
  EXPECT_EQ(RVLInterface::mTaskFind.mFoundCount, 2);
  Expect(Veskmc::MSG_FILE_FOUND, 0, Next());
  Expect(Veskmc::MSG_FIND_FILE, 0, Next());
}

TEST_F(Library, AReadStartedDuringAFlowRunsFirstAndTheFlowResumesWhereItWaited) {
  library_->TrcLoadFile({}, SaveDescription());
  {
    // Holding the task mutex keeps the worker from taking a step between the two assignments. The
    // block must end before the read below, whose answer comes from that worker.
    Veskmc::TaskLock lock(RVLInterface::gInterfaceMutex);
    // Sets by hand the place in the flow at which it waits for the game, so the test need not walk
    // there first.
    RVLInterface::mTaskTrcLoadFile.mState = 27;
    RVLInterface::mTaskTrcLoadFile.mSubState = 28;
  }
  uint8_t buffer[4] = {};
  library_->Read(nullptr, buffer, 4);  // the game's read, asked for by the flow
  // There is no file, so the result is 1, but what counts is that the read is answered while the
  // flow is still unfinished.
  Expect(Veskmc::MSG_READ, 1, Next());
  // Once the read is over the flow is the current task again, with state and sub-state as they
  // were set.
  EXPECT_EQ(RVLInterface::mTaskManager.Current(), &RVLInterface::mTaskTrcLoadFile);
  EXPECT_EQ(RVLInterface::mTaskTrcLoadFile.mState, 27);
  EXPECT_EQ(RVLInterface::mTaskTrcLoadFile.mSubState, 28);
  EXPECT_TRUE(library_->IsBusy());
  // The flow would otherwise go on waiting for the game; clearing it leaves the library idle.
  library_->ClearTask();
  EXPECT_FALSE(library_->IsBusy());
}

TEST_F(Library, ClearTaskEndsEveryStackedTaskAndCountsTheFlowsDown) {
  // The worker runs no step while the test holds the task mutex (the flows would
  // start their mount sub-flows).
  Veskmc::TaskLock held(RVLInterface::gInterfaceMutex);
  // Each flow is started on top of the one before, without waiting for its end.
  library_->TrcLoadFile({}, SaveDescription());
  library_->TrcSaveFile({}, SaveDescription());
  library_->TrcCheckSpace({}, SaveDescription());
  EXPECT_EQ(RVLInterface::mTaskManager.mTrcTaskCount, 2);  // the check-space flow is not counted
  // The load flow and the save flow have each been interrupted by a later one, which gives the
  // depth of 2.
  EXPECT_EQ(RVLInterface::mTaskManager.mStackDepth, 2);
  EXPECT_EQ(RVLInterface::mTaskTrcSaveFile.mpRequestedName, kSlotName);
  // A space check the game starts itself names its own task as parent, as there is no save flow
  // behind it.
  EXPECT_EQ(RVLInterface::mTaskTrcCheckSpace.mParentTaskID, Veskmc::TASK_TRC_CHECK_SPACE);
  library_->ClearTask();
  EXPECT_EQ(RVLInterface::mTaskManager.mTrcTaskCount, 0);
  EXPECT_EQ(RVLInterface::mTaskManager.mStackDepth, 0);
  EXPECT_FALSE(library_->IsBusy());
  // The cleared flows post no end messages, so a caller must not wait for them.
  EXPECT_EQ(library_->GetMessage(0), nullptr);
}

TEST_F(Library, ASecondInstanceIsTheSameInterfaceWithOneMoreReference) {
  static MCAllocator allocator;  // the library's allocator from now on: it must outlive the test
  Veskmc::ConfigSettings config;
  config.allocator = &allocator;
  Veskmc::Interface* again = Veskmc::Interface::CreateInstance(config);
  EXPECT_EQ(again, library_);
  // Release returns the references that remain. The 1 is the fixture's own, and this is why the
  // interface and its thread outlive the call.
  EXPECT_EQ(again->Release(), 1);
  EXPECT_EQ(Veskmc::InterfaceImp::gInterface.load(), library_);
  EXPECT_NE(RVLInterface::gInterfaceThread, nullptr);  // still running
}

TEST_F(Library, AnswersReachTheLibraryAndStopTheTimer) {
  RVLInterface::mMsgTimer.Start();
  EXPECT_EQ(library_->GetMessage(1000), nullptr);  // nothing posted; the timer still moves
  // The argument of GetMessage is the time passed in milliseconds, and it moves the timer even
  // when there is no message to return.
  EXPECT_EQ(RVLInterface::mMsgTimer.mElapsedMs.load(), 1000u);
  library_->SendMessage(Veskmc::UMSG_OPTION_2, 0);
  EXPECT_EQ(RVLInterface::mUserMsg, Veskmc::UMSG_OPTION_2);
  // An ordinary answer is stored but leaves the timer running; stopping it takes UMSG_STOP_TIMER.
  EXPECT_TRUE(RVLInterface::mMsgTimer.mActive.load());
  library_->SendMessage(Veskmc::UMSG_STOP_TIMER, 0);
  EXPECT_FALSE(RVLInterface::mMsgTimer.mActive.load());
  EXPECT_EQ(library_->GetMessage(1000), nullptr);
  EXPECT_EQ(RVLInterface::mMsgTimer.mElapsedMs.load(), 1000u);  // a stopped timer does not move
}

TEST_F(Library, AFetchedQuestionKeepsCopiesOfItsTexts) {
  // The texts are static arrays with known addresses, so the pointer in the fetched message can be
  // compared with the original.
  static const uint16_t kText[] = {'O', 'k', '?', 0};
  static const uint16_t kYes[] = {'Y', 0};
  Veskmc::RVLMessage question;
  question.type = Veskmc::MSG_TRC_USER_MESSAGE;
  question.detail.trc.textId = 44;
  question.detail.trc.text = kText;
  question.detail.trc.optionCount = 1;
  question.detail.trc.optionIds[0] = 49;
  question.detail.trc.optionTexts[0] = kYes;
  // Posted directly, without a flow, so the question's content is exactly what is set above.
  Post(question);
  const Message* fetched = library_->GetMessage(0);
  ASSERT_NE(fetched, nullptr);
  EXPECT_NE(fetched->detail.trc.text, kText);  // a copy of the game's own
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(fetched->detail.trc.text)), u"Ok?");
  // The option labels are copied too, not just the question's text.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(fetched->detail.trc.optionTexts[0])), u"Y");
  EXPECT_EQ(fetched->detail.trc.optionIds[0], 49u);
}

}  // namespace
