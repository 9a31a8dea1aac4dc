// The demo level walked as the game plays it: an input file (walk_input.txt) drives
// the player through the frame loop from its start, turning it east and walking it up
// the ramp, off the ledge, under the low block and into the next rooms. The walk is
// played twice and gives the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/PortPlayer.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/Player.h"
#include "player/PlayerTuning.h"
#include "script/TriggerObject.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"
#include "world/CWorldObject.h"

namespace {

namespace wpad = kestrel::wpad;

constexpr int32_t kPromptId = 0x57414C4B;
constexpr float kHalfPi = 1.5707964f;

// The remote on channel 0 played from the walk's input file, one step a frame.
class WalkRemote : public wpad::InputSource {
 public:
  explicit WalkRemote(std::vector<wpad::InputChange> changes) : m_file(std::move(changes)) {}
  wpad::RemoteSample Sample(int32_t channel, int64_t) override { return m_file.Sample(channel, frame); }
  int64_t frame = 0;

 private:
  wpad::InputFileSource m_file;
};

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

// The level's tuning object: a level's property data would carry one; the program
// reads none, so the walk hands it to the "PlayerTuning" callback as the trigger system
// would. It gives the crouch its speed.
void ApplyLevelTuning() {
  TriggerObject tuning;
  FlexProp& property = tuning.GetProperty();
  property.SetName("WalkTuning");
  property.SetFloat(0x6A6733EF, 4.0f);   // run speed
  property.SetFloat(0x1B424119, 2.0f);   // back speed
  property.SetFloat(0x1DBAE33B, 3.0f);   // side speed
  property.SetFloat(0x00513ED6, 10.0f);  // jump and climb speed
  property.SetFloat(0x72F145A7, 2.0f);   // crouched speeds
  property.SetFloat(0x635D1ECD, 1.5f);
  property.SetFloat(0x546B4158, 1.5f);
  property.SetFloat(0x8EAB772B, 70.0f);  // field of view
  property.SetFloat(0x8D4B6DBD, 2.0f);   // falls
  property.SetFloat(0x5A1ABFE0, 5.0f);
  property.SetFloat(0x14423C07, 5.0f);
  property.SetFloat(0xC313EE5A, 10.0f);
  property.SetFloat(0x63450C91, 10.0f);
  property.SetFloat(0xB414DECC, 20.0f);
  BuildTuningVariables(&tuning);
}

std::vector<WalkFrame> Walk(int frames) {
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::LoadInputFile(KESTREL_SOURCE_DIR "/tests/app/walk_input.txt", &changes, &error)) << error;
  WalkRemote remote(std::move(changes));
  const PlayerTuning saved = g_playerTuning;
  ApplyLevelTuning();
  Gameloop_BeginLevel();
  wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  // A prompt offered at the course's far end, to be faced (as an offering object
  // adds it).
  if (Player* player = PlayerOfPort(0)) {
    player->AddCSA(CSAEntry(kPromptId, 5, "Use", CSAEntry::CSAGetIconCRC(2), true, true, 2, CVector3(50.0f, 0.0f, 1.35f),
                            CVector3(0.0f, 1.0f, 0.0f), 0.0f, nullptr));
  }
  std::vector<WalkFrame> walk;
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    const Player* player = PlayerOfPort(0);
    if (player == nullptr) break;
    const CSAEntry* prompt = const_cast<Player*>(player)->GetCSA();
    walk.push_back({player->GetPosition(), player->GetYaw(), player->GetStance(), player->GetLastFallDamage(),
                    prompt != nullptr ? prompt->id : 0, Columns()});
  }
  Game::s_Game.gameFlow.inPlay = 0;
  wpad::SetChannelSource(0, wpad::IdleRemoteSource());
  kestrel::test::EndLevelByChangeRequest();
  g_playerTuning = saved;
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

TEST(DemoWalk, ThePlayerWalksTheCourseTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<WalkFrame> walk = Walk(700);
  ASSERT_EQ(walk.size(), 700u);
  // Facing north at the start the prompt in the east is not faced; turned east, it is.
  EXPECT_EQ(walk[20].prompt, 0);
  EXPECT_EQ(walk[20].columns, ".xxxxx");
  EXPECT_NEAR(walk[75].yaw, -kHalfPi, 0.02f);
  EXPECT_EQ(walk[75].prompt, kPromptId);
  // Up the ramp and on the ledge, 3 above the floor.
  EXPECT_NEAR(walk[240].position.z, 3.0f * (walk[240].position.x - 14.0f) / 12.0f, 0.15f) << walk[240].position.x;
  EXPECT_NEAR(walk[290].position.z, 3.01f, 0.05f);
  // Off the ledge: fallen to the floor, with the fall's damage.
  EXPECT_NEAR(walk[345].position.z, 0.01f, 0.02f);
  EXPECT_GT(walk[345].fallDamage, Player::FallDamage(2.7f));
  // Standing, the low block stops the player; crouched, it passes under.
  EXPECT_LT(walk[375].position.x, 35.75f);
  EXPECT_GT(walk[375].position.x, 35.5f);
  EXPECT_EQ(walk[470].stance, Player::kStanceCrouching);
  EXPECT_GT(walk[470].position.x, 40.3f);
  EXPECT_EQ(walk[500].stance, Player::kStanceStanding);
  // On into the next column of rooms: the first column goes; the prompt, behind, is lost.
  EXPECT_GT(walk[699].position.x, 60.0f);
  EXPECT_NEAR(walk[699].position.y, 0.0f, 1.0f);
  EXPECT_EQ(walk[699].columns, "..xxxx");
  EXPECT_EQ(walk[699].prompt, 0);
  // The same input, the same frames.
  EXPECT_EQ(Hash(Walk(700)), Hash(walk));
}

}  // namespace
