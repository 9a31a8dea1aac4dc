// The message ring's ageing and duplicates, and the team phrases' texts and aliases.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scene/IAvatarContext.h"
#include "ui/hud/TextMessageHandler.h"

namespace text_message_handler_test {

using ID = TextMessageHandler::MHMessageID;

TEST(TextMessageHandler, ALineGoesInactiveOnceItsFourSecondsAreUpAndKeepsItsText) {
  TextMessageHandler messages;
  messages.AddMessage(4, "Flag taken", 0);
  // A reference into the ring, so the checks after the update look at the same line and not at a
  // copy taken before it.
  const TextMessageHandler::Message& line = messages.GetMessage(0);
  EXPECT_TRUE(line.active);
  // The test passes no colour, so these values come from the handler.
  EXPECT_EQ(line.colour.r, 0x80);
  EXPECT_EQ(line.colour.g, 0x40);
  // Four seconds at 59.94 frames a second are 239.76 frames; reaching the limit exactly is enough
  // to end the line.
  messages.UpdateMessages(239.76f);
  EXPECT_FALSE(line.active);
  EXPECT_STREQ(line.text, "Flag taken");
}

TEST(TextMessageHandler, OnlyANonZeroIdStillActiveRefusesAnotherLine) {
  TextMessageHandler messages;
  messages.AddMessage(0, "a", 0);
  messages.AddMessage(0, "b", 0);
  EXPECT_EQ(messages.GetNextMessage(), 2) << "id 0 is never a duplicate";
  messages.AddMessage(0, "c", 7);
  messages.AddMessage(0, "d", 7);
  // The second line with id 7 is refused while the first is active, so the next slot moves from 2
  // to 3 and no further.
  EXPECT_EQ(messages.GetNextMessage(), 3);
  EXPECT_TRUE(messages.IsMessageActive(7));
  // Two lines with id 0 are showing, yet id 0 is never reported active, which is why it cannot
  // block a later line.
  EXPECT_FALSE(messages.IsMessageActive(0));
  messages.AddMessage(0, nullptr, 9);
  EXPECT_EQ(messages.GetNextMessage(), 3) << "a null text adds nothing";
}

TEST(TextMessageHandler, ALongTextKeepsItsFirst255Bytes) {
  TextMessageHandler messages;
  const std::string text(300, 'x');
  messages.AppendMessage(text.c_str(), CColor{}, 0);
  EXPECT_EQ(std::strlen(messages.GetMessage(0).text), 255u);
}

TEST(TextMessageHandler, ATeamPhraseReachesTheSendersTeamAndTeamZeroChatEveryone) {
  const struct {
    // A backup call from team 1 gives no text to receiver 2 but does to receiver 0, while the two
    // game phrases cross teams. Ids 22 and -1 have no phrase.
    ID id;
    int sender, receiver;
    const char* text;  // null: none
  } cases[] = {
      {ID::NeedBackup, 1, 2, nullptr},          {ID::NeedBackup, 1, 0, "I need backup!"},
      {ID::NeedBackup, 2, 2, "I need backup!"}, {ID::GoodGame, 1, 2, "Good game!"},
      {ID::LeavingGame, 2, 1, "Leaving the game..."}, {static_cast<ID>(22), 1, 1, nullptr},
      {static_cast<ID>(-1), 1, 1, nullptr},
  };
  for (const auto& c : cases) {
    const char* text = TextMessageHandler::GetCommTextByID(c.id, c.sender, c.receiver);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr) << static_cast<int>(c.id);
    } else {
      EXPECT_STREQ(text, c.text) << static_cast<int>(c.id);
    }
  }
}

// A sender of a given nation, class and side.
class Sender : public IAvatarContext {
 public:
  Sender(int32_t nation, int32_t mpClass, int team) : m_nation(nation), m_class(mpClass), m_team(team) {}
  int32_t GetNationality() const override { return m_nation; }
  int32_t GetCurrentMPClass() const override { return m_class; }
  int GetTeamEnum() const override { return m_team; }

 private:
  int32_t m_nation, m_class;
  int m_team;
};

TEST(TextMessageHandler, ThePhrasesAliasJoinsNationClassAndWordForAListenerWhoMayHearIt) {
  const struct {
    Sender sender;
    ID id;
    int listener;
    // The parts are joined as MP, nation, class and word: nation 1, class 1 and NiceShot give
    // MP_UK_SNIPER_GoodShot, so the word can differ from the id's name. Nation 7 falls back to US
    // and class -1 to INFANTRY.
    const char* alias;  // "": none
  } cases[] = {
      {Sender(2, 4, 1), ID::GoodGame, 0, "MP_RU_GENERAL_GoodGame"},
      {Sender(2, 4, 1), ID::GoodGame, 2, "MP_RU_GENERAL_GoodGame"},
      {Sender(1, 1, 1), ID::NiceShot, 1, "MP_UK_SNIPER_GoodShot"},
      {Sender(3, 2, 2), ID::TakingFire, 2, "MP_GE_HEAVYWEAPONS_TakingFire"},
      {Sender(3, 2, 2), ID::TakingFire, 1, ""},
      {Sender(0, 3, 1), ID::OnMyWay, 0, "MP_US_RIFLEMAN_OnMyWay"},
      {Sender(7, -1, 1), ID::Cheer, 1, "MP_US_INFANTRY_Cheer"},
  };
  // Taken by value, so the call gets the address of a sender that is not const.
  for (auto c : cases) {
    // Starts with other text, so an empty result proves that a refused phrase clears the buffer.
    char alias[TextMessageHandler::kCommAliasBytes] = "junk";
    EXPECT_EQ(TextMessageHandler::GetCommAudioAliasByID(alias, c.id, &c.sender, c.listener), c.alias[0] != '\0');
    EXPECT_STREQ(alias, c.alias);
  }
}

}  // namespace text_message_handler_test
