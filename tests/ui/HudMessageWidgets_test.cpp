// The HUD's message widgets run frame by frame: the notification line that types itself
// in beside its icon, blinks, holds and types out before the next, and the special
// messages of two lines whose icon flies to its target.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/GameTicks.h"
#include "render/CScreen.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/HudNotificationText.h"
#include "ui/hud/HudSpecialTextObject.h"
#include "ui/hud/SpriteObject.h"

namespace hud_message_widgets_test {

using hud::HudNotificationText;
using hud::HudSpecialTextObject;

// The frames of `seconds` at the game's tick rate, rounded up.
int FramesOf(float seconds) { return static_cast<int>(seconds / kSecondsPerTick) + 1; }

// Narrows each 16-bit unit of the shown text to one char up to the terminating zero. That is exact
// for ASCII only, so the tests that compare through it use plain letters.
std::string Shown(const FontObject& text) {
  std::string out;
  for (const unsigned short* at = text.GetText(); *at != 0; ++at) out += static_cast<char>(*at);
  return out;
}

// Runs one notification widget in a bare manager, without a display. The manager owns the widget
// once it is added, so the tests never delete it, and ClearObjects in TearDown frees it. The setup
// fixes the durations the tests count on: at 20 characters a second a line of 30 takes 1.5 s, and
// six blinks of 0.25 s take another 1.5 s.
class HudNotification : public testing::Test {
 protected:
  void SetUp() override {
    widget_ = new HudNotificationText(40);
    manager_.Add(widget_, HudManager::kModeNormal);
    HudNotificationText::Setup setup;
    setup.fontSize = 16;
    setup.charactersPerSecond = 20;
    setup.blinkPeriod = 0.25f;
    widget_->Init(setup, manager_);
  }
  void TearDown() override { manager_.ClearObjects(); }
  // Frames until the state changes from `state`; -1 past `most`.
  int FramesIn(HudNotificationText::State state, int most = 2000) {
    // The state is looked at before each update, so the result is the number of updates it took to
    // leave the state, and 0 when the widget was not in it. The update that changes the state is
    // the last one run, so calls for successive states follow on without losing a frame. A state
    // that never ends gives -1, which fails the callers' comparisons.
    for (int frame = 0; frame < most; ++frame) {
      if (widget_->GetState() != state) return frame;
      widget_->Update(1.0f, nullptr);
    }
    return -1;
  }

  HudManager manager_;
  HudNotificationText* widget_ = nullptr;
};

TEST_F(HudNotification, ALineFadesItsIconInTypesInBlinksHoldsTypesOutAndTheWidgetHides) {
  EXPECT_FALSE(widget_->m_bVisible) << "hidden until a notification";
  const std::string line(30, 'x');
  widget_->AddNotification(line.c_str(), HudNotificationText::kCheckpoint, 2.0f, 0);
  EXPECT_TRUE(widget_->m_bVisible);
  EXPECT_TRUE(widget_->GetIcon(HudNotificationText::kCheckpoint)->m_bVisible);
  EXPECT_FALSE(widget_->GetIcon(HudNotificationText::kObjective)->m_bVisible);
  // Each count below starts where the previous one stopped, so the order of these checks is the
  // order of the states. The tolerance of a frame or more takes up the extra frame FramesOf adds
  // and the rounding of summed float times.
  EXPECT_NEAR(FramesIn(HudNotificationText::kIconFadingIn), FramesOf(0.5f), 1);
  EXPECT_EQ(widget_->GetIcon(HudNotificationText::kCheckpoint)->m_color.a, 255);
  // 30 characters at 20 a second.
  EXPECT_NEAR(FramesIn(HudNotificationText::kTypingIn), FramesOf(1.5f), 2);
  EXPECT_EQ(Shown(*widget_->GetTextObject()), line);
  EXPECT_NEAR(FramesIn(HudNotificationText::kBlinking), FramesOf(6 * 0.25f), 1) << "six blink periods";
  EXPECT_NEAR(FramesIn(HudNotificationText::kHolding), FramesOf(2.0f), 1) << "its time";
  EXPECT_NEAR(FramesIn(HudNotificationText::kTypingOut), FramesOf(1.5f), 2);
  EXPECT_EQ(Shown(*widget_->GetTextObject()), "");
  // Once typed out, the record's text is emptied as well as the text on screen, while the current
  // index still points at that record.
  EXPECT_EQ(widget_->GetRecord(widget_->GetCurrentIndex()).text[0], '\0');
  // A second of waiting, then the icon fades out over a second and the widget hides.
  EXPECT_NEAR(FramesIn(HudNotificationText::kWaiting), FramesOf(2.0f), 3);
  EXPECT_EQ(widget_->GetState(), HudNotificationText::kIdle);
  EXPECT_FALSE(widget_->m_bVisible);
}

TEST_F(HudNotification, ANewNotificationCutsTheWaitingOnesToASecondAndQueuesBehindThem) {
  widget_->AddNotification("first", HudNotificationText::kObjective, 5.0f, 0);
  widget_->AddNotification("second", HudNotificationText::kMedal2, 5.0f, 0);
  // Both asked for 5 s. The second call leaves the waiting first record with 1 s, and the new
  // record gets 1 s too.
  EXPECT_FLOAT_EQ(widget_->GetRecord(0).timeLeft, 1.0f);
  EXPECT_FLOAT_EQ(widget_->GetRecord(1).timeLeft, 1.0f);
  EXPECT_STREQ(widget_->GetRecord(1).text, "second");
  // The first types out, then the second types in with its own icon.
  FramesIn(HudNotificationText::kIconFadingIn);
  // Stops on the very update that moves the current index on, so the checks after it see the
  // second line at its start. The 600 only bounds the loop should the index never move.
  for (int frame = 0; frame < 600 && widget_->GetCurrentIndex() == 0; ++frame) widget_->Update(1.0f, nullptr);
  EXPECT_EQ(widget_->GetCurrentIndex(), 1);
  // The second line goes straight to typing in: the icon's fade-in is not run again between queued
  // lines, only the icon is swapped.
  EXPECT_EQ(widget_->GetState(), HudNotificationText::kTypingIn);
  EXPECT_TRUE(widget_->GetIcon(HudNotificationText::kMedal2)->m_bVisible);
  EXPECT_FALSE(widget_->GetIcon(HudNotificationText::kObjective)->m_bVisible);
}

TEST_F(HudNotification, BadInputIsIgnoredOrBounded) {
  // A null text or a time of zero must leave the widget idle, with no record started.
  widget_->AddNotification(nullptr, HudNotificationText::kObjective, 3.0f, 0);
  widget_->AddNotification("no time", HudNotificationText::kObjective, 0.0f, 0);
  EXPECT_EQ(widget_->GetState(), HudNotificationText::kIdle);
  // A type outside the seven takes the objectives' icon; a long text is cut to its
  // record on a character boundary.
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "\xC3\xA9";  // 80 bytes of two-byte characters
  widget_->AddNotification(longText.c_str(), static_cast<HudNotificationText::NotificationType>(99), 3.0f, 0);
  const HudNotificationText::NotificationText& record = widget_->GetRecord(0);
  EXPECT_EQ(record.type, HudNotificationText::kObjective);
  // A record's text holds 64 bytes with its terminator. Of the 63 left, 31 two-byte characters
  // take 62; the 32nd would need bytes 63 and 64, so it is dropped whole rather than split.
  EXPECT_EQ(std::string(record.text).size(), 62u);
  // Eleven in a row overwrite the current record and leave every text terminated.
  for (int i = 0; i < 11; ++i) widget_->AddNotification("again", HudNotificationText::kMedal1, 3.0f, 0);
  for (int i = 0; i < HudNotificationText::kRecordCount; ++i) EXPECT_LT(std::string(widget_->GetRecord(i).text).size(), 64u);
}

// The width is that of the longest line, in characters and not bytes, and the cut applies to each
// line separately. For "ab\nwxyz" the lines are 2 and 4 wide, so the width is 4, and a cut at 1
// keeps one character of each line with the break between them: "a\nw". A cut longer than the text
// leaves it as it is.
TEST(HudNotificationTexts, WidthsAndCutsCountCharactersPerLine) {
  struct Case {
    const char* text;
    int width;
    int cut;
    const char* truncated;
  } cases[] = {
      {"abc", 3, 2, "ab"},
      {"ab\nwxyz", 4, 1, "a\nw"},
      {"\xC3\xA9t\xC3\xA9", 3, 2, "\xC3\xA9t"},
      {"\xE2\x82\xAC\xE2\x82\xAC", 2, 1, "\xE2\x82\xAC"},
      {"", 0, 5, ""},
      {"\xE2", 1, 1, "\xE2"},  // a cut-off lead byte stays one character
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HudNotificationText::StrWidth(c.text), c.width) << c.text;
    EXPECT_STREQ(HudNotificationText::Truncated(c.text, c.cut), c.truncated) << c.text;
  }
}

// ---- special text ----

class HudSpecialText : public testing::Test {
 protected:
  // The second line, the icon and the target stand in for objects of a layout and carry the fixed
  // ids the widget looks for. They must be in the manager before FindLayoutObjects runs, since
  // that is when the widget picks them up. The manager owns all four objects.
  void SetUp() override {
    line2_ = new FontObject(HudSpecialTextObject::kSecondLineId);
    icon_ = new SpriteObject(static_cast<int>(HudSpecialTextObject::kIconId));
    icon_->SetSize(40, 20);
    icon_->m_position = CVector3{100.0f, 200.0f, 0.0f};
    target_ = new SpriteObject(static_cast<int>(HudSpecialTextObject::kSecondTargetId));
    target_->m_position = CVector3{300.0f, 400.0f, 0.0f};
    // The casts give the braced list a single element type; with FontObject and SpriteObject
    // pointers mixed it could not be deduced.
    for (HudObject* object : {static_cast<HudObject*>(line2_), static_cast<HudObject*>(icon_), static_cast<HudObject*>(target_)}) {
      manager_.Add(object, HudManager::kModeNormal);
    }
    widget_ = new HudSpecialTextObject(50);
    manager_.Add(widget_, HudManager::kModeNormal);
    widget_->Init(0, 16, CVector3{0.0f, 0.0f, 0.0f}, manager_);
    widget_->FindLayoutObjects(manager_);
  }
  void TearDown() override { manager_.ClearObjects(); }
  void Frames(int count) {
    for (int frame = 0; frame < count; ++frame) widget_->Update(1.0f, nullptr);
  }

  HudManager manager_;
  FontObject* line2_ = nullptr;
  SpriteObject* icon_ = nullptr;
  SpriteObject* target_ = nullptr;
  HudSpecialTextObject* widget_ = nullptr;
};

TEST_F(HudSpecialText, AMessageShowsItsLinesForItsTimeAndItsIconFliesToTheTargetShrinking) {
  widget_->SetDisplayMsg("Medkit", "picked up", 0x1234, 2.0f, HudSpecialTextObject::kToSecondTarget, nullptr);
  EXPECT_EQ(Shown(*widget_->GetFirstLine()), "Medkit");
  EXPECT_EQ(Shown(*line2_), "picked up");
  Frames(1);
  EXPECT_TRUE(icon_->m_bVisible);
  EXPECT_NEAR(icon_->m_position.x, 100.0f, 5.0f) << "a frame from home";
  // The flight lasts 0.8 s of the message's 2 s, and the icon then stays at the target. Its width
  // goes from 40 to 40 x 0.3 = 12.
  Frames(FramesOf(0.8f));
  EXPECT_FLOAT_EQ(icon_->m_position.x, 300.0f) << "at the target after 0.8 s";
  EXPECT_FLOAT_EQ(icon_->m_position.y, 400.0f);
  EXPECT_FLOAT_EQ(icon_->m_width, 12.0f) << "0.3 of its size";
  // Together with the frames already run this passes the full 2 s, 0.8 + 1.2, after which both the
  // text and the icon must be gone.
  Frames(FramesOf(1.2f));
  EXPECT_EQ(Shown(*widget_->GetFirstLine()), "");
  EXPECT_FALSE(icon_->m_bVisible);
}

TEST_F(HudSpecialText, ASecondMessageWaitsWithASecondAndMinusOneCancelsAll) {
  widget_->SetDisplayMsg("one", "", 0, 5.0f, HudSpecialTextObject::kNoTranslation, nullptr);
  widget_->SetDisplayMsg("two", "", 0, 5.0f, HudSpecialTextObject::kNoTranslation, nullptr);
  // As with the notifications, a message arriving while another shows leaves both with 1 s instead
  // of their 5.
  EXPECT_FLOAT_EQ(widget_->GetMessage(0).timeLeft, 1.0f);
  EXPECT_FLOAT_EQ(widget_->GetMessage(1).timeLeft, 1.0f);
  EXPECT_EQ(Shown(*widget_->GetFirstLine()), "one") << "the second waits";
  Frames(FramesOf(1.0f));
  EXPECT_EQ(Shown(*widget_->GetFirstLine()), "two");
  // The cancel value in place of a time empties the whole queue at once, the message on show
  // included; the texts are not needed and may be null.
  widget_->SetDisplayMsg(nullptr, nullptr, 0, HudSpecialTextObject::kCancel, HudSpecialTextObject::kNoTranslation, nullptr);
  for (int i = 0; i < HudSpecialTextObject::kRecordCount; ++i) EXPECT_EQ(widget_->GetMessage(i).timeLeft, 0.0f);
  EXPECT_EQ(Shown(*widget_->GetFirstLine()), "");
}

TEST_F(HudSpecialText, LongLinesAreCutOnACharacterAndBadTimesShowNothing) {
  std::string longLine;
  for (int i = 0; i < 40; ++i) longLine += "\xC3\xA9";
  widget_->SetDisplayMsg(longLine.c_str(), longLine.c_str(), 0, 1.0f, HudSpecialTextObject::kNoTranslation, nullptr);
  EXPECT_EQ(std::string(widget_->GetMessage(0).line1).size(), 62u);
  // Clears the long message first, so that the bad times below are tried on an empty queue.
  widget_->SetDisplayMsg(nullptr, nullptr, 0, HudSpecialTextObject::kCancel, HudSpecialTextObject::kNoTranslation, nullptr);
  // NaN is here because it compares false with everything, so a plain test for "zero or less"
  // would let it through. -3 checks that a negative time other than the cancel value shows nothing
  // either.
  for (float bad : {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    widget_->SetDisplayMsg("x", "y", 0, bad, HudSpecialTextObject::kToFirstTarget, nullptr);
    Frames(1);
    EXPECT_FALSE(icon_->m_bVisible) << bad;
  }
}

}  // namespace hud_message_widgets_test
