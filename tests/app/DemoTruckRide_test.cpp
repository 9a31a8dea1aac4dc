// Soldiers riding level 2_2's truck as the game loop runs the level (still_input.txt:
// the player stands at the start): two riders put aboard the truck as it sets out take
// its seats from the back and ride north with it, seated, their weapons put away; once
// the truck has stopped a script orders them off: each leaves the truck before he steps
// down and ends standing beside it, done. Two runs give the same
// frames.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "ai/rigs/IRigCollection.h"
#include "ai/nav/IRigInstance.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/VehicleSOBTactic.h"
#include "core/CRC32.h"
#include "core/MathRandom.h"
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
#include "tests/app/SeatRow.h"
#include "tests/support/DataEvent.h"

namespace demo_truck_ride_test {
namespace {

using AI::Creative::VehicleSOBTactic;
using AI::RuntimeRig::IRigInstance;

constexpr int kRiders = 2;
// The truck's drive ends after about four seconds (two ticks a frame); the riders are
// ordered off after it.
constexpr int kDismountFrame = 150;
constexpr int kFrames = 240;

using testsupport::DataEvent;

struct Rider {
  CVector3 position;
  bool aboard = false;
  int seat = -1;  // 0 the front seat, counted back along the row; -1 off the seats
  CVector3 seatAt;  // where the seat he holds stands
  uint32_t state = 0;
  bool weaponHidden = false;
};
struct RideFrame {
  CVector3 truck;
  std::array<Rider, kRiders> riders;
};

bool WeaponHidden(const CSoldierObject& soldier) {
  for (int slot = 0; slot < CSoldierObject::kNumAttachments; ++slot) {
    if ((soldier.GetAttachment(slot).flags & CSoldierObject::Attachment::kHidden) != 0) return true;
  }
  return false;
}

std::vector<RideFrame> Ride() {
  kestrel::test::StartProgramOnDemoDisc();
  Game::s_Game.levelInfo.SelectLevel(ZQ::CRC32::CalcIString("2_2"));
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/still_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  std::vector<RideFrame> run;
  SmartObject::Instance* truck = SmartObject::Manager::FindSobByName(ZQ::CRC32::CalcString("Truck"));
  std::array<CSoldierObject*, kRiders> riders{testsupport::CreateLevelSoldier("Rider1"),
                                               testsupport::CreateLevelSoldier("Rider2")};
  EXPECT_NE(truck, nullptr);
  EXPECT_NE(riders[0], nullptr);
  EXPECT_NE(riders[1], nullptr);
  if (truck == nullptr || riders[0] == nullptr || riders[1] == nullptr) {
    kestrel::test::EndLevelPlayedFromInput();
    return run;
  }
  const std::vector<const IRigInstance*> row = testsupport::SeatRow(*truck, VehicleSOBTactic::kSeatRigType);
  EXPECT_EQ(row.size(), 3u) << "the truck's seat row";
  DataEvent aboard(CSoldierObject::kAttachSoldierEvent, truck);
  for (CSoldierObject* rider : riders) rider->HandleEventOrMessage(aboard);
  auto* order = static_cast<CSoldierObject::SetStateData*>(VOP_alloc("test ride order", sizeof(CSoldierObject::SetStateData), 0));
  EXPECT_NE(order, nullptr);
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (frame == kDismountFrame && order != nullptr) {
      order->words[0] = VehicleSOBTactic::kRegistryKey;
      order->words[1] = VehicleSOBTactic::kDismountOrdered;
      order->interrupt = 1;
      DataEvent off(CSoldierObject::kSetSoldierStateEvent, order);
      for (CSoldierObject* rider : riders) rider->HandleEventOrMessage(off);
    }
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    RideFrame now;
    now.truck = truck->GetPosition();
    for (int i = 0; i < kRiders; ++i) {
      SoldierAI& agent = riders[i]->GetAgent();
      Rider& rider = now.riders[i];
      rider.position = riders[i]->GetPosition();
      rider.aboard = riders[i]->GetParent() == truck;
      const IRigInstance* held = agent.GetRigController().GetRig();
      for (size_t seat = 0; seat < row.size(); ++seat) {
        if (row[seat] == held) rider.seat = static_cast<int>(seat);
      }
      if (held != nullptr) held->GetPosition(rider.seatAt);
      rider.state = agent.GetRequestWord(1);
      rider.weaponHidden = WeaponHidden(*riders[i]);
    }
    run.push_back(now);
  }
  VOP_free(order);
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool SameFrames(const std::vector<RideFrame>& a, const std::vector<RideFrame>& b) {
  if (a.size() != b.size()) return false;
  for (size_t frame = 0; frame < a.size(); ++frame) {
    for (int i = 0; i < kRiders; ++i) {
      const Rider& x = a[frame].riders[i];
      const Rider& y = b[frame].riders[i];
      if (std::memcmp(&x.position, &y.position, sizeof(CVector3)) != 0 || x.seat != y.seat || x.state != y.state) {
        return false;
      }
    }
  }
  return true;
}

TEST(DemoTruckRide, RidersTakeTheSeatsFromTheBackRideAlongAndStepDownWhenOrderedTwiceAlike) {
  const std::vector<RideFrame> run = Ride();
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  // Riding: the two back seats, one each, seated with weapons away, carried north.
  const RideFrame& riding = run[kDismountFrame - 1];
  EXPECT_GT(riding.truck.y - run.front().truck.y, 10.0f) << "the truck did not drive";
  std::array<bool, 3> taken{};
  for (const Rider& rider : riding.riders) {
    EXPECT_TRUE(rider.aboard);
    ASSERT_GE(rider.seat, 0);
    taken[rider.seat] = true;
    EXPECT_EQ(rider.state, VehicleSOBTactic::kRiding);
    EXPECT_TRUE(rider.weaponHidden);
    EXPECT_NEAR(rider.position.y, riding.truck.y, 2.5f) << "he rides with the truck";
    // On his seat, up on the bed: a frame's drive (0.14) at most behind it.
    EXPECT_LT((rider.position - rider.seatAt).Length(), 0.2f) << "seat " << rider.seat;
    EXPECT_GT(rider.position.z, riding.truck.z + 0.9f) << "seat " << rider.seat;
  }
  EXPECT_TRUE(taken[1] && taken[2]) << "seats fill from the back";
  EXPECT_FALSE(taken[0]);
  // Ordered off: off the truck before his step down, then standing, done.
  for (int i = 0; i < kRiders; ++i) {
    EXPECT_FALSE(run[kDismountFrame].riders[i].aboard) << "still aboard on the order's frame: " << i;
    const Rider& down = run.back().riders[i];
    EXPECT_FALSE(down.aboard);
    EXPECT_EQ(down.state, VehicleSOBTactic::kDone) << i;
  }
  EXPECT_TRUE(SameFrames(Ride(), run)) << "the second run differs";
}

}  // namespace
}  // namespace demo_truck_ride_test
