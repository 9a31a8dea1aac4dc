// Level 2_1's radio orders as the game loop runs the level: the player, set down in
// the sequence trigger's volume east of the start, sets off its sequence Orders once.
// At once the voice calls of both sides fall silent, the order tally counts one, the
// two Allied sentries are told their states (Ambush, HoldFire) with their tactic
// interrupted, the spare parachute is made and handed to the first, the second climbs
// onto the cart, the Axis riflemen join the crate's squad, which turns to the pathing
// grunts' behaviour, and the supply crate starts falling onto (95, 5). Half a second
// to a second later the radio is asked for its reply, and a second after that its
// AllClear resumes the orders: the voice calls come back and the jump to OrdersDone
// counts once more before it returns, short of its third action. Two runs give the
// same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ai/squads/Gps.h"
#include "ai/squads/GpsBehavior.h"
#include "ai/squads/GpsManager.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "objects/EncounterManager.h"
#include "player/Player/Player.h"
#include "script/triggers/Counter.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "tests/support/FirstFrame.h"

namespace demo_sequence_orders_test {
namespace {

constexpr int kPoseFrame = 10;
constexpr int kFrames = 200;
const CVector3 kInTrigger(95.0f, 0.0f, 0.0f);  // level.txt
const CVector3 kDropAt(95.0f, 5.0f, 0.0f);

uint32_t Crc(const char* text) { return ZQ::CRC32::CalcString(text); }

Gps* Squad(const char* name) { return GpsManager::Instance().GetSquad(Crc(name)); }

SmartObject::Instance* Named(const char* name) { return SmartObject::Manager::FindSobByName(Crc(name)); }

int TallyCount() {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    if (std::string((*trigger)->GetName()) != "OrdersTally") continue;
    const Counter* tally = Counter::Of((*trigger)->GetBSObject());
    return tally != nullptr ? tally->GetCount() : -1;
  }
  return -1;
}

// The characters the orders reach, as the level starts: the sentries by their places
// (the first stands east of the second), the Axis riflemen as their squad lists them.
struct Cast {
  CSoldierObject* sentries[2] = {nullptr, nullptr};
  std::vector<SoldierAI*> riflemen;
};

Cast FindCast() {
  Cast cast;
  if (Gps* allied = Squad("AlliedSquad")) {
    for (int m = 0; m < allied->GetMemberCount(); ++m) {
      SoldierAI* agent = allied->GetMember(m)->GetAgent();
      auto* soldier = agent != nullptr ? SceneNodeCast<CSoldierObject>(agent->GetGameObject()) : nullptr;
      if (soldier == nullptr) continue;
      cast.sentries[soldier->GetPosition().x > -31.5f ? 0 : 1] = soldier;
    }
  }
  if (Gps* axis = Squad("AxisSquad")) {
    for (int m = 0; m < axis->GetMemberCount(); ++m) cast.riflemen.push_back(axis->GetMember(m)->GetAgent());
  }
  return cast;
}

struct Frame {
  int tally = 0;
  bool alliedQuiet = false;
  bool axisQuiet = false;
  std::array<uint32_t, 4> sentryStates{};  // each sentry's two requested state words
  bool sentriesInterrupted = false;
  bool chuteOnFirstSentry = false;
  bool secondSentryOnCart = false;
  int riflemenWithCrateSquad = 0;
  int crateSquadBehaviour = -1;
  CVector3 crate{0.0f, 0.0f, 0.0f};
  bool operator==(const Frame&) const = default;
};

Frame Sample(const Cast& cast) {
  Frame sample;
  sample.tally = TallyCount();
  sample.alliedQuiet = AI::EncounterManager::IsAlliedAIDDisabled();
  sample.axisQuiet = AI::EncounterManager::IsAxisAIDDisabled();
  for (int s = 0; s < 2; ++s) {
    if (cast.sentries[s] == nullptr) continue;
    const SoldierAI& agent = cast.sentries[s]->GetAgent();
    sample.sentryStates[2 * s] = agent.GetRequestWord(0);
    sample.sentryStates[2 * s + 1] = agent.GetRequestWord(1);
  }
  const SmartObject::Instance* chute = Named("SpareChute");
  sample.chuteOnFirstSentry = chute != nullptr && chute->GetParent() == cast.sentries[0];
  const SmartObject::Instance* cart = Named("Cart");
  sample.secondSentryOnCart = cast.sentries[1] != nullptr && cart != nullptr && cast.sentries[1]->GetParent() == cart;
  if (Gps* crateSquad = Squad("CrateSquad")) {
    for (int m = 0; m < crateSquad->GetMemberCount(); ++m) {
      const SoldierAI* member = crateSquad->GetMember(m)->GetAgent();
      sample.riflemenWithCrateSquad += static_cast<int>(std::count(cast.riflemen.begin(), cast.riflemen.end(), member));
    }
  }
  const Gps* crateSquad = Squad("CrateSquad");
  const GpsBehavior* behaviour = crateSquad != nullptr ? crateSquad->GetBehavior() : nullptr;
  sample.crateSquadBehaviour = behaviour != nullptr ? behaviour->GetKind() : -1;
  if (const SmartObject::Instance* crate = Named("SupplyCrate")) sample.crate = crate->GetPosition();
  return sample;
}

std::vector<Frame> WalkIntoTheOrders() {
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  const Cast cast = FindCast();
  EXPECT_NE(cast.sentries[0], nullptr);
  EXPECT_NE(cast.sentries[1], nullptr);
  EXPECT_EQ(cast.riflemen.size(), 3u);
  std::vector<Frame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    if (frame >= kPoseFrame) kestrel::test::PoseAvatar(*player, kInTrigger, 0.0f);
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    frames.push_back(Sample(cast));
  }
  kestrel::test::EndLevelPlayedFromInput();
  return frames;
}

using testsupport::FirstFrame;

TEST(DemoSequenceOrders, TheOrdersReachTheSoldiersSquadsAndSupplyDropAndResumeOnTheRadiosReply) {
  kestrel::test::StartProgramOnDemoDisc();
  const std::vector<Frame> frames = WalkIntoTheOrders();
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  const Frame& before = frames[kPoseFrame - 1];
  EXPECT_EQ(before.tally, 0);
  EXPECT_FALSE(before.alliedQuiet);
  EXPECT_FALSE(before.axisQuiet);
  EXPECT_FALSE(before.chuteOnFirstSentry);
  EXPECT_FALSE(before.secondSentryOnCart);
  EXPECT_EQ(before.riflemenWithCrateSquad, 0);
  EXPECT_EQ(before.crateSquadBehaviour, kGpsBehaviorStandard);

  // Everything up to the random wait happens in the frame the player arrives.
  const int started = FirstFrame(frames, kPoseFrame, [](const Frame& f) { return f.tally > 0; });
  ASSERT_GE(started, kPoseFrame);
  EXPECT_LE(started, kPoseFrame + 3);
  const Frame& first = frames[started];
  EXPECT_EQ(first.tally, 1);
  EXPECT_TRUE(first.alliedQuiet);
  EXPECT_TRUE(first.axisQuiet);
  const std::array<uint32_t, 4> told{Crc("Ambush"), Crc("HoldFire"), Crc("Ambush"), Crc("HoldFire")};
  EXPECT_EQ(first.sentryStates, told);
  EXPECT_TRUE(first.chuteOnFirstSentry);
  EXPECT_TRUE(first.secondSentryOnCart);
  EXPECT_EQ(first.riflemenWithCrateSquad, 3);
  EXPECT_EQ(first.crateSquadBehaviour, kGpsBehaviorPathingGrunt);

  // The crate falls straight down onto the requested place.
  EXPECT_NEAR(first.crate.x, kDropAt.x, 0.01f);
  EXPECT_NEAR(first.crate.y, kDropAt.y, 0.01f);
  EXPECT_GT(first.crate.z, frames[started + 10].crate.z);
  EXPECT_GT(frames[started + 10].crate.z, kDropAt.z);
  const Frame& last = frames.back();
  EXPECT_NEAR(last.crate.x, kDropAt.x, 0.01f);
  EXPECT_NEAR(last.crate.y, kDropAt.y, 0.01f);
  EXPECT_NEAR(last.crate.z, kDropAt.z, 0.01f);

  // Silent until the radio's reply, which comes a second after the random wait of half
  // a second to a second (a frame of play is two ticks of the game's clock); then the
  // voices are back and the tally stops at two.
  const int resumed = FirstFrame(frames, started, [](const Frame& f) { return !f.alliedQuiet; });
  ASSERT_GT(resumed, started);
  EXPECT_GE(resumed - started, (60 + 30) / 2 - 1);
  EXPECT_LE(resumed - started, (60 + 60) / 2 + 1);
  EXPECT_EQ(frames[resumed - 1].tally, 1);
  EXPECT_FALSE(frames[resumed].axisQuiet);
  EXPECT_EQ(frames[resumed].tally, 2);
  EXPECT_EQ(last.tally, 2);

  EXPECT_TRUE(frames == WalkIntoTheOrders());
}

}  // namespace
}  // namespace demo_sequence_orders_test
