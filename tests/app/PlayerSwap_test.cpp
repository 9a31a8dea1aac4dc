// A weapon swap on the demo level as the game plays it: the player, rifle in hand and
// pistol put away, walks onto the carbine lying in the southern strip and is offered
// to swap; the action button swaps the rifle for the carbine and leaves the rifle lying
// where the carbine lay, with its cartridges; pressed again, it takes the rifle back
// and leaves the carbine. The run is played twice and gives the same frames.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/PortPlayer.h"
#include "input/SimulatedInput.h"
#include "objects/CStaticObject.h"
#include "objects/DumpObjects.h"
#include "objects/StaticObjectFactory.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "player/Player/Player.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/PlacedSoldier.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CStaticScreen.h"

namespace player_swap_test {

namespace wpad = kestrel::wpad;

using SwapRemote = kestrel::test::FramedInputFile;

// Where the test stands the player: 4.5 north of the carbine, facing it.
const CVector3 kStart(-8.0f, -53.5f, 0.0f);

// A weapon lying in the world: its type, its cartridges and where it lies.
struct Lying {
  uint32_t weapon = 0;
  int32_t cartridges = 0;
  CVector3 position;
};

struct SwapFrame {
  CVector3 position;
  uint32_t current = 0;
  uint32_t primary = 0;
  uint32_t secondary = 0;
  int clip = 0;
  int reserve = 0;
  int32_t prompt = 0;  // the prompt in focus
  int32_t promptType = 0;
  std::vector<Lying> lying;  // the weapons lying in the world, oldest first
};

uint32_t Crc(const PlayerWeaponObject* model) { return model != nullptr ? model->GetDefinitionCrc() : 0u; }

std::vector<Lying> WeaponsLying() {
  std::vector<Lying> lying;
  for (const DumpObject* dump = CDumpObjectContainer::GetSingleton().GetFirstDumpObject(); dump != nullptr;
       dump = dump->next) {
    if (dump->pickupInfo.kind != StaticObjectFactory::kPickupWeapon || dump->staticObject == nullptr) continue;
    lying.push_back({static_cast<uint32_t>(dump->pickupInfo.itemId), dump->remainingAmmo,
                     dump->staticObject->GetPosition()});
  }
  return lying;
}

std::vector<SwapFrame> Swap(int frames) {
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::LoadInputFile(KESTREL_SOURCE_DIR "/tests/app/swap_input.txt", &changes, &error)) << error;
  SwapRemote remote(std::move(changes));
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  Gameloop_BeginLevel();
  Game::s_Game.gameFlow.inPlay = 1;
  if (Player* player = kestrel::test::LocalPlayerOfPort(0)) kestrel::test::PoseAvatar(*player, kStart, 180.0f);
  wpad::SetChannelSource(0, &remote);
  std::vector<SwapFrame> run;
  for (int frame = 0; frame < frames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    SwapFrame swap;
    swap.position = player->GetPosition();
    swap.current = Crc(player->GetCurrentPlayerWeapon());
    swap.primary = Crc(player->Inventory().GetPrimary());
    swap.secondary = Crc(player->Inventory().GetSecondary());
    const PlayerWeaponObject* model = player->GetCurrentPlayerWeapon();
    swap.clip = model != nullptr ? model->GetClip() : -1;
    swap.reserve = model != nullptr ? model->GetReserve() : -1;
    const CSAEntry* prompt = player->GetCSA();
    swap.prompt = prompt != nullptr ? prompt->id : 0;
    swap.promptType = prompt != nullptr ? prompt->type : 0;
    swap.lying = WeaponsLying();
    run.push_back(swap);
  }
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

// Every frame's position, weapons, ammunition, prompt and the weapons lying, bit for bit.
uint64_t Hash(const std::vector<SwapFrame>& run) {
  uint64_t hash = 1469598103934665603ull;
  const auto mix = [&hash](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  for (const SwapFrame& frame : run) {
    const float position[3] = {frame.position.x, frame.position.y, frame.position.z};
    const int32_t values[7] = {static_cast<int32_t>(frame.current), static_cast<int32_t>(frame.primary),
                               static_cast<int32_t>(frame.secondary), frame.clip, frame.reserve, frame.prompt,
                               frame.promptType};
    mix(position, sizeof position);
    mix(values, sizeof values);
    for (const Lying& lying : frame.lying) {
      const float at[3] = {lying.position.x, lying.position.y, lying.position.z};
      mix(&lying.weapon, sizeof lying.weapon);
      mix(&lying.cartridges, sizeof lying.cartridges);
      mix(at, sizeof at);
    }
  }
  return hash;
}

TEST(PlayerSwap, ThePlayerSwapsHisRifleForTheCarbineAndBackTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const uint32_t rifle = testsupport::NameId("PlayerRifle");
  const uint32_t pistol = testsupport::NameId("PlayerPistol");
  const uint32_t carbine = testsupport::NameId("PlayerCarbine");
  constexpr int kFrames = 200;
  const std::vector<SwapFrame> run = Swap(kFrames);
  ASSERT_EQ(run.size(), static_cast<size_t>(kFrames));
  // At the start the carbine lies in the strip with its 30 cartridges; the rifle is in
  // hand and the pistol put away, and nothing is offered.
  const SwapFrame& start = run[5];
  ASSERT_EQ(start.lying.size(), 1u);
  EXPECT_EQ(start.lying[0].weapon, carbine);
  EXPECT_EQ(start.lying[0].cartridges, 30);
  EXPECT_NEAR(start.lying[0].position.x, -8.0f, 1e-3f);
  EXPECT_NEAR(start.lying[0].position.y, -58.0f, 1e-3f);
  EXPECT_EQ(start.current, rifle);
  EXPECT_EQ(start.primary, rifle);
  EXPECT_EQ(start.secondary, pistol);
  EXPECT_EQ(start.prompt, 0);
  // Standing on it, the swap prompt of the carbine is the list's choice.
  const SwapFrame& offered = run[79];
  EXPECT_NEAR(offered.position.x, -8.0f, 0.1f);
  EXPECT_NEAR(offered.position.y, -58.0f, 0.8f);
  EXPECT_EQ(offered.prompt, static_cast<int32_t>(carbine));
  EXPECT_EQ(offered.promptType, CSAEntry::kTypeDroppedWeapon);
  EXPECT_EQ(offered.clip + offered.reserve, 40);
  // The first press: the carbine in hand as the primary with its cartridges, its clip
  // filled; the rifle, emptied, lies where the carbine lay with its 40 cartridges, and
  // it is offered in turn.
  const SwapFrame& swapped = run[130];
  EXPECT_EQ(swapped.current, carbine);
  EXPECT_EQ(swapped.primary, carbine);
  EXPECT_EQ(swapped.secondary, pistol);
  EXPECT_EQ(swapped.clip, 10);
  EXPECT_EQ(swapped.reserve, 20);
  ASSERT_EQ(swapped.lying.size(), 1u);
  EXPECT_EQ(swapped.lying[0].weapon, rifle);
  EXPECT_EQ(swapped.lying[0].cartridges, 40);
  EXPECT_NEAR(swapped.lying[0].position.x, -8.0f, 1e-3f);
  EXPECT_NEAR(swapped.lying[0].position.y, -58.0f, 1e-3f);
  EXPECT_EQ(swapped.prompt, static_cast<int32_t>(rifle));
  // The second press takes the rifle back (a clip of 5 and what the rest of its 40
  // leaves within its capacity) and leaves the carbine with its 30.
  const SwapFrame& back = run[kFrames - 1];
  EXPECT_EQ(back.current, rifle);
  EXPECT_EQ(back.primary, rifle);
  EXPECT_EQ(back.secondary, pistol);
  EXPECT_EQ(back.clip, 5);
  EXPECT_EQ(back.reserve, 30);
  ASSERT_EQ(back.lying.size(), 1u);
  EXPECT_EQ(back.lying[0].weapon, carbine);
  EXPECT_EQ(back.lying[0].cartridges, 30);
  EXPECT_EQ(back.prompt, static_cast<int32_t>(carbine));
  // Played again, the run is the same, frame by frame.
  const std::vector<SwapFrame> again = Swap(kFrames);
  EXPECT_EQ(Hash(again), Hash(run));
}

}  // namespace player_swap_test
