// The demo level's streamed crate stack as the game plays it: base compartment 3 is not
// loaded with the level; the player sidesteps west into the compartment trigger
// ShedStream, which asks the world for it, and the world loads it some frames later
// and draws it; walking back east through ShedRelease asks for the empty compartment 1
// of the same slot, and the stack is dropped. A checkpoint taken while the stack is
// held brings it back after a restart, with the triggers' states. Two runs of the same
// input play the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/wpad/HostInput.h"
#include "player/Player/Player.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"
#include "world/CWorldObject.h"
#include "tests/support/FirstFrame.h"

namespace demo_compartment_stream_test {
namespace {

namespace wpad = kestrel::wpad;

constexpr uint32_t kStreamedId = 3;
constexpr uint32_t kSlot = 2;  // odd base compartments share slot 2
constexpr int kFrames = 360;
constexpr int kCheckpointFrame = 200;  // the player stands still west of the triggers
constexpr int kFramesAfterRestart = 30;

struct Frame {
  float x = 0.0f;
  int held = -1;               // the id of the compartment in the slot, -1 for none
  uint32_t asked = 0;  // the slot's compartment or the last request filling it
  bool drawn = false;  // the held compartment has been drawn
  bool operator==(const Frame&) const = default;
};

Frame Look() {
  Frame seen;
  if (const Player* player = kestrel::test::LocalPlayerOfPort(0)) seen.x = player->GetPosition().x;
  if (g_pWorld == nullptr) return seen;
  if (const CCompartment* held = g_pWorld->GetCompartmentInSlot(kSlot)) {
    seen.held = held->GetId();
    seen.drawn = held->GetLastDrawnFrame() != 0;
  }
  seen.asked = g_pWorld->GetIdOfCompartmentInSlot(kSlot);
  return seen;
}

std::string StateOf(const char* name) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::strcmp((*trigger)->GetName(), name) != 0 || (*trigger)->GetBSObject() == nullptr) continue;
    const IEventReceiver* machine = (*trigger)->GetBSObject()->GetStateMachine(0);
    const char* state = machine != nullptr ? machine->GetStateName() : nullptr;
    return state != nullptr ? state : "none";
  }
  return "gone";
}

struct Walk {
  std::vector<Frame> frames;
  std::map<std::string, std::string> statesAtCheckpoint, statesAfterRestart;
  std::vector<Frame> afterRestart;  // the restart itself, then its frames
};

std::map<std::string, std::string> ShedStates() {
  return {{"ShedStream", StateOf("ShedStream")}, {"ShedRelease", StateOf("ShedRelease")}};
}

Walk WalkThroughTheTriggers() {
  Walk run;
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_1"));
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/compartment_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    if (kestrel::test::LocalPlayerOfPort(0) == nullptr) break;
    run.frames.push_back(Look());
    if (frame == kCheckpointFrame) {
      CheckpointMgr::GetSingleton()->StoreCheckpoint();
      run.statesAtCheckpoint = ShedStates();
    }
  }
  wpad::SetChannelSource(0, wpad::IdleRemoteSource());
  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  if (Gameloop_RestartLevel()) {
    Game::s_Game.gameFlow.inPlay = 1;
    run.statesAfterRestart = ShedStates();
    run.afterRestart.push_back(Look());
    for (int frame = 0; frame < kFramesAfterRestart; ++frame) {
      Gameloop_Update(&g_StaticScreen);
      run.afterRestart.push_back(Look());
    }
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

using testsupport::FirstFrame;

TEST(DemoCompartmentStream, TheTriggersLoadTheStackAsynchronouslyAndDropItAndACheckpointBringsItBack) {
  const Walk run = WalkThroughTheTriggers();
  ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
  // Not resident at the level's start.
  EXPECT_EQ(run.frames[0].held, -1);
  EXPECT_NE(run.frames[0].asked, kStreamedId);
  const int asked = FirstFrame(run.frames, 0, [](const Frame& f) { return f.asked == kStreamedId; });
  ASSERT_GT(asked, 20) << "the walk west begins at frame 20";
  EXPECT_LT(run.frames[asked].x, -7.0f) << "ShedStream stands about (-8, 0), radius 1";
  EXPECT_EQ(run.frames[asked].held, -1) << "the request is queued, not loaded at once";
  const int loaded = FirstFrame(run.frames, asked, [](const Frame& f) { return f.held == static_cast<int>(kStreamedId); });
  ASSERT_GT(loaded, asked);
  EXPECT_GE(FirstFrame(run.frames, loaded, [](const Frame& f) { return f.drawn; }), loaded)
      << "the stack is drawn once loaded";
  EXPECT_EQ(run.frames[kCheckpointFrame].held, static_cast<int>(kStreamedId));
  // Back east through ShedRelease: the slot is emptied.
  const int dropped = FirstFrame(run.frames, kCheckpointFrame, [](const Frame& f) { return f.held == -1; });
  ASSERT_GT(dropped, kCheckpointFrame);
  EXPECT_GT(run.frames[dropped].x, -5.0f) << "ShedRelease stands about (-4, 0), radius 1";
  EXPECT_EQ(run.frames[kFrames - 1].held, -1);
  EXPECT_NE(run.frames[kFrames - 1].asked, kStreamedId);
  // The restart from the checkpoint asks for the stack again and the world loads it.
  EXPECT_EQ(run.statesAtCheckpoint, (std::map<std::string, std::string>{{"ShedStream", "Enabled"},
                                                                        {"ShedRelease", "Enabled"}}));
  EXPECT_EQ(run.statesAfterRestart, run.statesAtCheckpoint);
  ASSERT_EQ(run.afterRestart.size(), static_cast<size_t>(kFramesAfterRestart + 1));
  EXPECT_EQ(run.afterRestart[0].asked, kStreamedId);
  EXPECT_EQ(run.afterRestart.back().held, static_cast<int>(kStreamedId));
}

TEST(DemoCompartmentStream, TwoRunsOfTheSameInputPlayTheSameFrames) {
  const Walk first = WalkThroughTheTriggers();
  const Walk second = WalkThroughTheTriggers();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(first.frames == second.frames);
  EXPECT_TRUE(first.afterRestart == second.afterRestart);
}

}  // namespace
}  // namespace demo_compartment_stream_test
