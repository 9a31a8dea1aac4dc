// The level start places the player at the level's player start of the asked start
// index: the one meant for the player's index first, else the first of that index,
// facing the start's heading and given its medkits within the tuning's carried-item
// count. Without a start of the index the player stays at the origin.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "player/Player.h"
#include "player/PlayerTuning.h"
#include "script/PlacedTriggers.h"
#include "script/TriggerObject.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PlacedTriggerWriter.h"

namespace {

kestrel::tools::LevelStreamResource Start(const std::string& name, const std::vector<std::string>& words) {
  kestrel::tools::LevelStreamResource resource;
  std::string error;
  EXPECT_TRUE(kestrel::tools::MakePlacedTriggerResource(name, "Player", words, resource, error)) << error;
  return resource;
}

class PlayerSpawn : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    PlacedTriggers::InitClass();
    saved_ = g_playerTuning;
    g_playerTuning.maximumCarriedItems = 5;
    kestrel::tools::LevelStreamDescription description;
    // Start A (index 0) is meant for player 1 and listed first; B (index 0) for
    // player 0; C has start index 1.
    description.resources = {Start("A", {"5", "0", "0", "0", "0x3912017A=int:0", "0x11D3633A=int:1", "0x8E883391=int:-3"}),
                             Start("B", {"-5", "2", "0", "90", "0x3912017A=int:0", "0x11D3633A=int:0", "0x8E883391=int:9"}),
                             Start("C", {"0", "9", "1", "180", "0x3912017A=int:1", "0x11D3633A=int:0", "0x8E883391=int:2"})};
    testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  }
  void TearDown() override {
    PlacedTriggers::Shutdown();
    g_playerTuning = saved_;
  }

  // A player of the index made as the level load makes it, at start index `start`.
  static std::unique_ptr<PlayerSP> Made(int index, int start) {
    std::unique_ptr<PlayerSP> player(new PlayerSP);
    player->SetPlayerIndex(index);
    player->Init_Create(0);
    player->Reset(Player::kResetLevelStart, static_cast<uint32_t>(start));
    return player;
  }

  PlayerTuning saved_;
};

TEST_F(PlayerSpawn, EachPlayerTakesItsOwnStartOfTheIndexElseTheFirst) {
  struct Case {
    int index, start;
    const char* name;  // null: none
    float x, y, z, yaw;
    int medkits;
  };
  for (const Case& c : {Case{0, 0, "B", -5, 2, 0, 1.5707964f, 5}, Case{1, 0, "A", 5, 0, 0, 0, 0},
                        Case{2, 0, "A", 5, 0, 0, 0, 0}, Case{0, 1, "C", 0, 9, 1, 3.1415927f, 2},
                        Case{0, 2, nullptr, 0, 0, 0, 0, 0}}) {
    const std::unique_ptr<PlayerSP> player = Made(c.index, c.start);
    const TriggerObject* start = player->GetSpawnTrigger();
    if (c.name == nullptr) {
      EXPECT_EQ(start, nullptr);
    } else {
      ASSERT_NE(start, nullptr) << c.name;
      EXPECT_STREQ(start->GetName(), c.name);
    }
    const CVector3 position = player->GetPosition();
    EXPECT_FLOAT_EQ(position.x, c.x) << c.index << " " << c.start;
    EXPECT_FLOAT_EQ(position.y, c.y);
    EXPECT_FLOAT_EQ(position.z, c.z);
    EXPECT_NEAR(std::remainder(player->GetYaw() - c.yaw, 6.2831853f), 0.0f, 1e-5f);
    EXPECT_EQ(player->GetPitch(), 0.0f);
    EXPECT_EQ(player->GetMedkitCount(), c.medkits);
  }
}

}  // namespace
