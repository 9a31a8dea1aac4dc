// Level 2_2's presentation triggers as the game loop plays them from the yard's input
// file: the tutorial pop-up shows as the player starts and pauses the game until the
// input answers it, the blast shakes the camera
// (and blurs the view) once as he walks past it, weakened by his distance from it,
// the bank trigger north of the start has the yard's second streamed clip bank loaded
// as he walks into it, the guard's watch holds the guard standing at his post, and the
// watch post is offered to the player's look-at. Two runs give the same frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/BankManager.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "effects/MotionBlur.h"
#include "game/flow/Game.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "platform/wpad/HostInput.h"
#include "player/control/LookAtController.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "script/presentation/AnimationActionTrigger.h"
#include "script/presentation/LookAtTrigger.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"
#include "ui/hud/TutorialTextManager.h"

namespace demo_yard_presentation_test {
namespace {

namespace wpad = kestrel::wpad;

constexpr int kFrames = 120;

BSObject* ObjectNamed(const char* name) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) == name) return (*trigger)->GetBSObject();
  }
  return nullptr;
}

std::string StateOf(const char* name) {
  const BSObject* object = ObjectNamed(name);
  const IEventReceiver* machine = object != nullptr ? object->GetStateMachine(0) : nullptr;
  const char* state = machine != nullptr ? machine->GetStateName() : nullptr;
  return state != nullptr ? state : "none";
}

struct Frame {
  float y = 0.0f;
  bool tutorialShowing = false;
  std::string tutorial, blast;
  float shakeMagnitude = 0.0f;
  float shakeLeft = 0.0f;
  bool blurring = false;
  int lookAtTargets = 0;
  int32_t bank = -1;  // the streamed bank loaded
  int held = -1;      // the soldiers the guard's watch holds
  bool operator==(const Frame&) const = default;
};

struct YardRun {
  std::vector<Frame> frames;
  std::string tutorialTitle;
  bool watchPostOffered = false;
};

YardRun PlayTheYard() {
  YardRun run;
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/yard_presentation_input.txt");
  kestrel::test::PlayWithTutorialPopUps();
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const auto* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    Frame seen;
    seen.y = player->GetPosition().y;
    const TutorialTextManager* texts = TutorialTextManager::GetSingleton();
    seen.tutorialShowing = texts != nullptr && texts->IsShowing();
    seen.tutorial = StateOf("YardTutorial");
    seen.blast = StateOf("YardBlast");
    if (CCamera* camera = CScene::g_scene.GetCamera(0)) {
      seen.shakeMagnitude = camera->GetShaker().GetMagnitude();
      seen.shakeLeft = camera->GetShaker().GetRemainingTime();
    }
    seen.blurring = MotionBlur::IsBlurring();
    const auto* lookAt = CinematicTools::LookAtController::m_pLookAtController;
    seen.lookAtTargets = lookAt != nullptr ? lookAt->GetNumTargets() : 0;
    seen.bank = AnimStream::BankManager::GetLoadedBankNumber();
    if (const AnimationActionTrigger* watch = AnimationActionTrigger::Of(ObjectNamed("GuardWatch"))) {
      seen.held = watch->GetHeldCount();
    }
    run.frames.push_back(seen);
  }
  if (const TutorialTextManager* texts = TutorialTextManager::GetSingleton()) run.tutorialTitle = texts->GetTitleText();
  const auto* lookAt = CinematicTools::LookAtController::m_pLookAtController;
  const LookAtTrigger* post = LookAtTrigger::Of(ObjectNamed("YardWatchPost"));
  run.watchPostOffered = lookAt != nullptr && post != nullptr && lookAt->GetNumTargets() > 0 &&
                         lookAt->GetTarget(0) == const_cast<LookAtTrigger*>(post)->GetTarget();
  Game::s_Game.gameFlow.changeRequested = 1;
  Gameloop_PlayLevel();
  Gameloop_EndLevel();
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

TEST(DemoYardPresentation, TutorialAtTheStartTheBlastShakesOnceAndTheWatchPostIsOffered) {
  const YardRun run = PlayTheYard();
  ASSERT_EQ(run.frames.size(), static_cast<size_t>(kFrames));
  // The player starts inside the tutorial's volume: its pop-up shows from the start.
  EXPECT_TRUE(run.frames[2].tutorialShowing);
  EXPECT_EQ(run.frames[2].tutorial, "InactiveState");
  EXPECT_EQ(run.tutorialTitle, "zzzTITLE");  // the level's strings do not hold it
  // The player stands still while it pauses the game; A let go at frame 13 answers it.
  EXPECT_FLOAT_EQ(run.frames[12].y, run.frames[2].y);
  EXPECT_TRUE(run.frames[12].tutorialShowing);
  EXPECT_FALSE(run.frames[14].tutorialShowing);
  // The blast fires once as the player enters its volume (y 4 to 8), then is deaf.
  int shook = -1;
  for (int frame = 0; frame < kFrames && shook < 0; ++frame) {
    if (run.frames[frame].blast == "Deaf") shook = frame;
  }
  ASSERT_GT(shook, 0);
  EXPECT_GE(run.frames[shook].y, 4.0f - 0.3f);
  EXPECT_LE(run.frames[shook].y, 8.0f);
  for (int frame = 0; frame < shook; ++frame) EXPECT_EQ(run.frames[frame].blast, "Enabled") << frame;
  // Within 8 units of the blast the shake is not weakened (halved): started at 0.5, it
  // has run down for part of a frame; one second of shaking.
  EXPECT_GT(run.frames[shook].shakeMagnitude, 0.45f);
  EXPECT_LE(run.frames[shook].shakeMagnitude, 0.5f);
  EXPECT_GT(run.frames[shook].shakeLeft, 0.0f);
  EXPECT_LE(run.frames[shook].shakeLeft, kTicksPerSecond);
  EXPECT_TRUE(run.frames[shook].blurring);
  EXPECT_FLOAT_EQ(run.frames[shook - 1].shakeLeft, 0.0f);
  // The level loads the first streamed bank; walking into the bank trigger's volume
  // (y 1 to 5) has the second one loaded (none is loaded while it is read), which
  // stays.
  EXPECT_EQ(run.frames[0].bank, 1);
  int banked = -1;
  for (int frame = 0; frame < kFrames && banked < 0; ++frame) {
    if (run.frames[frame].bank == 2) banked = frame;
  }
  ASSERT_GT(banked, 0);
  EXPECT_GE(run.frames[banked].y, 1.0f - 0.3f);
  for (int frame = 0; frame < banked; ++frame) {
    EXPECT_TRUE(run.frames[frame].bank == 1 || run.frames[frame].bank == -1) << frame;
    if (run.frames[frame].y < 1.0f - 0.3f) {
      EXPECT_EQ(run.frames[frame].bank, 1) << frame;
    }
  }
  for (int frame = banked; frame < kFrames; ++frame) EXPECT_EQ(run.frames[frame].bank, 2) << frame;
  // The guard stands in his watch's volume from the start: held, he stays held.
  EXPECT_EQ(run.frames[2].held, 1);
  EXPECT_EQ(run.frames[kFrames - 1].held, 1);
  EXPECT_TRUE(run.watchPostOffered);
  EXPECT_EQ(run.frames[kFrames - 1].lookAtTargets, 1);
  // The same input plays the same frames.
  const YardRun again = PlayTheYard();
  EXPECT_EQ(again.frames, run.frames);
}

}  // namespace
}  // namespace demo_yard_presentation_test
