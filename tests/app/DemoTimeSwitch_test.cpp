// Level 2_1's time switch as the game loop runs the level (time_switch_input.txt): the
// player, stood in the switch's volume, is offered its prompt and presses the action
// button; the switch sends Activate to its group once and goes deaf, the slow-motion
// trigger slows the game to a quarter over half a second, holds and speeds it up again,
// going back to Inactive when its slow motion ends, and the HUD swap shows the
// display's clock and hides its reticle. The squad's command icon is Active from the
// level's start. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/EventReceivers.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CSAEntry.h"
#include "player/Player/Player.h"
#include "script/triggers/CSATrigger.h"
#include "script/services/SlowMotion.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/HudObject.h"

namespace demo_time_switch_test {
namespace {

constexpr int kPoseFrame = 20;
constexpr int kPressFrame = 40;  // time_switch_input.txt
constexpr int kFrames = 150;
const CVector3 kInSwitch(65.0f, -10.0f, 0.0f);  // level.txt
// The display's objects the swap names (level.txt), both sprites of the layout's
// (data/hud/SP/hud2.xml), the clock hidden.
const uint32_t kClock = ZQ::CRC32::CalcString("SlowTimeClock");
const uint32_t kReticle = ZQ::CRC32::CalcString("Reticle");

struct Frame {
  std::string switchState;
  std::string slowState;
  std::string swapState;
  std::string iconState;
  bool prompted = false;  // the player's chosen prompt is the switch's
  std::string promptText;  // what the switch's prompt says
  float timeScale = 1.0f;
  bool clockShown = false;
  bool reticleShown = false;
  bool operator==(const Frame&) const = default;
};

BSObject* Placed(const char* name) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == name) return (*trigger)->GetBSObject();
  }
  return nullptr;
}

std::string StateOf(const char* name) {
  BSObject* object = Placed(name);
  const IEventReceiver* machine = object != nullptr && object->GetNumStateMachines() > 0 ? object->GetStateMachine(0) : nullptr;
  const char* state = machine != nullptr ? machine->GetStateName() : nullptr;
  return state != nullptr ? state : "none";
}

bool Shown(uint32_t id) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  const HudObject* object = hud != nullptr ? hud->GetMainManager().GetObject(static_cast<int>(id)) : nullptr;
  return object != nullptr && object->m_bVisible;
}

std::vector<Frame> UseTheSwitch() {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/time_switch_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<Frame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    BSObject* trigger = Placed("TimeSwitch");
    if (player == nullptr || trigger == nullptr) break;
    if (frame >= kPoseFrame) kestrel::test::PoseAvatar(*player, kInSwitch, 0.0f);
    const CSAEntry* prompt = player->GetCSA();
    const bool prompted = prompt != nullptr && prompt->id == CSAEntry::IdOf(*trigger);
    const CSATrigger* timeSwitch = CSATrigger::Of(trigger);
    const std::string promptText = timeSwitch != nullptr ? timeSwitch->PromptText() : "";
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    frames.push_back({StateOf("TimeSwitch"), StateOf("SwitchSlowTime"), StateOf("SwitchHudSwap"),
                      StateOf("SquadCommandIcon"), prompted, promptText, g_slowQorCrntScalar, Shown(kClock), Shown(kReticle)});
  }
  kestrel::test::EndLevelPlayedFromInput();
  return frames;
}

TEST(DemoTimeSwitch, UsingTheSwitchsPromptSlowsTheGameOnceAndSwapsTheHudObjects) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<Frame> frames = UseTheSwitch();
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));

  EXPECT_EQ(frames[0].iconState, "Active");
  EXPECT_EQ(frames.back().iconState, "Active");
  // Enabled from the start; the prompt is offered once the player stands inside.
  EXPECT_EQ(frames[kPoseFrame - 1].switchState, "Enabled");
  EXPECT_FALSE(frames[kPoseFrame - 1].prompted);
  EXPECT_TRUE(frames[kPressFrame - 1].prompted);
  EXPECT_EQ(frames[kPressFrame - 1].promptText, "Ralentir le temps") << "the localised text (the test program plays in French)";
  EXPECT_EQ(frames[kPressFrame - 1].slowState, "Inactive");
  EXPECT_EQ(frames[kPressFrame - 1].swapState, "InActive");
  EXPECT_FALSE(frames[kPressFrame - 1].clockShown);
  EXPECT_TRUE(frames[kPressFrame - 1].reticleShown);
  EXPECT_FLOAT_EQ(frames[kPressFrame - 1].timeScale, 1.0f);

  // The press uses the prompt within a frame or two.
  int used = -1;
  for (int frame = kPressFrame; frame < kFrames && used < 0; ++frame) {
    if (frames[frame].switchState == "Deaf") used = frame;
  }
  ASSERT_GE(used, kPressFrame);
  EXPECT_LE(used, kPressFrame + 3);
  EXPECT_EQ(frames[used].slowState, "Active");
  EXPECT_EQ(frames[used].swapState, "Active");
  for (int frame = used; frame < kFrames; ++frame) {
    EXPECT_EQ(frames[frame].switchState, "Deaf") << frame;
    EXPECT_TRUE(frames[frame].clockShown) << frame;
    EXPECT_FALSE(frames[frame].reticleShown) << frame;
  }

  // Down to a quarter, then back to whole speed, when the trigger is Inactive again.
  float lowest = 1.0f;
  int ended = -1;
  for (int frame = used; frame < kFrames; ++frame) {
    lowest = std::fmin(lowest, frames[frame].timeScale);
    if (ended < 0 && frames[frame].slowState == "Inactive") ended = frame;
  }
  EXPECT_NEAR(lowest, 0.25f, 0.01f);
  ASSERT_GT(ended, used);
  // Two seconds of ticks, counted unscaled, at two ticks a frame.
  EXPECT_NEAR(ended - used, 60, 3);
  EXPECT_FLOAT_EQ(frames[ended].timeScale, 1.0f);
  EXPECT_FLOAT_EQ(frames.back().timeScale, 1.0f);

  const std::vector<Frame> second = UseTheSwitch();
  EXPECT_TRUE(frames == second);
}

}  // namespace
}  // namespace demo_time_switch_test
