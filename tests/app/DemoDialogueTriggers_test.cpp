// The first level's dialogue triggers as `make demo` plays them: the storyteller, placed
// beside the start, stands in the line trigger and the gag dialogue trigger about his
// place; the demo's own input walks the player north into them, and his line starts at
// him (its subtitle shown, his head following the trigger toward the player); when it
// ends the line trigger is done and activates the gag trigger, whose sequence has him
// say his report and returns; both triggers are then done for good, before the
// checkpoint stores them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "audio/SoundEntry.h"
#include "audio/SoundMan.h"
#include "audio/SoundSchedule.h"
#include "core/CRC32.h"
#include "game/CheckpointMgr.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "player/Player/Player.h"
#include "script/dialogue/GagDialogueTrigger.h"
#include "script/dialogue/SoundDialogTrigger.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/Mission21Start.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/SubtitleHandler.h"

namespace demo_dialogue_triggers_test {
namespace {

const CVector3 kStoryPlace(-2.0f, 3.5f, 0.0f);
// The longest a line of the demo level lasts, frames.
constexpr int kLineFrames = 300;
// The frame the demo's input starts the player's walk north.
constexpr int kWalkStarts = 25;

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

// The soldier standing nearest the place; null when none lives.
CSoldierObject* SoldierNearest(const CVector3& place) {
  CSoldierObject* nearest = nullptr;
  float best = 0.0f;
  for (CSoldierObject* soldier : testsupport::LiveSoldiers()) {
    const float distance = (soldier->GetPosition() - place).Length();
    if (nearest == nullptr || distance < best) {
      nearest = soldier;
      best = distance;
    }
  }
  return nearest;
}

// The demo's input working the remote, a frame at a time.
struct DemoRun {
  kestrel::test::FramedInputFile remote{KESTREL_SOURCE_DIR "/demo/demo_input.txt"};

  // Frames until the condition holds, at most `limit`; the frames run, or -1.
  template <typename Condition>
  int RunUntil(Condition condition, int limit) {
    for (int frame = 0; frame < limit; ++frame) {
      if (condition()) return frame;
      Gameloop_Update(&g_StaticScreen);
      ++remote.frame;
    }
    return condition() ? limit : -1;
  }
};

TEST(DemoDialogueTriggers, TheDemosWalkHearsTheStorytellersLineThenHisReportThroughTheGagTrigger) {
  DemoRun run;
  kestrel::test::BeginMission21(run.remote);
  auto* line = Sound::SoundDialogTrigger::Of(ObjectNamed("StoryLine"));
  auto* chat = Sound::GagDialogueTrigger::Of(ObjectNamed("StoryChat"));
  ASSERT_NE(line, nullptr) << "the level's line trigger is made";
  ASSERT_NE(chat, nullptr) << "the level's gag dialogue trigger is made";
  CSoldierObject* storyteller = SoldierNearest(kStoryPlace);
  ASSERT_NE(storyteller, nullptr);
  EXPECT_LT((storyteller->GetPosition() - kStoryPlace).Length(), 0.5f) << "the level places him";
  run.RunUntil([] { return false; }, kWalkStarts);
  EXPECT_STREQ(line->GetStateName(), "Active") << "started active";
  EXPECT_STREQ(chat->GetStateName(), "Inactive");
  EXPECT_EQ(line->GetSoldierCount(), 1) << "he stands inside and carries the trigger's tag";
  EXPECT_EQ(Playing("Story_Halt"), nullptr) << "no line without the player";

  ASSERT_GE(run.RunUntil([&] { return Playing("Story_Halt") != nullptr; }, 30), 0)
      << "his line starts as the player walks in";
  EXPECT_STREQ(line->GetStateName(), "Inactive") << "while it plays";
  EXPECT_EQ(line->GetSpeaker(), storyteller);
  EXPECT_EQ(storyteller->GetTrackingProvider(), line) << "his head follows the trigger";
  EXPECT_TRUE(storyteller->IsHeadTracking());
  EXPECT_GE(run.RunUntil([] { return SubtitleShows(); }, 5), 0) << "its subtitle shows";

  ASSERT_GE(run.RunUntil([] { return Playing("Story_Halt") == nullptr; }, kLineFrames), 0) << "the line ends";
  ASSERT_GE(run.RunUntil([&] { return Playing("Story_Report") != nullptr; }, 5), 0)
      << "the line's end activates the gag trigger, whose sequence plays his report";
  EXPECT_STREQ(line->GetStateName(), "Disabled") << "once only";
  EXPECT_EQ(storyteller->GetTrackingProvider(), nullptr) << "his head is let go";
  EXPECT_STREQ(chat->GetStateName(), "Disabled") << "a one-shot sequence trigger is done from its start";
  EXPECT_EQ(chat->GetSpeaker(), storyteller);
  EXPECT_NE(chat->GetCurrentGag(), nullptr) << "the sequence waits for the report";

  ASSERT_GE(run.RunUntil([] { return Playing("Story_Report") == nullptr; }, kLineFrames), 0);
  run.RunUntil([] { return false; }, 2);
  EXPECT_EQ(chat->GetCurrentGag(), nullptr) << "the sequence returned";
  EXPECT_EQ(chat->GetSpeaker(), nullptr);
  EXPECT_FALSE(CheckpointMgr::GetSingleton()->HasCheckpoint()) << "all before the checkpoint stores the triggers";

  kestrel::test::EndLevelPlayedFromInput();
}

}  // namespace
}  // namespace demo_dialogue_triggers_test
