// Level 2_1's reinforcements as the game loop plays them (reinforcements_input.txt):
// the player walks through the gate line east of the farmhouse, and the spawner behind
// it sends its two Axis riflemen at once; felled, each leaves a carbine and counts once
// on the reinforcement tally, and the spawner is left empty; standing by a carbine the
// player swaps his rifle for it with the action button and fires it. Two runs give the
// same frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "objects/CStaticObject.h"
#include "objects/DumpObjects.h"
#include "objects/ObjectCreation.h"
#include "objects/StaticObjectFactory.h"
#include "player/Player/Player.h"
#include "scene/DamageEvent.h"
#include "script/triggers/Counter.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace demo_reinforcements_test {
namespace {

namespace wpad = kestrel::wpad;

constexpr int kFrames = 460;
// 6 south of the gate's centre (60, 34), facing north.
const CVector3 kStart(60.0f, 28.0f, 0.0f);
// The frame the test fells the riflemen, and the frame it stands the player on a carbine.
constexpr int kFellFrame = 80;
constexpr int kStandFrame = 280;
// How far south of the carbine the player stands: within its pickup sphere, clear of its
// body.
constexpr float kBesideCarbine = 0.4f;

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

int TallyCount() {
  const Counter* tally = Counter::Of(ObjectNamed("ReinforcementTally"));
  return tally != nullptr ? tally->GetCount() : -1;
}

// The carbines lying in the world, oldest first.
std::vector<CVector3> CarbinesLying() {
  std::vector<CVector3> lying;
  const uint32_t carbine = testsupport::NameId("PlayerCarbine");
  for (const DumpObject* dump = CDumpObjectContainer::GetSingleton().GetFirstDumpObject(); dump != nullptr;
       dump = dump->next) {
    // The carbine the level keeps in the southern strip is not theirs.
    if (dump->staticObject != nullptr && static_cast<uint32_t>(dump->pickupInfo.itemId) == carbine &&
        dump->staticObject->GetPosition().y > kStart.y) {
      lying.push_back(dump->staticObject->GetPosition());
    }
  }
  return lying;
}

struct Frame {
  float x = 0.0f, y = 0.0f;
  std::string spawner;
  int reinforcements = 0;  // live soldiers the spawner sent
  int tally = 0;
  int carbines = 0;
  uint32_t weapon = 0;  // in hand
  int clip = 0;
  bool operator==(const Frame&) const = default;
};

void Fell(Player& player) {
  for (int i = 0; CSoldierObject* soldier = GetActiveSoldier(i); ++i) {
    DamageEvent damage;
    damage.InitializeAsGenericDamage(&player, soldier, 10000.0f);
    soldier->HandleEventOrMessage(damage);
  }
}

std::vector<Frame> Play() {
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_1"));
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/reinforcements_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  if (Player* player = kestrel::test::LocalPlayerOfPort(0)) kestrel::test::PoseAvatar(*player, kStart, 0.0f);
  wpad::SetChannelSource(0, &remote);
  std::vector<Frame> run;
  for (int frame = 0; frame < kFrames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    if (frame == kFellFrame) Fell(*player);
    if (frame == kStandFrame) {
      const std::vector<CVector3> carbines = CarbinesLying();
      if (!carbines.empty()) kestrel::test::PoseAvatar(*player, CVector3(carbines[0].x, carbines[0].y - kBesideCarbine, 0.0f), 0.0f);
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    Frame seen;
    seen.x = player->GetPosition().x;
    seen.y = player->GetPosition().y;
    seen.spawner = StateOf("Reinforcements");
    seen.reinforcements = GetNumActiveSoldiers();
    seen.tally = TallyCount();
    seen.carbines = static_cast<int>(CarbinesLying().size());
    const PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
    seen.weapon = model != nullptr ? model->GetDefinitionCrc() : 0u;
    seen.clip = model != nullptr ? model->GetClip() : -1;
    run.push_back(seen);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

TEST(DemoReinforcements, TheGateCallsUpTwoRiflemenWhoseCarbineThePlayerTakesAndFiresTwiceAlike) {
  const std::vector<Frame> run = Play();
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  // Before the gate the spawner waits and nobody is sent.
  EXPECT_EQ(run[5].spawner, "Ready");
  EXPECT_EQ(run[5].reinforcements, 0);
  // Through the gate: the two riflemen at once, and the spawner waits for a death.
  int sentAt = -1;
  for (int frame = 0; frame < kFellFrame && sentAt < 0; ++frame) {
    if (run[frame].reinforcements > 0) sentAt = frame;
  }
  ASSERT_GE(sentAt, 0) << "the gate sent nobody";
  EXPECT_NEAR(run[sentAt].y, 34.0f, 1.6f) << "sent as the player crosses the gate";
  EXPECT_EQ(run[sentAt].reinforcements, 2);
  EXPECT_EQ(run[kFellFrame - 1].spawner, "WaitingForKill");
  EXPECT_EQ(run[kFellFrame - 1].tally, 0);
  // Felled: each death counts once; the spawner has sent all it had.
  EXPECT_EQ(run[kFellFrame].tally, 2);
  EXPECT_EQ(run[kFellFrame].spawner, "Empty");
  // Each leaves a carbine where he fell, and once faded out he no longer counts under
  // the soldier cap.
  EXPECT_EQ(run[kStandFrame - 1].carbines, 2);
  EXPECT_EQ(run[kStandFrame - 1].reinforcements, 0);
  // Beside a carbine, the action button swaps the rifle for it, which leaves the rifle
  // lying in its place, and the carbine fires.
  const uint32_t rifle = testsupport::NameId("PlayerRifle");
  const uint32_t carbine = testsupport::NameId("PlayerCarbine");
  EXPECT_EQ(run[299].weapon, rifle);
  EXPECT_EQ(run[339].weapon, carbine);
  EXPECT_EQ(run[339].clip, 10);
  EXPECT_EQ(run[kFrames - 1].weapon, carbine);
  EXPECT_LT(run[kFrames - 1].clip, 10) << "the carbine was fired";
  EXPECT_EQ(run[kFrames - 1].carbines, 1);
  // Played again, the same frames.
  EXPECT_TRUE(Play() == run);
}

}  // namespace
}  // namespace demo_reinforcements_test
