// Paratroopers dropped from level 2_2's transport as the game loop runs the level
// (still_input.txt: the player stands at the start): three paratroopers put aboard the
// transport and told to sit take its seats from the front, the last seat left free, and
// sit on them as the transport flies; the transport is
// asked to fly to the drop, and once it reports the drop a script orders them to move
// up. The man on the back seat moves to the last one and jumps through the door, the
// others follow seat by seat; each leaves the transport, falls under his canopy, comes
// down on the grass and stands there, done. Two runs give the same frames.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "ai/tactics/AirDropTactic.h"
#include "ai/rigs/IRigCollection.h"
#include "ai/nav/IRigInstance.h"
#include "ai/agent/SoldierAI.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "core/VOP.h"
#include "game/EventReceivers.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/CSoldierObject.h"
#include "script/drops/PlaneDrop.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "tests/app/SeatRow.h"
#include "tests/support/DataEvent.h"

namespace demo_air_drop_test {
namespace {

using AI::Creative::AirDropTactic;
using AI::RuntimeRig::IRigInstance;

constexpr int kPassengers = 3;
constexpr int kRequestFrame = 20;
constexpr int kFrames = 560;
// How far a seated man may be behind his seat: the transport flies 20 units a second,
// two-thirds of a unit a frame, and he is placed on the seat where it stood at the
// start of the frame.
constexpr float kSeatLag = 0.7f;
// Toward the yard's west half, so the last man jumps before the transport leaves the yard.
const CVector3 kDropTarget(-30.0f, 50.0f, 0.0f);

using testsupport::DataEvent;

// Hears the transport's report of the drop.
class DropReport : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.AsBSMessageEvent() == nullptr || event.GetUID() != PlaneDrop::kLandedMessage) return false;
    ++reports;
    return true;
  }
  int GetNumBroadcastGroups() const override { return 1; }
  uint32_t GetBroadcastGroup(int) const override { return NameCrc("FlightReports"); }
  int reports = 0;
};

struct Paratrooper {
  CVector3 position;
  bool aboard = false;
  int seat = -1;  // 0 the front seat, counted back along the row; -1 off the seats
  CVector3 seatAt;  // where the seat he holds stands
  uint32_t state = 0;
};
using DropFrame = std::array<Paratrooper, kPassengers>;

std::vector<DropFrame> Drop(int& reportFrame) {
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  std::vector<DropFrame> run;
  reportFrame = -1;
  SmartObject::Instance* transport = SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("Transport"));
  std::array<CSoldierObject*, kPassengers> men{};
  for (int i = 0; i < kPassengers; ++i) {
    men[i] = testsupport::CreateLevelSoldier(i == 0 ? "Paratrooper1" : i == 1 ? "Paratrooper2" : "Paratrooper3");
    EXPECT_NE(men[i], nullptr) << i;
  }
  EXPECT_NE(transport, nullptr);
  if (transport == nullptr || men[0] == nullptr || men[1] == nullptr || men[2] == nullptr) {
    kestrel::test::EndLevelPlayedFromInput();
    return run;
  }
  const std::vector<const IRigInstance*> row = testsupport::SeatRow(*transport, AirDropTactic::kSeatRigType);
  EXPECT_EQ(row.size(), 4u) << "the transport's seat row";
  DataEvent aboard(CSoldierObject::kAttachSoldierEvent, transport);
  for (CSoldierObject* man : men) man->HandleEventOrMessage(aboard);
  auto* order = static_cast<CSoldierObject::SetStateData*>(VOP_alloc("test drop order", sizeof(CSoldierObject::SetStateData), 0));
  EXPECT_NE(order, nullptr);
  // Aboard, the men are told to sit, as the script that boards them does: each then
  // plays the seated step on the seat he takes.
  if (order != nullptr) {
    order->words[0] = AirDropTactic::kRegistryKey;
    order->words[1] = AirDropTactic::kSeated;
    order->interrupt = 0;
    DataEvent sit(CSoldierObject::kSetSoldierStateEvent, order);
    for (CSoldierObject* man : men) man->HandleEventOrMessage(sit);
  }
  DropReport report;
  EventReceivers::Add(report);
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (frame == kRequestFrame) {
      CVector3 position = kDropTarget;
      BSSendMessageToGroup(NameCrc("SupplyFlight"), PlaneDrop::kRequestMessage, nullptr, nullptr, nullptr, &position);
    }
    if (reportFrame < 0 && report.reports > 0 && order != nullptr) {
      reportFrame = frame;
      order->words[0] = AirDropTactic::kRegistryKey;
      order->words[1] = AirDropTactic::kMoveUp;
      order->interrupt = 1;
      DataEvent moveUp(CSoldierObject::kSetSoldierStateEvent, order);
      for (CSoldierObject* man : men) man->HandleEventOrMessage(moveUp);
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    DropFrame now;
    for (int i = 0; i < kPassengers; ++i) {
      SoldierAI& agent = men[i]->GetAgent();
      now[i].position = men[i]->GetPosition();
      now[i].aboard = men[i]->GetParent() == transport;
      const IRigInstance* held = agent.GetRigController().GetRig();
      for (size_t seat = 0; seat < row.size(); ++seat) {
        if (row[seat] == held) now[i].seat = static_cast<int>(seat);
      }
      if (held != nullptr) held->GetPosition(now[i].seatAt);
      now[i].state = agent.GetRequestWord(1);
    }
    run.push_back(now);
  }
  EventReceivers::Remove(report);
  VOP_free(order);
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

TEST(DemoAirDrop, ParatroopersTakeTheSeatsFromTheFrontJumpAtTheDropAndStandOnTheGroundTwiceAlike) {
  int reportFrame = -1;
  const std::vector<DropFrame> run = Drop(reportFrame);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  ASSERT_GT(reportFrame, kRequestFrame) << "the transport never reported the drop";

  // Seated before the drop: the three front seats, one man each, the last one free.
  const DropFrame& seated = run[reportFrame - 1];
  std::array<bool, 4> taken{};
  for (const Paratrooper& man : seated) {
    EXPECT_TRUE(man.aboard);
    ASSERT_GE(man.seat, 0);
    EXPECT_FALSE(taken[man.seat]) << "two men on seat " << man.seat;
    taken[man.seat] = true;
    // On his seat, which flies with the transport: a frame's flight at most behind it.
    EXPECT_LT((man.position - man.seatAt).Length(), kSeatLag) << "seat " << man.seat;
  }
  EXPECT_TRUE(taken[0] && taken[1] && taken[2]);
  EXPECT_FALSE(taken[3]) << "the row's last seat is never given out";

  // Ordered up, each leaves the transport in turn, the back man first, and ends
  // standing on the grass, done.
  std::array<int, kPassengers> left{-1, -1, -1};
  for (size_t frame = reportFrame; frame < run.size(); ++frame) {
    for (int i = 0; i < kPassengers; ++i) {
      if (left[i] < 0 && !run[frame][i].aboard) left[i] = static_cast<int>(frame);
    }
  }
  int backMan = 0;
  for (int i = 0; i < kPassengers; ++i) {
    if (seated[i].seat > seated[backMan].seat) backMan = i;
  }
  for (int i = 0; i < kPassengers; ++i) {
    ASSERT_GE(left[i], 0) << "paratrooper " << i << " never jumped";
    EXPECT_LE(left[backMan], left[i]);
    EXPECT_GT(run[left[i]][i].position.z, 20.0f) << "he jumps from the transport's height";
    const Paratrooper& down = run.back()[i];
    EXPECT_EQ(down.state, AirDropTactic::kDone) << i;
    EXPECT_NEAR(down.position.z, 0.0f, 0.05f) << i;
  }

  int again = -1;
  const std::vector<DropFrame> second = Drop(again);
  EXPECT_EQ(again, reportFrame);
  ASSERT_EQ(second.size(), run.size());
  for (size_t frame = 0; frame < run.size(); ++frame) {
    for (int i = 0; i < kPassengers; ++i) {
      EXPECT_EQ(std::memcmp(&second[frame][i].position, &run[frame][i].position, sizeof(CVector3)), 0)
          << "frame " << frame << " man " << i;
    }
  }
}

}  // namespace
}  // namespace demo_air_drop_test
