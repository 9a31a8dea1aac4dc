// The first level's dialogue triggers as the program runs them: the storyteller (a
// sentry made when asked for) stands in the line trigger and the gag dialogue trigger
// about his place; once the player stands beside him, his line starts at him (its
// subtitle shown, his head following the trigger toward the player), and when it ends
// the line trigger is done and activates the gag trigger, whose sequence has him say his
// report and returns; both triggers are then done for good.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audio/SoundEntry.h"
#include "audio/SoundMan.h"
#include "audio/SoundSchedule.h"
#include "core/CRC32.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "player/Player/Player.h"
#include "script/dialogue/GagDialogueTrigger.h"
#include "script/dialogue/SoundDialogTrigger.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/SubtitleHandler.h"

namespace demo_dialogue_triggers_test {
namespace {

const CVector3 kStoryPlace(-45.0f, -40.0f, 0.0f);
// The longest a line of the demo level lasts, frames.
constexpr int kLineFrames = 300;

BSObject* ObjectNamed(const char* name) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == name) return (*trigger)->GetBSObject();
  }
  return nullptr;
}

// The scheduled entry of the alias; null when none plays.
const Vantor::SoundEntry* Playing(const char* alias) {
  for (const Vantor::SoundEntry* entry : Vantor::SoundMan::m_pScheduler->GetScheduled()) {
    if (entry->GetAliasCRC() == ZQ::CRC32::CalcString(alias)) return entry;
  }
  return nullptr;
}

bool SubtitleShows() {
  const unsigned short* line = SubtitleHandler::GetLine(0);
  return line != nullptr && line[0] != 0;
}

// Frames until the condition holds, at most `limit`; the frames run, or -1.
template <typename Condition>
int RunUntil(Condition condition, int limit) {
  for (int frame = 0; frame < limit; ++frame) {
    if (condition()) return frame;
    Gameloop_Update(&g_StaticScreen);
  }
  return condition() ? limit : -1;
}

TEST(DemoDialogueTriggers, TheStorytellerSaysHisLineToThePlayerThenHisReportThroughTheGagTrigger) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  auto* line = Sound::SoundDialogTrigger::Of(ObjectNamed("StoryLine"));
  auto* chat = Sound::GagDialogueTrigger::Of(ObjectNamed("StoryChat"));
  ASSERT_NE(line, nullptr) << "the level's line trigger is made";
  ASSERT_NE(chat, nullptr) << "the level's gag dialogue trigger is made";
  RunUntil([] { return false; }, 5);
  EXPECT_STREQ(line->GetStateName(), "Active") << "started active";
  EXPECT_STREQ(chat->GetStateName(), "Inactive");

  CSoldierObject* storyteller = testsupport::CreateLevelSoldier("Storyteller");
  ASSERT_NE(storyteller, nullptr);
  RunUntil([] { return false; }, 10);
  EXPECT_EQ(line->GetSoldierCount(), 1) << "he stands inside and carries the trigger's tag";
  EXPECT_EQ(Playing("Story_Halt"), nullptr) << "no line without the player";

  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  kestrel::test::PoseAvatar(*player, kStoryPlace - CVector3(0.0f, 2.0f, 0.0f), 0.0f);
  player->PlayerTeleported();
  ASSERT_GE(RunUntil([&] { return Playing("Story_Halt") != nullptr; }, 30), 0) << "his line starts";
  EXPECT_STREQ(line->GetStateName(), "Inactive") << "while it plays";
  EXPECT_EQ(line->GetSpeaker(), storyteller);
  EXPECT_EQ(storyteller->GetTrackingProvider(), line) << "his head follows the trigger";
  EXPECT_TRUE(storyteller->IsHeadTracking());
  EXPECT_GE(RunUntil([] { return SubtitleShows(); }, 5), 0) << "its subtitle shows";

  ASSERT_GE(RunUntil([] { return Playing("Story_Halt") == nullptr; }, kLineFrames), 0) << "the line ends";
  ASSERT_GE(RunUntil([&] { return Playing("Story_Report") != nullptr; }, 5), 0)
      << "the line's end activates the gag trigger, whose sequence plays his report";
  EXPECT_STREQ(line->GetStateName(), "Disabled") << "once only";
  EXPECT_EQ(storyteller->GetTrackingProvider(), nullptr) << "his head is let go";
  EXPECT_STREQ(chat->GetStateName(), "Disabled") << "a one-shot sequence trigger is done from its start";
  EXPECT_EQ(chat->GetSpeaker(), storyteller);
  EXPECT_NE(chat->GetCurrentGag(), nullptr) << "the sequence waits for the report";

  ASSERT_GE(RunUntil([] { return Playing("Story_Report") == nullptr; }, kLineFrames), 0);
  RunUntil([] { return false; }, 2);
  EXPECT_EQ(chat->GetCurrentGag(), nullptr) << "the sequence returned";
  EXPECT_EQ(chat->GetSpeaker(), nullptr);

  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
}  // namespace demo_dialogue_triggers_test
