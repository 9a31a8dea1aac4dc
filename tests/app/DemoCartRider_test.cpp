// A soldier riding the demo level's cart plays the animations a script names, as the
// game loop runs the level from an input file (still_input.txt: the player stands
// still): the rider, made beside the cart, is attached to it by the attach message a
// script sends; he takes the cart's seat (the rig of his archetype's type in the
// cart's rig collection); once the set-state message names the animation tactic and
// the ducking step, he plays that step once at the seat with his weapon hidden, and
// his request then holds the played marker. Two runs give the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/tactics/AnimationTactic.h"
#include "ai/tactics/CCinematicAction.h"
#include "ai/rigs/IRigCollection.h"
#include "ai/nav/IRigInstance.h"
#include "ai/agent/SoldierAI.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "core/VOP.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "tests/support/DataEvent.h"

namespace demo_cart_rider_test {
namespace {

using AI::Creative::AnimationTactic;

constexpr uint32_t kSeatType = NameCrc("Rider");
constexpr uint32_t kDuck = NameCrc("RIDER-DUCK");
// The script names the step at this frame.
constexpr int kScriptFrame = 60;

using testsupport::DataEvent;

struct RiderFrame {
  CVector3 position;
  bool onCart = false;        // attached to the cart
  uint32_t rig = 0;           // the type of the rig he holds; 0 for none
  CVector3 seatAt;            // where that rig stands
  bool seatLockedByHim = false;
  uint32_t sceneStep = 0;     // the animation of his first action when it is a cinematic
  uint32_t request = 0;       // the second word of his request
  bool weaponHidden = false;
};

bool WeaponHidden(const CSoldierObject& soldier) {
  for (int slot = 0; slot < CSoldierObject::kNumAttachments; ++slot) {
    if ((soldier.GetAttachment(slot).flags & CSoldierObject::Attachment::kHidden) != 0) return true;
  }
  return false;
}

std::vector<RiderFrame> Ride(int frames) {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  SmartObject::Instance* cart = SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("Cart"));
  CSoldierObject* rider = testsupport::CreateLevelSoldier("CartRider1");
  EXPECT_NE(cart, nullptr);
  EXPECT_NE(rider, nullptr);
  std::vector<RiderFrame> run;
  if (cart == nullptr || rider == nullptr) {
    kestrel::test::EndLevelPlayedFromInput();
    return run;
  }
  EXPECT_NE(cart->GetRigCollection(), nullptr) << "the cart carries no rigs";
  DataEvent attach(CSoldierObject::kAttachSoldierEvent, cart);
  rider->HandleEventOrMessage(attach);
  auto* request = static_cast<CSoldierObject::SetStateData*>(VOP_alloc("test rider request", sizeof(CSoldierObject::SetStateData), 0));
  EXPECT_NE(request, nullptr);
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == kScriptFrame && request != nullptr) {
      request->words[0] = AnimationTactic::kRegistryKey;
      request->words[1] = kDuck;
      request->interrupt = 1;
      DataEvent named(CSoldierObject::kSetSoldierStateEvent, request);
      rider->HandleEventOrMessage(named);
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    SoldierAI& agent = rider->GetAgent();
    RiderFrame now;
    now.position = rider->GetPosition();
    now.onCart = rider->GetParent() == cart;
    const AI::RuntimeRig::IRigInstance* rig = agent.GetRigController().GetRig();
    now.rig = rig != nullptr ? rig->GetType() : 0;
    if (rig != nullptr) rig->GetPosition(now.seatAt);
    now.seatLockedByHim = rig != nullptr && rig->GetLockedBy() == &agent.GetRigController();
    const AIAction* first = agent.Actions().GetNumActions() > 0 ? agent.Actions().GetAction(0) : nullptr;
    now.sceneStep = first != nullptr && first->GetType() == CCinematicAction::kType ? first->GetProtocol() : 0;
    now.request = agent.GetRequestWord(1);
    now.weaponHidden = WeaponHidden(*rider);
    run.push_back(now);
  }
  VOP_free(request);
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool SameFrames(const std::vector<RiderFrame>& a, const std::vector<RiderFrame>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::memcmp(&a[i].position, &b[i].position, sizeof(CVector3)) != 0 || a[i].onCart != b[i].onCart ||
        a[i].rig != b[i].rig || a[i].seatLockedByHim != b[i].seatLockedByHim ||
        a[i].sceneStep != b[i].sceneStep || a[i].request != b[i].request ||
        a[i].weaponHidden != b[i].weaponHidden) {
      return false;
    }
  }
  return true;
}

TEST(DemoCartRider, ARiderOnTheCartTakesItsSeatAndPlaysTheStepAScriptNamesOnceTwiceAlike) {
  constexpr int kFrames = 240;
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<RiderFrame> run = Ride(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  int seated = -1;
  int scenesStarted = 0;
  for (size_t frame = 0; frame < run.size(); ++frame) {
    const RiderFrame& now = run[frame];
    EXPECT_TRUE(now.onCart) << "frame " << frame;
    if (seated < 0 && now.rig == kSeatType && now.seatLockedByHim) seated = static_cast<int>(frame);
    if (static_cast<int>(frame) < kScriptFrame) {
      EXPECT_EQ(now.sceneStep, 0u) << "a step before the script named one, frame " << frame;
    }
    if (now.sceneStep == kDuck && (frame == 0 || run[frame - 1].sceneStep != kDuck)) ++scenesStarted;
    // Playing the step (from its second frame, once its first has let the anchor
    // hold), he is on the seat (0.6 up on the cart's bed), not at the cart's origin.
    if (now.sceneStep == kDuck && frame > 0 && run[frame - 1].sceneStep == kDuck) {
      EXPECT_LT((now.position - now.seatAt).Length(), 0.05f) << "frame " << frame;
    }
  }
  ASSERT_GE(seated, 0) << "he never took the cart's seat";
  EXPECT_LT(seated, kScriptFrame);
  EXPECT_EQ(scenesStarted, 1) << "the named step is played once";
  EXPECT_EQ(run.back().rig, kSeatType) << "he stays on the seat";
  EXPECT_EQ(run.back().request, AnimationTactic::kPlayedMarker);
  EXPECT_TRUE(run.back().weaponHidden);
  EXPECT_FALSE(run[kScriptFrame - 1].weaponHidden) << "his weapon is hidden only for the step";
  kestrel::test::StartProgramOnDemoDisc();
  EXPECT_TRUE(SameFrames(Ride(kFrames), run)) << "the second run differs";
}

}  // namespace
}  // namespace demo_cart_rider_test
