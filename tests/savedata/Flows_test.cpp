// The user-message flows walked through the running library: the order of their
// messages, where each answer leads, and what is left in the save folder.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/savedata/SaveDataTestSupport.h"

namespace {

using savedatatest::kImageBytes;
using savedatatest::kSlotName;
using Veskmc::Message;
using Veskmc::MessageType;
using Veskmc::UserMessage;

// A flow walked as the game would: every message written down in a short form, the
// hand-shake requests carried out (a save image written or read), and the questions
// answered in turn from a list.
class Flows : public savedatatest::LibraryTest {
 protected:
  // The flow's messages up to and including its end message `end`. Each poll tells
  // the library a second has passed, so notices release after a few polls.
  std::vector<std::string> Walk(MessageType end, std::deque<UserMessage> answers,
                                UserMessage verdict = Veskmc::UMSG_DATA_VALID) {
    std::vector<std::string> seen;
    // The descriptor arrives once, with MSG_OPEN_FILE, and must outlive that poll because the
    // later write and read requests are carried out on it.
    Veskmc::OpenFileDescriptor* file = nullptr;
    // The bound turns a flow that stalls before its end message into a "timed out" line, so the
    // comparison fails instead of the test hanging.
    for (int poll = 0; poll < 20000; ++poll) {
      const Message* message = library_->GetMessage(1000);
      // No message yet means the task thread is still working; yielding gives it time to post one.
      if (message == nullptr) {
        THREAD_yield(1);
        continue;
      }
      // The copy is taken before the reactions below, which let the library go on while this loop
      // still reads the type, result and details.
      const Message copy = *message;
      switch (copy.type) {
        case Veskmc::MSG_TRC_USER_MESSAGE: {
          // The option count tells the two kinds apart: text 46 without options becomes "note 46",
          // text 44 with options 35 and 49 becomes "ask 44 [35,49]".
          std::string line = (copy.detail.trc.optionCount == 0 ? "note " : "ask ") + std::to_string(copy.detail.trc.textId);
          for (int i = 0; i < copy.detail.trc.optionCount; ++i)
            line += (i == 0 ? " [" : ",") + std::to_string(copy.detail.trc.optionIds[i]);
          if (copy.detail.trc.optionCount > 0) line += "]";
          seen.push_back(line);
          if (copy.detail.trc.optionCount > 0) {
            // The question stays open and the library busy, so a test can go on from here with an
            // answer of its own.
            if (answers.empty()) return seen;  // nobody left to answer
            library_->SendMessage(answers.front(), 0);
            answers.pop_front();
          }
          break;
        }
        case Veskmc::MSG_OPEN_FILE:
          // A null descriptor gets its own wording, so an open that failed shows up as a differing
          // line.
          file = copy.detail.descriptor;
          seen.push_back(file != nullptr ? "open" : "open without file");
          break;
        case Veskmc::MSG_WRITE_REQUEST:
          seen.push_back("write?");
          // Write only starts the operation; its outcome comes later as MSG_WRITE. The bytes
          // therefore come from a member, which stays in place until then.
          library_->Write(file, image_.data(), static_cast<int>(image_.size()));
          break;
        case Veskmc::MSG_WRITE:
          seen.push_back("written " + std::to_string(copy.result));
          // The flow waits for this acknowledgement whatever the result was; the result is judged
          // by the test through the recorded line.
          library_->SendMessage(Veskmc::UMSG_WRITE_DONE, 0);
          break;
        case Veskmc::MSG_READ_REQUEST:
          seen.push_back("read?");
          // Clearing first keeps bytes of an earlier read from passing for the result of this one.
          loaded_.assign(kImageBytes, 0);
          library_->Read(file, loaded_.data(), static_cast<int>(loaded_.size()));
          break;
        case Veskmc::MSG_READ:
          seen.push_back("read " + std::to_string(copy.result));
          library_->SendMessage(Veskmc::UMSG_READ_DONE, 0);
          break;
        case Veskmc::MSG_VERIFY_REQUEST:
          seen.push_back("verify?");
          // The library has handed over the bytes and the game decides whether they are good.
          // UMSG_DATA_CORRUPT here sends the load flow to its question about damaged data.
          library_->SendMessage(verdict, 0);
          break;
        case Veskmc::MSG_TRC_FILE_EXISTS:
          seen.push_back(std::string("exists ") + (copy.detail.fileInfo.name != nullptr ? copy.detail.fileInfo.name : ""));
          // Unlike a question, this message never ends the walk when the list is empty: option 1
          // is sent instead. Otherwise it uses up an answer just as a question does.
          library_->SendMessage(answers.empty() ? Veskmc::UMSG_OPTION_1 : answers.front(), 0);
          if (!answers.empty()) answers.pop_front();
          break;
        case Veskmc::MSG_FILE_FOUND:
          seen.push_back(std::string("found ") + (copy.detail.fileInfo.name != nullptr ? copy.detail.fileInfo.name : ""));
          break;
        // End messages of inner flows land here too. "end 6 0" in a save walk is the space check
        // finishing inside it, and the walk goes on because 6 is not the awaited type.
        default: seen.push_back("end " + std::to_string(copy.type) + " " + std::to_string(copy.result)); break;
      }
      // Tested after the switch so that the end message's own line is part of the result.
      if (copy.type == end) return seen;
    }
    seen.push_back("timed out");
    return seen;
  }

  // Puts a valid save in the folder through the plain operations, fetching each answer before the
  // next request. The file written is the one description_ names; `name` is only what is looked
  // for afterwards. A failed ASSERT leaves this helper but not the test that called it.
  void WriteGoodSave(const char* name = kSlotName) {
    library_->OpenFile({}, description_, Veskmc::FILE_OPEN_CREATE);
    Message* opened = Next();
    ASSERT_NE(opened, nullptr);
    Veskmc::OpenFileDescriptor* file = opened->detail.descriptor;
    library_->Write(file, image_.data(), static_cast<int>(image_.size()));
    ASSERT_NE(Next(), nullptr);
    library_->CloseFile(file);
    ASSERT_NE(Next(), nullptr);
    ASSERT_TRUE(folder_.Has(name));
  }

  // Files of the title's own that fill its area to its 33-file limit.
  void FillTheTitlesFiles() {
    // Creates f0 to f32, three bytes each, so it is the number of files and not their size that
    // uses up the area.
    for (int i = 0; i < 33; ++i) folder_.Write("f" + std::to_string(i), {1, 2, 3});
  }

  Veskmc::FileInfo description_ = savedatatest::SaveDescription();
  // Tests may replace this pattern between walks to tell a new save from an old one.
  std::vector<uint8_t> image_ = savedatatest::Pattern(kImageBytes, 9);
  std::vector<uint8_t> loaded_;
};

using Lines = std::vector<std::string>;

TEST_F(Flows, TheCardFlowsReportTheCardAndResultZero) {
  Veskmc::StartGameInfo start;
  library_->TrcStartGame(start);
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_START_GAME, {}), (Lines{"end 1 0"}));
  // Slot 1 and extra 7 both differ from the zeros of a default card, so finding them in the answer
  // proves they were carried through.
  library_->TrcCardExists({1, 7});
  const Message* exists = Next();
  ASSERT_NE(exists, nullptr);
  EXPECT_EQ(exists->type, Veskmc::MSG_TRC_CARD_EXISTS);
  EXPECT_EQ(exists->result, 0);
  EXPECT_EQ(exists->detail.cardId.slot, 1);
  EXPECT_EQ(exists->detail.cardId.extra, 7);
  EXPECT_TRUE(Veskmc::RVLInterface::mTaskTrcCardExists.mMounted);  // it ends with the card mounted
  library_->TrcGetCardInfo({});
  const Message* info = Next();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->type, Veskmc::MSG_TRC_GET_CARD_INFO);
  EXPECT_EQ(info->result, 0);
  EXPECT_EQ(info->detail.cardInfo[0], 0u);
  EXPECT_EQ(info->detail.cardInfo[1], 0u);
  EXPECT_FALSE(library_->IsBusy());
}

TEST_F(Flows, ANewSaveChecksSpaceShowsItsNoticeThenAsksForTheData) {
  library_->TrcSaveFile({}, description_);
  // No question comes up for a new file, hence the empty answer list. The inner space check ends
  // first with 6, then the save itself with 5.
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_SAVE_FILE, {}),
            (Lines{"end 6 0", "note 46", "open", "write?", "written 0", "end 5 0"}));
  // The file takes two whole blocks of 0x4000 bytes.
  EXPECT_EQ(folder_.Read(kSlotName).size(), 0x8000u);
  EXPECT_TRUE(folder_.Has("banner.bin"));
  EXPECT_FALSE(library_->IsBusy());

  // The saved data comes back through the load flow, read after its notice.
  library_->TrcLoadFile({}, description_);
  // The load flow opens the file before its notice, whereas the save flow above shows notice 46
  // before opening.
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_LOAD_FILE, {}),
            (Lines{"open", "note 32", "read?", "read 0", "verify?", "end 4 0"}));
  EXPECT_EQ(loaded_, image_);
}

TEST_F(Flows, SavingOverAnExistingFileAsksFirstAndKeepingItWritesNothing) {
  WriteGoodSave();
  const std::vector<uint8_t> before = folder_.Read(kSlotName);
  // A different pattern makes an unwanted write visible: had the kept file been touched, its bytes
  // would no longer equal `before`.
  image_ = savedatatest::Pattern(kImageBytes, 77);
  library_->TrcSaveFile({}, description_);
  // The space check passes before the question is asked. Option 1 keeps the file and the flow ends
  // with 20, the result the other declined flows here give too.
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_SAVE_FILE, {Veskmc::UMSG_OPTION_1}), (Lines{"end 6 0", "ask 44 [35,49]", "end 5 20"}));
  EXPECT_EQ(folder_.Read(kSlotName), before);

  library_->TrcSaveFile({}, description_);
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_SAVE_FILE, {Veskmc::UMSG_OPTION_2}),
            (Lines{"end 6 0", "ask 44 [35,49]", "note 46", "open", "write?", "written 0", "end 5 0"}));
  EXPECT_NE(folder_.Read(kSlotName), before);
}

TEST_F(Flows, NoRoomForANewSaveAsksAndGivingUpWritesNothing) {
  FillTheTitlesFiles();
  library_->TrcSaveFile({}, description_);
  // With 33 files present the new save would be one too many. Declining ends the inner check with
  // 1 first, and that in turn ends the save flow with 20.
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_SAVE_FILE, {Veskmc::UMSG_OPTION_1}), (Lines{"ask 42 [11]", "end 6 1", "end 5 20"}));
  EXPECT_FALSE(folder_.Has(kSlotName));

  // The game's own space check: the same question, with the save flow's decline label.
  library_->TrcCheckSpace({}, description_);
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_CHECK_SPACE, {Veskmc::UMSG_OPTION_1}), (Lines{"ask 42 [11]", "end 6 1"}));
}

TEST_F(Flows, TheGamesSpaceCheckTellsOfTheExistingFileAndFindsRoomForIt) {
  WriteGoodSave();
  FillTheTitlesFiles();  // full, but replacing the title's own file needs no room
  library_->TrcCheckSpace({}, description_);
  // The answer goes to the "exists" message, and no question 42 follows although the area is full.
  // Inside a save flow the same check gives no such line.
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_CHECK_SPACE, {Veskmc::UMSG_OPTION_2}), (Lines{"exists SLOT1", "end 6 0"}));
  EXPECT_TRUE(Veskmc::RVLInterface::mTaskTrcCheckSpace.mFileExists);
}

TEST_F(Flows, DamagedOrMissingFilesAskAndEachAnswerLeadsWhereItShould) {
  enum Prepare { kNoFile, kGoodFile, kBadSum };
  // `verdict` matters only to a walk that gets as far as "verify?", and `fileKept` is whether the
  // save is in the folder at the end.
  struct Case {
    const char* what;
    Prepare prepare;
    UserMessage verdict;
    std::deque<UserMessage> answers;
    Lines expected;
    bool fileKept;
  };
  // A bad sum is found before the file is handed over, so those walks have no "open" line. Data
  // the game rejects reaches the same question 22 after the read. Deleting ends with 21, declining
  // with 20. In the last row nothing is kept because there was no file to begin with.
  const Case cases[] = {
      {"bad sum, delete confirmed", kBadSum, Veskmc::UMSG_DATA_VALID, {Veskmc::UMSG_OPTION_2, Veskmc::UMSG_OPTION_2},
       {"ask 22 [13,20]", "ask 18 [12,20]", "note 21", "end 4 21"}, false},
      {"bad sum, kept at confirmation", kBadSum, Veskmc::UMSG_DATA_VALID, {Veskmc::UMSG_OPTION_2, Veskmc::UMSG_OPTION_1},
       {"ask 22 [13,20]", "ask 18 [12,20]", "end 4 20"}, true},
      {"data the game finds damaged", kGoodFile, Veskmc::UMSG_DATA_CORRUPT, {Veskmc::UMSG_OPTION_1},
       {"open", "note 32", "read?", "read 0", "verify?", "ask 22 [13,20]", "end 4 20"}, true},
      {"missing, retried then declined", kNoFile, Veskmc::UMSG_DATA_VALID, {Veskmc::UMSG_OPTION_1, Veskmc::UMSG_OPTION_2},
       {"ask 29 [39,13]", "ask 29 [39,13]", "end 4 20"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the row before left behind, such as the damaged file of the second row. Removing
    // a file that is not there is no error.
    std::filesystem::remove(folder_.PathOf(kSlotName));
    if (c.prepare != kNoFile) WriteGoodSave();
    if (c.prepare == kBadSum) {
      std::vector<uint8_t> bytes = folder_.Read(kSlotName);
      bytes[0x10] ^= 0x55;  // a header text byte: the header's sum no longer matches
      folder_.Write(kSlotName, bytes);
    }
    // Taken after the damage, so a kept file is compared with its damaged bytes and must not have
    // been repaired.
    const std::vector<uint8_t> before = folder_.Read(kSlotName);
    library_->TrcLoadFile({}, description_);
    EXPECT_EQ(Walk(Veskmc::MSG_TRC_LOAD_FILE, c.answers, c.verdict), c.expected);
    EXPECT_EQ(folder_.Has(kSlotName), c.fileKept);
    if (c.fileKept) {
      EXPECT_EQ(folder_.Read(kSlotName), before);
    }
    // The rows share one library, so a flow left running would spill its messages into the next
    // row.
    EXPECT_FALSE(library_->IsBusy());
  }
}

TEST_F(Flows, DeletingAsksFirstAndOffersARetryWhenThereIsNothingToDelete) {
  WriteGoodSave();
  library_->TrcDeleteFile({}, description_);
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_DELETE_FILE, {Veskmc::UMSG_OPTION_1}), (Lines{"ask 18 [12,20]", "end 7 20"}));
  EXPECT_TRUE(folder_.Has(kSlotName));
  library_->TrcDeleteFile({}, description_);
  // Text 21 is also shown when the load flow deletes a damaged file, but there the flow ends with
  // 21 and here with 0.
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_DELETE_FILE, {Veskmc::UMSG_OPTION_2}), (Lines{"ask 18 [12,20]", "note 21", "end 7 0"}));
  EXPECT_FALSE(folder_.Has(kSlotName));
}

TEST_F(Flows, TheListReportsEachMatchingFileThenItsEnd) {
  WriteGoodSave();
  library_->TrcListFiles({}, description_);
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_LIST_FILES, {}), (Lines{"found SLOT1", "end 8 0"}));
  const Veskmc::FileInfo nothing = savedatatest::SaveDescription("NOPE");
  library_->TrcListFiles({}, nothing);
  // With no match the list ends with 11, which is also what opening a missing file gives.
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_LIST_FILES, {}), (Lines{"end 8 11"}));
}

TEST_F(Flows, AnAnswerThatIsNoOptionLeavesTheQuestionWaiting) {
  WriteGoodSave();
  library_->TrcDeleteFile({}, description_);
  // The empty list makes the walk stop at the question, before the flow's end message.
  EXPECT_EQ(Walk(Veskmc::MSG_TRC_DELETE_FILE, {}), (Lines{"ask 18 [12,20]"}));
  library_->SendMessage(Veskmc::UMSG_OPTION_3, 0);  // mask 0x24 has two options only
  // 0x24 holds the bits 0x04 and 0x20, so a third option picks no bit. The pause lets the worker
  // run and show that it does nothing with such an answer.
  Pass(50);
  EXPECT_TRUE(library_->IsBusy());
  EXPECT_EQ(library_->GetMessage(1), nullptr);
  // A proper answer is still taken afterwards, so the wrong one neither ended the flow nor used up
  // the question.
  library_->SendMessage(Veskmc::UMSG_OPTION_1, 0);
  const Message* end = Next();
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->type, Veskmc::MSG_TRC_DELETE_FILE);
  EXPECT_EQ(end->result, 20);
  EXPECT_TRUE(folder_.Has(kSlotName));
}

}  // namespace
