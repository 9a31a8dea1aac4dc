// The storage device: one device, the save memory, named after the library's card
// name; its flags read once; its status text from the string tables; and the cache
// request's answers to the library's messages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Registry.h"
#include "core/StringTable.h"
#include "savedata/CMCDevice.h"
#include "savedata/Locale.h"
#include "tests/savedata/SaveDataTestSupport.h"

namespace {

using namespace savedatatest;
using Veskmc::RVLInterface;


// Stands in for the game's string tables: id 10 alone has text, every other id gives null. The
// text holds U+00A0 no-break spaces and a %1 mark, so the name test can see both being replaced.
const uint16_t* NameWithNoBreakSpace(uint32_t id) {
  static const char16_t kName[] = u"Save\u00A0Memory\u00A0%1";
  return id == 10 ? reinterpret_cast<const uint16_t*>(kName) : nullptr;
}

// A back end that records what the device asks of it.
class RecordingBackEnd : public CMCDeviceBackEnd {
 public:
  // A fixed step, so no result here depends on the real clock.
  uint32_t ElapsedMilliseconds() override { return 16; }
  bool IsVerbose() override { return verbose; }
  void Show(const Veskmc::Message::DetailInfo::Trc& message) override { shown.push_back(message.textId); }
  // The question stays open until CancelReplyRequest; nothing in this class ever answers it.
  void AskReply(uint32_t defaultReply) override {
    asked.push_back(defaultReply);
    awaiting = true;
  }
  bool AwaitingReply() override { return awaiting; }
  void CancelReplyRequest() override {
    awaiting = false;
    ++cancels;
  }

  bool verbose = false;
  bool awaiting = false;
  int cancels = 0;
  std::vector<uint32_t> shown;
  std::vector<uint32_t> asked;
};

class Device : public LibraryTest {
 protected:
  void SetUp() override {
    // The base comes first because the device is looked up after its set-up. If the lookup fails,
    // the test body is skipped but TearDown still runs.
    LibraryTest::SetUp();
    device_ = CMCDevice::GetDevice(0);
    ASSERT_NE(device_, nullptr);
    CMCDevice::SetBackEnd(&backEnd_);
  }
  void TearDown() override {
    // The back end and the string callback are set through static functions and would outlive this
    // test, so both are taken back before backEnd_ is destroyed.
    CMCDevice::SetBackEnd(nullptr);
    Veskmc::Locale::SetLocaleGetStrCallback(nullptr);
    library_->ClearTask();
    LibraryTest::TearDown();
  }

  // The library's message `type` with `result`, or a question of `textId`.
  static Veskmc::RVLMessage Posted(Veskmc::MessageType type, int result, uint32_t textId = 0) {
    Veskmc::RVLMessage message;
    message.type = type;
    message.result = result;
    message.detail.trc.textId = textId;
    // The two words differ so that a test can tell which one was used: the smaller of 100 and 250
    // is 100.
    message.detail.cardInfo[0] = 100;
    message.detail.cardInfo[1] = 250;
    return message;
  }

  CMCDevice* device_ = nullptr;
  RecordingBackEnd backEnd_;
};

TEST_F(Device, TheTableHoldsTheSaveMemoryAlone) {
  EXPECT_EQ(CMCDevice::GetCount(), 1);
  EXPECT_EQ(CMCDevice::GetDevice(1), nullptr);
  EXPECT_EQ(CMCDevice::GetDevice(-1), nullptr);
  EXPECT_EQ(device_->GetIndex(), 0);
  EXPECT_EQ(device_->mLibrary, library_);  // the memory-card object's Init
  EXPECT_EQ(device_->GetStatus(), CMCDevice::kStatusInitial);
  EXPECT_TRUE(device_->IsAvailable());
  EXPECT_TRUE(device_->IsSelectable());
}

TEST_F(Device, TheNameHasPlainSpacesAndIsABlankWithoutOne) {
  Veskmc::Locale::SetLocaleGetStrCallback(NameWithNoBreakSpace);
  device_->IssueCache();
  EXPECT_EQ(Text(device_->GetName()), u"Save Memory A");
  EXPECT_EQ(device_->GetStatus(), CMCDevice::kStatusCaching);
  EXPECT_EQ(RVLInterface::mTaskManager.Current(), &RVLInterface::mTaskTrcGetCardInfo);
  // The first IssueCache left its card information task current; it is cleared before the second
  // request.
  library_->ClearTask();
  Veskmc::Locale::SetLocaleGetStrCallback(nullptr);
  device_->IssueCache();
  EXPECT_EQ(Text(device_->GetName()), u" ");
}

TEST_F(Device, AFlagIsReadOnce) {
  // This raises the removed flag and not the inserted one. Reading a flag also clears it, which is
  // why the second WasJustRemoved is false.
  device_->Invalidate(true);
  EXPECT_FALSE(device_->WasJustInserted());
  EXPECT_TRUE(device_->WasJustRemoved());
  EXPECT_FALSE(device_->WasJustRemoved());
  EXPECT_EQ(device_->GetStatus(), CMCDevice::kStatusInitial);
}

TEST_F(Device, TheStatusTextComesFromTheTablesWithTheStatistics) {
  System::Registry::Manager::InitClass();
  ASSERT_TRUE(System::StringTable::AddCopy(0x0D5B75B6, "%1 of %2 blocks free", System::StringTable::kGameGlobalTable));
  // The statistics go in crosswise: the first word fills %2 and the second fills %1, so 1500 and
  // 20 read "20 of 1500".
  device_->mStats[0] = 1500;
  device_->mStats[1] = 20;
  device_->mStatus = CMCDevice::kStatusText17;
  EXPECT_STREQ(device_->GetStatusText(), "20 of 1500 blocks free");
  device_->mStatus = CMCDevice::kStatusText15;  // a key the tables lack
  EXPECT_STREQ(device_->GetStatusText(), " ");
  device_->mStatus = 9;  // no key at all
  EXPECT_STREQ(device_->GetStatusText(), " ");
  System::StringTable::RemoveAll(System::StringTable::kGameGlobalTable);
}

TEST_F(Device, TheCacheRequestTakesTheCardInformation) {
  uint32_t first = 0, second = 0;
  Post(Posted(Veskmc::MSG_TRC_GET_CARD_INFO, 0));
  EXPECT_EQ(device_->CheckCache(), 2);
  device_->GetStats(&first, &second);
  EXPECT_EQ(first, 100u);
  EXPECT_EQ(second, 100u);  // the smaller of the two words
  // Finishing the request withdraws the player's question, even though none was open here.
  EXPECT_EQ(backEnd_.cancels, 1);
  EXPECT_EQ(device_->CheckCache(), 0);  // nothing more

  // A result of 24 does not end the request: the same card information task is started again and
  // CheckCache returns 4.
  Post(Posted(Veskmc::MSG_TRC_GET_CARD_INFO, 24));
  EXPECT_EQ(device_->CheckCache(), 4);  // issued again
  EXPECT_EQ(RVLInterface::mTaskManager.Current(), &RVLInterface::mTaskTrcGetCardInfo);
}

TEST_F(Device, TheCacheRequestAnswersTheLibrarysQuestions) {
  struct Case {
    bool verbose;
    uint32_t text;
    uint32_t status;
    Veskmc::UserMessage sent;  // UMSG_NONE: asked of the player instead
    std::vector<uint32_t> asked;
    // CheckCache gives 1 where the player was asked and 0 where the device replied itself or, as
    // for text 27, did neither.
    int check;
  };
  const Case cases[] = {
      {false, 17, CMCDevice::kStatusText17, Veskmc::UMSG_OPTION_2, {}, 0},
      {false, 15, CMCDevice::kStatusText15, Veskmc::UMSG_OPTION_3, {}, 0},
      {false, 48, CMCDevice::kStatusText48, Veskmc::UMSG_OPTION_2, {}, 0},
      {true, 15, CMCDevice::kStatusText15, Veskmc::UMSG_NONE, {2}, 1},
      {true, 17, CMCDevice::kStatusText17, Veskmc::UMSG_NONE, {1}, 1},
      {false, 24, CMCDevice::kStatusInitial, Veskmc::UMSG_NONE, {1}, 1},
      {false, 27, CMCDevice::kStatusInitial, Veskmc::UMSG_NONE, {}, 0},
  };
  for (const Case& c : cases) {
    // Texts 24 and 27 leave the status alone, so a status kept from an earlier case would fail
    // them.
    device_->mStatus = CMCDevice::kStatusInitial;
    // Assigned in place, so the pointer given to SetBackEnd stays good while the earlier case's
    // records and open question are dropped.
    backEnd_ = RecordingBackEnd{};
    backEnd_.verbose = c.verbose;
    // Wipes the reply of the case before; otherwise the first verbose case would still find
    // UMSG_OPTION_2 from text 48.
    library_->SendMessage(Veskmc::UMSG_NONE, 0);
    Post(Posted(Veskmc::MSG_TRC_USER_MESSAGE, 0, c.text));
    EXPECT_EQ(device_->CheckCache(), c.check) << c.text;
    EXPECT_EQ(device_->GetStatus(), c.status) << c.text;
    EXPECT_EQ(RVLInterface::mUserMsg, c.sent) << c.text;
    EXPECT_EQ(backEnd_.asked, c.asked) << c.text;
    // Showing depends on verbose alone: text 24 is asked of the player in a quiet run without
    // being shown.
    EXPECT_EQ(backEnd_.shown, c.verbose ? std::vector<uint32_t>{c.text} : std::vector<uint32_t>{}) << c.text;
  }
  // Text 36: the device is invalidated, removed when it was not in its first state.
  backEnd_ = RecordingBackEnd{};
  // Any status but the first makes the invalidation count as a removal.
  device_->mStatus = CMCDevice::kStatusText17;
  Post(Posted(Veskmc::MSG_TRC_USER_MESSAGE, 0, 36));
  EXPECT_EQ(device_->CheckCache(), 0);
  EXPECT_EQ(device_->GetStatus(), CMCDevice::kStatusInitial);
  EXPECT_TRUE(device_->WasJustRemoved());
}

}  // namespace
