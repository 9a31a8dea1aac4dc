// The demo level's parachute drop as the game plays it: started from the level's
// second player start (`kestrel --start 1`), the player swaps his rifle for the
// parachute, the chute opens, the free fall draws him towards the drop zone, the
// cylinder and the gust push him, the stick steers him (parachute_input.txt), and he
// lands in the drop zone, the rifle back in hand. The canopy's phantom exists from
// the opening to the landing. The drop is played twice and gives the same frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "game/CheckpointMgr.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/PortPlayer.h"
#include "input/SimulatedInput.h"
#include "platform/host/HostOptions.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/airdrop/ConstraintPlanner.h"
#include "player/Player/Player.h"
#include "player/level/PlayerCheckpoint.h"
#include "player/body/PlayerLegs.h"
#include "player/state/PlayerState.h"
#include "render/CCamera.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/hud/CHudCamera.h"
#include "ui/CStaticScreen.h"

namespace {

namespace wpad = kestrel::wpad;

using DropRemote = kestrel::test::FramedInputFile;

struct DropFrame {
  CVector3 position;
  uint32_t state = 0;
  bool parachuting = false;
  bool canopy = false;  // the canopy's phantom exists
  float heading = 0.0f;
  int viewMode = 0;
  uint32_t weapon = 0;
  int constraints = 0;
  bool legs = false;  // the player has his first-person legs, hanging from him
};

std::vector<DropFrame> Drop(int frames, std::string* startName) {
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::LoadInputFile(KESTREL_SOURCE_DIR "/tests/app/parachute_input.txt", &changes, &error)) << error;
  DropRemote remote(std::move(changes));
  const kestrel::host::HostOptions saved = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = saved;
  options.start = 1;
  kestrel::host::SetHostOptions(options);
  Gameloop_BeginLevel();
  if (Player* player = kestrel::test::LocalPlayerOfPort(0)) {
    *startName = player->GetSpawnTrigger() != nullptr ? player->GetSpawnTrigger()->GetName() : "";
    EXPECT_GT(player->GetHealth(), 0.0f) << "a player without health switches no weapon";
  }
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  std::vector<DropFrame> drop;
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    DropFrame step;
    step.position = player->GetPosition();
    step.state = PlayerState::Of(*player) != nullptr ? PlayerState::Of(*player)->GetCurrentStateId() : 0;
    step.parachuting = player->IsEnabled(IAvatarContext::kParachutingFlag);
    step.canopy = player->GetParachute().phantom != 0;
    step.heading = player->GetParachute().heading;
    step.viewMode = player->GetViewMode();
    step.weapon = player->GetCurrentPlayerWeaponNameCrc();
    step.constraints = AirDrop::ConstraintPlanner::Instance()->GetNumConstraints();
    const PlayerLegs* legs = player->GetLegs();
    step.legs = legs != nullptr && legs->GetParent() == player && legs->GetDefinition() != nullptr;
    drop.push_back(step);
  }
  kestrel::test::EndLevelPlayedFromInput();
  kestrel::host::SetHostOptions(saved);
  return drop;
}

uint64_t Hash(const std::vector<DropFrame>& drop) {
  uint64_t hash = 1469598103934665603ull;
  for (const DropFrame& frame : drop) {
    const float values[4] = {frame.position.x, frame.position.y, frame.position.z, frame.heading};
    unsigned char bytes[sizeof values + sizeof frame.state];
    std::memcpy(bytes, values, sizeof values);
    std::memcpy(bytes + sizeof values, &frame.state, sizeof frame.state);
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  }
  return hash;
}

TEST(PlayerParachuteDrop, TheSecondStartDropsThePlayerIntoTheDropZoneTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  std::string startName;
  const std::vector<DropFrame> drop = Drop(900, &startName);
  ASSERT_EQ(drop.size(), 900u);
  EXPECT_EQ(startName, "DropStart");
  // The drop begins with the level: the parachute in hand, the parachute view.
  EXPECT_TRUE(drop[0].parachuting);
  EXPECT_EQ(drop[0].weapon, PlayerWeaponObject::kParachuteDefinition);
  EXPECT_EQ(drop[0].viewMode, Player::kViewParachuteFall);
  // The chute opens; its phantom is there from then until the landing, and only then.
  size_t opened = 0;
  while (opened < drop.size() && !drop[opened].canopy) ++opened;
  size_t landed = opened;
  while (landed < drop.size() && drop[landed].parachuting) ++landed;
  ASSERT_LT(opened, 30u);
  ASSERT_LT(landed, drop.size());
  EXPECT_EQ(drop[opened].state, PlayerState::AirDropControlledFallId());
  for (size_t i = 0; i < drop.size(); ++i) EXPECT_EQ(drop[i].canopy, i >= opened && i < landed) << i;
  // His legs, the legs record his start names, show from the chute's opening (before
  // the canopy has unfolded) until the landing is over, and only then.
  size_t legsFrom = 0;
  while (legsFrom < drop.size() && !drop[legsFrom].legs) ++legsFrom;
  size_t legsTo = legsFrom;
  while (legsTo < drop.size() && drop[legsTo].legs) ++legsTo;
  EXPECT_LE(legsFrom, opened);
  EXPECT_GT(legsTo, landed) << "the landing is over a second after the touch-down";
  for (size_t i = legsTo; i < drop.size(); ++i) EXPECT_FALSE(drop[i].legs) << i;
  // Under the canopy 60 units up he falls at the tuning's 6 units a second: ten seconds.
  EXPECT_NEAR(static_cast<float>(landed) / 30.0f, 10.0f, 1.5f);
  // Tilted forward he glides east, his heading; twisted he turns to his right.
  EXPECT_GT(drop[130].position.x - drop[40].position.x, 2.0f);
  EXPECT_LT(drop[160].heading, drop[130].heading - 0.5f);
  // The gust from the north carries him south.
  EXPECT_LT(drop[210].position.y, 12.0f);
  // He lands in the drop zone, on the ground, and holds his rifle again.
  const DropFrame& last = drop.back();
  EXPECT_LT(std::hypot(last.position.x + 40.0f, last.position.y - 20.0f), 10.0f)
      << last.position.x << " " << last.position.y;
  EXPECT_NEAR(last.position.z, 0.0f, 0.05f);
  EXPECT_EQ(last.state, PlayerState::IdleId());
  EXPECT_EQ(last.viewMode, Player::kViewFirstPerson);
  EXPECT_EQ(last.weapon, ZQ::CRC32::CalcString("PlayerRifle"));
  EXPECT_EQ(last.constraints, 0);
  EXPECT_TRUE(AirDrop::ConstraintPlanner::Instance()->IsStopped());
  // The same drop again, frame for frame.
  std::string again;
  EXPECT_EQ(Hash(Drop(900, &again)), Hash(drop));
}

// A player brought back from death under his open chute comes back on his feet: his
// weapons are given again and his legs, which only the landing would have taken, go.
TEST(PlayerParachuteDrop, ThePlayerComesBackWithoutTheLegsOfHisDrop) {
  kestrel::test::StartProgramOnDemoDisc();
  const kestrel::host::HostOptions saved = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = saved;
  options.start = 1;
  kestrel::host::SetHostOptions(options);
  Gameloop_BeginLevel();
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->GetLegsType(), ZQ::CRC32::CalcString("PlayerLegs"));
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < 60 && player->GetLegs() == nullptr; ++frame) Gameloop_Update(&g_StaticScreen);
  ASSERT_NE(player->GetLegs(), nullptr);
  player->Respawn();
  EXPECT_EQ(player->GetLegs(), nullptr);
  EXPECT_EQ(player->GetLegsType(), ZQ::CRC32::CalcString("PlayerLegs")) << "given again with the weapons";
  for (int frame = 0; frame < 10; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(player->GetLegs(), nullptr);
  Game::s_Game.gameFlow.inPlay = 0;
  kestrel::test::EndLevelByChangeRequest();
  kestrel::host::SetHostOptions(saved);
}

// A checkpoint taken under the open canopy and restored there: the fall goes on with
// his legs and the parachute in hand, the HUD hidden, and the landing gives him his
// rifle and the HUD back.
TEST(PlayerParachuteDrop, ACheckpointRestoredUnderTheCanopyGoesOnWithTheFall) {
  kestrel::test::StartProgramOnDemoDisc();
  const kestrel::host::HostOptions saved = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = saved;
  options.start = 1;
  kestrel::host::SetHostOptions(options);
  Gameloop_BeginLevel();
  Player* player = kestrel::test::LocalPlayerOfPort(0);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->GetCamera(), nullptr);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < 60 && player->GetParachute().phantom == 0; ++frame) Gameloop_Update(&g_StaticScreen);
  ASSERT_NE(player->GetParachute().phantom, 0u);
  SCheckpointPlayerDetails details;
  PlayerCheckpoint::Fill(*player, details);
  EXPECT_EQ(details.currentWeapon, PlayerWeaponObject::kParachuteDefinition);
  player->DestroyPlayerLegs();
  ASSERT_TRUE(PlayerCheckpoint::Apply(*player, details));
  EXPECT_EQ(PlayerState::Of(*player)->GetCurrentStateId(), PlayerState::AirDropControlledFallId());
  EXPECT_TRUE(player->IsEnabled(IAvatarContext::kParachutingFlag));
  EXPECT_NE(player->GetLegs(), nullptr);
  EXPECT_EQ(player->GetCurrentPlayerWeaponNameCrc(), PlayerWeaponObject::kParachuteDefinition);
  EXPECT_FALSE(HudOf(player->GetCamera())->IsDrawEnabled());
  int frame = 0;
  for (; frame < 900 && PlayerState::Of(*player)->GetCurrentStateId() != PlayerState::IdleId(); ++frame) {
    Gameloop_Update(&g_StaticScreen);
  }
  EXPECT_LT(frame, 900) << "he lands";
  EXPECT_FALSE(player->IsEnabled(IAvatarContext::kParachutingFlag));
  EXPECT_EQ(player->GetCurrentPlayerWeaponNameCrc(), ZQ::CRC32::CalcString("PlayerRifle"));
  EXPECT_TRUE(HudOf(player->GetCamera())->IsDrawEnabled());
  Game::s_Game.gameFlow.inPlay = 0;
  kestrel::test::EndLevelByChangeRequest();
  kestrel::host::SetHostOptions(saved);
}

}  // namespace
