// The library's texts and answers: the %1/%2 formatter over the game's message
// tables, the conversion of an answer to an option bit, the notice timer, the slot
// texts and the card's name.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "core/Locale.h"
#include "savedata/Locale.h"
#include "tests/savedata/SaveDataTestSupport.h"
#include "tools/writers/LocaleWriter.h"

namespace {

using namespace savedatatest;
using Veskmc::Locale;
using Veskmc::RVLInterface;


// The texts a test gives the formatter, by string id.
std::map<uint32_t, std::u16string>& Texts() {
  // The formatter takes a plain function as its callback, which can carry no state, so the fixture
  // and the callback share this map instead.
  static std::map<uint32_t, std::u16string> texts;
  return texts;
}
const uint16_t* TestTexts(uint32_t id) {
  const auto found = Texts().find(id);
  // An unknown id gives null. A returned pointer leads into the map's own string, so it holds
  // until that entry is changed or the map is cleared.
  return found != Texts().end() ? Wide(found->second.c_str()) : nullptr;
}

class Formatter : public testing::Test {
 protected:
  // The callback is global to the library, so it is set for each test and taken away again
  // afterwards.
  void SetUp() override { Locale::SetLocaleGetStrCallback(TestTexts); }
  void TearDown() override {
    Locale::SetLocaleGetStrCallback(nullptr);
    Texts().clear();
  }
};

TEST_F(Formatter, ArgumentsGoWhereTheirNumbersSay) {
  // Several texts name their arguments out of order or name one that is not given, since the
  // number after the "%" chooses the argument, not its place in the text.
  Texts() = {{1, u"%1 and %2"},        {2, u"%2 before %1"},  {3, u"%1: %2 files, %3 blocks"},
             {4, u"100%"},             {5, u"%3 is past %1"}, {6, u"say \"hi\""},
             {7, u"%a%0x"},            {8, u"%2 of %1"}};
  // The second parameter gives one letter for each argument: "s" for a wide text and "d" for a
  // number.
  EXPECT_EQ(Text(Locale::GetString(1, "ss", Wide(u"one"), Wide(u"two"))), u"one and two");
  EXPECT_EQ(Text(Locale::GetString(2, "ss", Wide(u"one"), Wide(u"two"))), u"two before one");
  EXPECT_EQ(Text(Locale::GetString(3, "sdd", Wide(u"Save"), -5, 7)), u"Save: -5 files, 7 blocks");
  // INT_MIN is the one int whose positive counterpart does not fit in an int, so it tests the
  // digits at the limit.
  EXPECT_EQ(Text(Locale::GetString(3, "sdd", Wide(u"S"), INT_MIN, 0)), u"S: -2147483648 files, 0 blocks");
  EXPECT_EQ(Text(Locale::GetString(4, nullptr)), u"100");  // a "%" at the end ends the text
  // One argument is given, so "%3" writes nothing and the text goes on with the space after it.
  EXPECT_EQ(Text(Locale::GetString(5, "s", Wide(u"x"))), u" is past x");
  // Double quotes in a text are left out of the result.
  EXPECT_EQ(Text(Locale::GetString(6, nullptr)), u"say hi");
  EXPECT_EQ(Text(Locale::GetString(7, "s", Wide(u"x"))), u"x");  // no digit 1 to 9: nothing
  // Arguments of other kinds write nothing, and a character or pointer is still taken.
  EXPECT_EQ(Text(Locale::GetString(8, "cs", 'q', Wide(u"B"))), u"B of ");
  EXPECT_EQ(Text(Locale::GetString(8, "ps", nullptr, Wide(u"B"))), u"B of ");
  // An id without a text gives null, not an empty text, so callers can tell the two apart.
  EXPECT_EQ(Locale::GetString(99, nullptr), nullptr);
  EXPECT_EQ(Locale::GetWstrLength(Wide(u"four")), 4);
  EXPECT_EQ(Locale::GetWstrLength(nullptr), 0);
}

TEST_F(Formatter, FiveTextsUseFiveBuffersAndALongTextIsCut) {
  Texts()[1] = u"x";
  const uint16_t* first = Locale::GetString(1, nullptr);
  // Results can be held side by side: a text stays intact through the next four calls and is
  // overwritten by the fifth.
  for (int i = 0; i < 4; ++i) EXPECT_NE(Locale::GetString(1, nullptr), first);
  EXPECT_EQ(Locale::GetString(1, nullptr), first);  // the sixth reuses the first

  Texts()[2] = std::u16string(600, u'a') + u"%1";
  const std::u16string long600(600, u'b');
  const std::u16string cut = Text(Locale::GetString(2, "s", Wide(long600.c_str())));
  // The full result would be 1200 characters. It is cut at 1023, so the 600 of the text leave room
  // for 423 of the argument's 600.
  EXPECT_EQ(cut.size(), 1023u);
  EXPECT_EQ(cut, std::u16string(600, u'a') + std::u16string(423, u'b'));
}

TEST(SaveMessageTables, TheFormatterReadsTheGamesTables) {
  kestrel::tools::LocaleSource source;
  std::string error;
  // A "map" line ties a string id to the position of a text counted from 0, so id 15 leads to the
  // second text.
  ASSERT_TRUE(kestrel::tools::ParseLocaleSource(
      "map 10 0\nmap 15 1\nlanguage\ntext Card %1\ntext %1 needs %3 blocks and %2 files\n", source, error))
      << error;
  std::vector<uint8_t> first;
  ASSERT_TRUE(kestrel::tools::WriteLocaleImage(source, first, error)) << error;
  // The source is reset within the call, so the second table starts empty and takes nothing over
  // from the first.
  ASSERT_TRUE(kestrel::tools::ParseLocaleSource("map 39 0\nlanguage\ntext Retry\n", source = {}, error));
  std::vector<uint8_t> second;
  ASSERT_TRUE(kestrel::tools::WriteLocaleImage(source, second, error));
  ASSERT_TRUE(LOCALE_check(first.data(), first.size(), "SaveGame.loc"));
  ASSERT_TRUE(LOCALE_check(second.data(), second.size(), "sg_misc.loc"));
  // The asserts come before these globals are set, so a test that stops early leaves none of them
  // behind.
  g_pTextDatabase = LOCALE_create(first.data(), 0);
  g_pMiscTextDatabase = LOCALE_create(second.data(), 0);
  Locale::SetLocaleGetStrCallback(MCLocaleGetStrCallback);

  EXPECT_EQ(Text(Locale::GetString(10, "s", RVLInterface::mTaskMsg.LcGetSlotString(1))), u"Card B");
  // The arguments are 1 file and 2 blocks, but the text names "%3" first, so the 2 appears before
  // the 1.
  EXPECT_EQ(Text(Locale::GetString(15, "sdd", Wide(u"Kestrel"), 1, 2)), u"Kestrel needs 2 blocks and 1 files");
  EXPECT_EQ(Text(Locale::GetString(39, nullptr)), u"Retry");  // from the second table
  EXPECT_EQ(Locale::GetString(40, nullptr), nullptr);

  // A question built from the tables: its text, arguments and labels.
  Veskmc::RVLMessage question;
  // The values are passed as an array of pointer-sized integers, which can hold the address of a
  // text as well as a number.
  const uintptr_t arguments[] = {reinterpret_cast<uintptr_t>(Wide(u"Kestrel")), 1, 2};
  const uint32_t options[] = {39, 40};
  // Option 40 is in neither table. It still counts as an option, and its label is null.
  question.LC_msg(15, "sdd", arguments, 3, options, 2);
  EXPECT_EQ(question.type, Veskmc::MSG_TRC_USER_MESSAGE);
  EXPECT_EQ(question.detail.trc.textId, 15u);
  EXPECT_EQ(Text(question.detail.trc.text), u"Kestrel needs 2 blocks and 1 files");
  EXPECT_EQ(question.argCount, 3);
  EXPECT_EQ(question.args[2], 2u);
  EXPECT_EQ(question.detail.trc.optionCount, 2);
  EXPECT_EQ(Text(question.detail.trc.optionTexts[0]), u"Retry");
  EXPECT_EQ(question.detail.trc.optionTexts[1], nullptr);

  // The tables lie in this test's own vectors, so the globals must not keep pointing at them once
  // it ends.
  Locale::SetLocaleGetStrCallback(nullptr);
  g_pTextDatabase = nullptr;
  g_pMiscTextDatabase = nullptr;
}

TEST(SaveMessages, AnAnswerBecomesTheOptionBitItChooses) {
  using Veskmc::TASK_TRC_LOAD_FILE;
  using Veskmc::TASK_TRC_START_GAME;
  struct Case {
    Veskmc::UserMessage answer;
    int mask;
    Veskmc::TaskID task;
    int bit;
  };
  // The options are the mask's set bits counted from the lowest: 5 is 1 and 4, so option 2 gives 4
  // and option 3 finds nothing and gives 0. The same answer to mask 0x11 depends on the task. The
  // row with 0xF0000000 reaches the sign bit, hence the casts. A message that is not an option
  // gives 0.
  const Case cases[] = {
      {Veskmc::UMSG_OPTION_1, 5, TASK_TRC_LOAD_FILE, 1},
      {Veskmc::UMSG_OPTION_2, 5, TASK_TRC_LOAD_FILE, 4},
      {Veskmc::UMSG_OPTION_3, 5, TASK_TRC_LOAD_FILE, 0},
      {Veskmc::UMSG_OPTION_1, 0x404, TASK_TRC_LOAD_FILE, 4},
      {Veskmc::UMSG_OPTION_2, 0x404, TASK_TRC_LOAD_FILE, 0x400},
      {Veskmc::UMSG_OPTION_2, 0x11, TASK_TRC_LOAD_FILE, 0},
      {Veskmc::UMSG_OPTION_2, 0x11, TASK_TRC_START_GAME, 0x10},
      {Veskmc::UMSG_OPTION_4, static_cast<int>(0xF0000000u), TASK_TRC_LOAD_FILE, static_cast<int>(0x80000000u)},
      {Veskmc::UMSG_DATA_VALID, 5, TASK_TRC_LOAD_FILE, 0},
      {Veskmc::UMSG_NONE, 5, TASK_TRC_LOAD_FILE, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RVLInterface::ConvertUmsgToOption(c.answer, c.mask, c.task), c.bit) << c.answer << " " << c.mask;
  }
}

TEST(SaveMessages, ANoticeHoldsUntilMoreThanItsTimeHasPassed) {
  Veskmc::MessageTimer timer;
  timer.mSeconds = 3;
  EXPECT_FALSE(timer.Holds());  // not started
  timer.Start();
  // The notice still holds at 1000, 2000 and 3000 milliseconds; the step to 4000 is the first past
  // its 3 seconds.
  for (int i = 0; i < 3; ++i) {
    timer.Advance(1000);
    EXPECT_TRUE(timer.Holds()) << i;  // 3000 is not less than 3000
  }
  timer.Advance(1000);
  EXPECT_FALSE(timer.Holds());
  EXPECT_FALSE(timer.mActive.load());
  timer.Advance(1000);
  // Advancing an inactive timer has no effect, so the time stays at 4000.
  EXPECT_EQ(timer.mElapsedMs.load(), 4000u);
}

TEST(SaveMessages, TheSlotTextIsBForCardOneAndAOtherwise) {
  struct Case {
    int slot;
    std::u16string text;
  };
  // Slots outside the two cards, such as 2 and -1, fall back to "A" instead of failing.
  for (const Case& c : {Case{0, u"A"}, Case{1, u"B"}, Case{2, u"A"}, Case{-1, u"A"}}) {
    EXPECT_EQ(Text(Veskmc::RVLMessage::LcGetSlotString(c.slot)), c.text) << c.slot;
  }
}

class CardName : public LibraryTest {
 protected:
  void SetUp() override {
    // The library is started first and the texts are set on top of it; TearDown undoes this in the
    // reverse order.
    LibraryTest::SetUp();
    Texts()[10] = u"Memory %1 of the console";  // 24 characters with the slot
    Veskmc::Locale::SetLocaleGetStrCallback(TestTexts);
  }
  void TearDown() override {
    Veskmc::Locale::SetLocaleGetStrCallback(nullptr);
    Texts().clear();
    LibraryTest::TearDown();
  }
};

TEST_F(CardName, TheNameTakesTheCardsLetterAndAsMuchAsTheBufferHolds) {
  EXPECT_EQ(Text(library_->GetCardName({0, 0})), u"Memory A of the console");
  EXPECT_EQ(Text(library_->GetCardName({1, 0})), u"Memory B of the console");
  // The buffer starts filled with 9 so that a write past the given size would show.
  uint16_t small[6] = {9, 9, 9, 9, 9, 9};
  // The size is in bytes: 8 bytes hold four 16-bit characters. The caller's own buffer is
  // returned.
  EXPECT_EQ(library_->GetCardName({1, 0}, small, 8), small);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(small), 4), u"Memo");  // no terminator
  EXPECT_EQ(small[4], 9);                                                          // past the 8 bytes
  Texts().clear();
  EXPECT_EQ(Text(library_->GetCardName({0, 0})), u"");  // no text: an empty name
}

}  // namespace
