// Storage messages: library questions get their options in the order the front end
// shows them, game questions take their texts from the string tables, and the reply
// slot takes one answer for the message on the screen.

#include <gtest/gtest.h>

#include <string>

#include "core/CRC32.h"
#include "core/CoreThread.h"
#include "core/Registry.h"
#include "core/StringTable.h"
#include "core/VOP.h"
#include "savedata/StorageMessages.h"
#include "tests/savedata/SaveDataTestSupport.h"

namespace {

using savedatatest::Text;
using savedatatest::Wide;


// A library question with options of these text ids, labelled "L<id>".
Veskmc::Message::DetailInfo::Trc Question(uint32_t textId, std::initializer_list<uint32_t> ids) {
  static const char16_t* const kLabels[] = {u"L0", u"L1", u"L2", u"L3", u"L4"};
  Veskmc::Message::DetailInfo::Trc trc;
  trc.textId = textId;
  trc.text = Wide(u"Question?");
  for (uint32_t id : ids) {
    if (trc.optionCount < Veskmc::kMaxOptions) {
      trc.optionIds[trc.optionCount] = id;
      trc.optionTexts[trc.optionCount] = Wide(kLabels[trc.optionCount]);
    }
    ++trc.optionCount;  // a count past the four options the record holds is the library's to give
  }
  return trc;
}

class StorageMessagesTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    System::Registry::Manager::InitClass();
  }
  void TearDown() override { System::StringTable::RemoveAll(System::StringTable::kGameGlobalTable); }

  // Shows the oldest message as the front end does: taken, then drawn.
  const TRCMsg& Show() {
    EXPECT_TRUE(messages_.PopTRCMsg());
    messages_.labelsDrawn = true;
    messages_.messageDrawn = true;
    return messages_.CurrentMessage();
  }

  StorageMessages messages_;
};

TEST_F(StorageMessagesTest, LibraryOptionsAreShownInTheirOrderAndAnswerWithTheirPlaces) {
  struct Case {
    uint32_t textId;
    std::initializer_list<uint32_t> ids;
    std::vector<uint32_t> shownIds;
    std::vector<uint32_t> replies;
    std::vector<std::u16string> labels;
  };
  const Case cases[] = {
      {40, {39, 14, 26}, {0, 1, 2}, {1, 2, 0}, {u"L1", u"L2", u"L0"}},  // sorted by text id
      {18, {12, 20, 39}, {0, 1, 2}, {1, 0, 2}, {u"L1", u"L0", u"L2"}},  // the first two trade places
      {24, {50, 11}, {0, 1}, {1, 0}, {u"L1", u"L0"}},
      {44, {35, 49, 39}, {0, 1, 39}, {0, 1, 2}, {u"L0", u"L1", u"L2"}},  // kept; two renumbered
      {41, {14, 50, 11, 12, 13}, {0, 1, 2, 3}, {2, 3, 0, 1}, {u"L2", u"L3", u"L0", u"L1"}},  // a fifth is dropped
  };
  for (const Case& c : cases) {
    messages_.PushTRCMsg(Question(c.textId, c.ids));
    const TRCMsg& shown = Show();
    EXPECT_EQ(shown.messageId, c.textId);
    EXPECT_EQ(Text(shown.text), u"Question?");
    EXPECT_EQ(shown.needsReply, 1);
    ASSERT_EQ(shown.optionCount, c.shownIds.size()) << c.textId;
    for (size_t i = 0; i < c.shownIds.size(); ++i) {
      EXPECT_EQ(shown.options[i].id, c.shownIds[i]) << c.textId << " option " << i;
      EXPECT_EQ(shown.options[i].replyValue, c.replies[i]) << c.textId << " option " << i;
      EXPECT_EQ(Text(shown.options[i].label), c.labels[i]) << c.textId << " option " << i;
    }
    // Choosing the first shown option delivers its place in the library's list.
    messages_.ProcessResponse(c.textId, c.shownIds[0]);
    ASSERT_TRUE(messages_.IsReplyAvailable());
    EXPECT_EQ(messages_.GetReply(), c.replies[0]);
    messages_.CancelReplyRequest();
  }
}

TEST_F(StorageMessagesTest, ANoticeWithoutOptionsNeverWaitsForAReply) {
  messages_.PushTRCMsg(Question(46, {}));
  EXPECT_TRUE(messages_.IsMessageAvailable());
  const TRCMsg& shown = Show();
  EXPECT_FALSE(messages_.IsMessageAvailable());
  EXPECT_EQ(shown.needsReply, 0);
  messages_.ProcessResponse(46, 0);
  EXPECT_FALSE(messages_.IsReplyAvailable());
  EXPECT_FALSE(messages_.PopTRCMsg());
}

TEST_F(StorageMessagesTest, RepliesThatDoNotFitTheShownMessageAreDropped) {
  messages_.SetUserDefinedMessage(true, "$MEM_Do_you_want_to_save", 0, "$MEMNGC_Yes", "$MEMNGC_No");
  ASSERT_TRUE(messages_.PopTRCMsg());
  messages_.ProcessResponse(StorageMessages::kGameMessageId, 0);  // before it is drawn
  EXPECT_FALSE(messages_.IsReplyAvailable());
  messages_.messageDrawn = true;
  messages_.ProcessResponse(StorageMessages::kGameStyledMessageId, 0);  // another message
  EXPECT_FALSE(messages_.IsReplyAvailable());
  messages_.ProcessResponse(StorageMessages::kGameMessageId, 2);  // an option it does not offer
  EXPECT_FALSE(messages_.IsReplyAvailable());
  messages_.ProcessResponse(StorageMessages::kGameMessageId, 1);
  ASSERT_TRUE(messages_.IsReplyAvailable());
  EXPECT_EQ(messages_.GetReply(), 1);
  messages_.ProcessResponse(StorageMessages::kGameMessageId, 0);  // the second reply is dropped
  EXPECT_TRUE(messages_.IsReplyAvailable());
  EXPECT_EQ(messages_.GetReply(), 1);
}

TEST_F(StorageMessagesTest, GameMessagesTakeTheirTextsFromTheStringTables) {
  ASSERT_TRUE(System::StringTable::AddCopy(ZQ::CRC32::CalcString("MEMNGC_Yes"), "Oui",
                                           System::StringTable::kGameGlobalTable));
  messages_.SetUserDefinedMessage(true, "$MEM_Invalid_profile_name_message", 1, "$MEMNGC_Yes", nullptr);
  messages_.SetUserDefinedMessage(false, "$MEMNGC_Scanning_For_Profiles", 0, "$MEMNGC_Yes", "$MEMNGC_No");
  const TRCMsg question = Show();
  EXPECT_EQ(question.messageId, StorageMessages::kGameStyledMessageId);
  EXPECT_EQ(Text(question.text), u"$MEM_Invalid_profile_name_message");  // not in the tables: the key
  ASSERT_EQ(question.optionCount, 1u);
  EXPECT_EQ(Text(question.options[0].label), u"Oui");
  EXPECT_EQ(question.needsReply, 1);
  const TRCMsg notice = Show();
  EXPECT_EQ(notice.messageId, StorageMessages::kGameMessageId);
  EXPECT_EQ(notice.optionCount, 0u);  // a message without a reply has no options
  EXPECT_EQ(notice.needsReply, 0);
}

TEST_F(StorageMessagesTest, AGameQuestionIsYesForItsAffirmativeOption) {
  messages_.useDefaultReplies = false;
  struct Case {
    const char* key;
    const char* first;
    const char* second;
    uint32_t chosen;
    int yes;
  };
  const Case cases[] = {
      {"$MEM_Do_you_want_to_save", "$MEMNGC_Yes", "$MEMNGC_No", 0, 1},
      {"$MEM_Do_you_want_to_save", "$MEMNGC_Yes", "$MEMNGC_No", 1, 0},
      {StorageMessages::kContinueWithoutSavingKey, "$MEMNGC_No", "$MEMNGC_Yes", 1, 1},
      {StorageMessages::kContinueWithoutSavingKey, "$MEMNGC_No", "$MEMNGC_Yes", 0, 0},
  };
  for (const Case& c : cases) {
    // The question is asked on a worker, as a saving job asks it, and answered here.
    struct Job {
      StorageMessages* messages;
      const Case* question;
      int answer = -1;
    } job{&messages_, &c};
    OSThread worker{};
    ASSERT_EQ(THREAD_createparam(
                  &worker,
                  [](void* argument) -> void* {
                    auto* asked = static_cast<Job*>(argument);
                    asked->answer = asked->messages->CustomMsgWithOptions(asked->question->key, 0, asked->question->first,
                                                                          asked->question->second);
                    return nullptr;
                  },
                  &job, nullptr, 0, -3),
              1);
    while (!messages_.IsMessageAvailable()) THREAD_yield(1);
    Show();
    messages_.ProcessResponse(StorageMessages::kGameMessageId, c.chosen);
    THREAD_waitexit(&worker);
    EXPECT_EQ(job.answer, c.yes) << c.key << " option " << c.chosen;
    EXPECT_FALSE(messages_.IsReplyAvailable());
  }
  // With default replies every question takes its second option at once.
  messages_.useDefaultReplies = true;
  EXPECT_EQ(messages_.CustomMsgWithOptions("$MEM_Do_you_want_to_save", 0, "$MEMNGC_Yes", "$MEMNGC_No"), 0);
  EXPECT_EQ(messages_.CustomMsgWithOptions(StorageMessages::kContinueWithoutSavingKey, 1, "$MEMNGC_No",
                                           "$MEMNGC_Yes"),
            1);
  messages_.EmptyMessageQ();
  EXPECT_FALSE(messages_.IsMessageAvailable());
}

}  // namespace
