// The demo level walked as the game plays it: an input file (walk_input.txt) drives
// the player through the frame loop from the level's player start, tuned by the
// level's tuning object, turning it round into the southern strip, up the ramp onto
// the platform past the mounted gun (whose prompt it is offered), off its edge, under
// the low block and into the next column of rooms, where it jumps, walks backwards and
// steps aside. The walk is played twice and gives the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ai/rigs/MMGPoint.h"
#include "core/CRC32.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/ControllerTuning.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/PortPlayer.h"
#include "input/SimulatedInput.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/Player/Player.h"
#include "player/state/PlayerState.h"
#include "player/tuning/PlayerTuning.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"
#include "world/CWorldObject.h"

namespace {

namespace wpad = kestrel::wpad;

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

using WalkRemote = kestrel::test::FramedInputFile;

struct WalkFrame {
  CVector3 position;
  float yaw = 0.0f;
  int stance = 0;
  float fallDamage = 0.0f;
  int32_t prompt = 0;  // the prompt in focus
  std::string columns;
};

std::string Columns() {
  std::string columns;
  for (int32_t x = 0; x < 6; ++x) {
    int held = 0;
    for (int32_t y = 0; y < 3; ++y) held += g_pWorld->GetDetailCompartment(x, y) != nullptr ? 1 : 0;
    columns += held == 3 ? 'x' : held == 0 ? '.' : '?';
  }
  return columns;
}

std::vector<WalkFrame> Walk(int frames) {
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::LoadInputFile(KESTREL_SOURCE_DIR "/tests/app/walk_input.txt", &changes, &error)) << error;
  WalkRemote remote(std::move(changes));
  const PlayerTuning saved = g_playerTuning;
  const ControllerTuning savedController = g_controllerTuning;
  Gameloop_BeginLevel();
  // The level's tuning object has retuned the player, and its player start placed it.
  EXPECT_EQ(g_playerTuning.backSpeed, 2.5f);
  EXPECT_EQ(g_playerTuning.jumpSpeed, 5.0f);
  if (const Player* player = kestrel::test::LocalPlayerOfPort(0)) {
    EXPECT_TRUE(player->GetSpawnTrigger() != nullptr && std::strcmp(player->GetSpawnTrigger()->GetName(), "PlayerStart") == 0);
  }
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<WalkFrame> walk;
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    const CSAEntry* prompt = const_cast<Player*>(player)->GetCSA();
    walk.push_back({player->GetPosition(), player->GetYaw(), player->GetStance(), player->Movement().GetLastFallDamage(),
                    prompt != nullptr ? prompt->id : 0, Columns()});
  }
  kestrel::test::EndLevelPlayedFromInput();
  g_playerTuning = saved;
  g_controllerTuning = savedController;
  return walk;
}

// The hash of a walk's frames: every frame's position, yaw and stance, bit for bit.
uint64_t Hash(const std::vector<WalkFrame>& walk) {
  uint64_t hash = 1469598103934665603ull;
  for (const WalkFrame& frame : walk) {
    const float values[4] = {frame.position.x, frame.position.y, frame.position.z, frame.yaw};
    unsigned char bytes[sizeof values + sizeof frame.stance];
    std::memcpy(bytes, values, sizeof values);
    std::memcpy(bytes + sizeof values, &frame.stance, sizeof frame.stance);
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

TEST(PlayerWalk, ThePlayerWalksTheCourseTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<WalkFrame> walk = Walk(1300);
  ASSERT_EQ(walk.size(), 1300u);
  // At the start, facing north: the prompt east of the strip is not faced.
  EXPECT_EQ(walk[20].columns, ".xxxxx");
  EXPECT_EQ(walk[20].yaw, 0.0f);
  EXPECT_EQ(walk[20].prompt, 0);
  // The Nunchuk's jerk turns the player half round; it walks south through the doorway.
  EXPECT_NEAR(walk[40].yaw, kPi, 1e-4f);
  EXPECT_LT(walk[430].position.y, -50.5f);
  EXPECT_NEAR(walk[430].position.x, 0.0f, 1.0f);
  // Turned east with the pointer.
  EXPECT_NEAR(walk[590].yaw, 3.0f * kHalfPi, 0.03f);
  // On the platform, within reach of the mounted gun and looking at it from behind,
  // the gun's mount prompt is the list's choice; before and past it there is none.
  EXPECT_EQ(walk[780].prompt, 0);
  EXPECT_EQ(walk[800].prompt, static_cast<int32_t>(ZQ::CRC32::CalcString("PlatformGun")));
  EXPECT_EQ(walk[820].prompt, 0);
  // Up the ramp (2 over 10) onto the platform.
  EXPECT_NEAR(walk[720].position.z, 2.0f * (walk[720].position.x - 10.0f) / 10.0f, 0.12f) << walk[720].position.x;
  EXPECT_NEAR(walk[800].position.z, 2.01f, 0.02f);
  // Off its far side: fallen 2 to the floor, which does no damage.
  EXPECT_GT(walk[850].position.x, 30.0f);
  EXPECT_NEAR(walk[850].position.z, 0.01f, 0.02f);
  EXPECT_EQ(walk[850].fallDamage, 0.0f);
  // Standing, the low block stops the player; crouched, it passes under and stands up
  // beyond it.
  EXPECT_GT(walk[920].position.x, 39.5f);
  EXPECT_LT(walk[920].position.x, 39.75f);
  EXPECT_EQ(walk[920].stance, Player::kStanceStanding);
  EXPECT_EQ(walk[1020].stance, Player::kStanceCrouching);
  EXPECT_GT(walk[1020].position.x, 44.3f);
  EXPECT_EQ(walk[1040].stance, Player::kStanceStanding);
  // On into the next column of rooms: the first column goes; the prompt, passed, is
  // behind the player.
  EXPECT_GT(walk[1159].position.x, 60.0f);
  EXPECT_NEAR(walk[1159].position.y, -66.5f, 1.0f);
  EXPECT_EQ(walk[1159].columns, "..xxxx");
  EXPECT_EQ(walk[1159].prompt, 0);
  // Standing still it jumps: about 0.56 up and down again within a third of a second.
  float top = 0.0f;
  for (int frame = 1159; frame < 1180; ++frame) top = std::max(top, walk[frame].position.z);
  EXPECT_NEAR(top, 0.57f, 0.03f);
  EXPECT_NEAR(walk[1180].position.z, 0.01f, 0.02f);
  EXPECT_EQ(walk[1180].position.x, walk[1159].position.x);
  // Backwards at 2.5 a second for a second, then sideways to its right (south) at 3.
  EXPECT_NEAR(walk[1229].position.x - walk[1199].position.x, -2.5f, 0.1f);
  EXPECT_NEAR(walk[1259].position.y - walk[1229].position.y, -3.0f, 0.1f);
  EXPECT_EQ(walk[1299].position.y, walk[1260].position.y);
  // The same input, the same frames.
  EXPECT_EQ(Hash(Walk(1300)), Hash(walk));
}

// Standing on the platform behind the mounted gun and looking at it, the player is
// offered its prompt; the action button mounts the gun, and again leaves it.
TEST(PlayerWalk, TheActionButtonMountsTheGunOfThePromptAndLeavesIt) {
  kestrel::test::StartProgramOnDemoDisc();
  Gameloop_BeginLevel();
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  kestrel::test::PoseAvatar(*player, CVector3(25.5f, -66.5f, 2.0f), 270.0f);
  for (int frame = 0; frame < 8; ++frame) Gameloop_Update(&g_StaticScreen);
  const CSAEntry* prompt = player->GetCSA();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->id, static_cast<int32_t>(ZQ::CRC32::CalcString("PlatformGun")));
  TriggerObject* gunTrigger = nullptr;
  for (int index = 0; GetTrigger(index) != nullptr; ++index) {
    if (std::strcmp(GetTrigger(index)->GetName(), "PlatformGun") == 0) gunTrigger = GetTrigger(index);
  }
  ASSERT_NE(gunTrigger, nullptr);
  AI::RuntimeRig::MMGPoint* gun = AI::RuntimeRig::MMGPoint::Of(gunTrigger->GetBSObject());
  ASSERT_NE(gun, nullptr);
  player->TriggerScriptEvent(PlayerEvents::kEventPlayerCSA, nullptr);
  EXPECT_TRUE(player->IsEnabled(IAvatarContext::kMountedGunFlag));
  EXPECT_STREQ(gun->GetStateName(), "Mounted");
  EXPECT_EQ(player->GetMMGPoint(), gun);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(player->GetCSA(), nullptr) << "the gun's prompts go while it is manned";
  player->TriggerScriptEvent(PlayerEvents::kEventPlayerCSA, nullptr);
  EXPECT_FALSE(player->IsEnabled(IAvatarContext::kMountedGunFlag));
  EXPECT_STREQ(gun->GetStateName(), "Active");
  kestrel::test::EndLevelByChangeRequest();
}

}  // namespace
