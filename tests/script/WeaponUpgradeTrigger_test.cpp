// The weapon upgrade station's rules that need no player in a level: who may take an
// upgrade and the prompt text that tells him, and the refusal of a station whose
// weapon modifier the level does not have.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Print.h"
#include "player/interfaces/IUpgradingPlayer.h"
#include "script/pickups/WeaponUpgradeTrigger.h"
#include "tests/script/LogicTriggerFixture.h"
#include "tests/support/PrintChannelOn.h"

namespace {

using Refusal = WeaponUpgradeTrigger::Refusal;
using logic_trigger_test::LogicTriggerTest;

// A player who acquired the listed upgrades.
class Holder : public IUpgradingPlayer {
 public:
  explicit Holder(std::initializer_list<uint32_t> acquired) : m_acquired(acquired) {}
  int GetNumAcquiredModifiers() const override { return static_cast<int>(m_acquired.size()); }
  bool HasAcquiredModifier(uint32_t id) const override {
    for (uint32_t held : m_acquired) {
      if (held == id) return true;
    }
    return false;
  }
  bool IsWeaponReady() const override { return true; }
  bool IsUpgradeInProgress() const override { return false; }
  void SetUpgradeInProgress(bool) override {}
  void ObjectMove(float, float, float) override {}
  void SetUpgradeBeingAttached(uint32_t) override {}
  CSAEntry* GetCSA() override { return nullptr; }
  bool BringWeaponForUpgrade(uint32_t) override { return false; }

 private:
  std::vector<uint32_t> m_acquired;
};

TEST(WeaponUpgradeEligibility, EightUpgradesTheSameOneOrItsExcludingOneRefuseItOneWayOnly) {
  struct Case {
    const char* name;
    uint32_t offered;
    Holder player;
    Refusal refusal;
    uint32_t text;
  };
  const Case cases[] = {
      {"a first upgrade", 0x1111, Holder{}, Refusal::kNone, WeaponUpgradeTrigger::kTextOffer},
      {"seven others", 0x1111, Holder{1, 2, 3, 4, 5, 6, 7}, Refusal::kNone, WeaponUpgradeTrigger::kTextOffer},
      {"eight others", 0x1111, Holder{1, 2, 3, 4, 5, 6, 7, 8}, Refusal::kUpgradesFull,
       WeaponUpgradeTrigger::kTextUpgradesFull},
      {"eight with this one", 0x1111, Holder{1, 2, 3, 4, 5, 6, 7, 0x1111}, Refusal::kUpgradesFull,
       WeaponUpgradeTrigger::kTextUpgradesFull},
      {"this one", 0x1111, Holder{0x1111}, Refusal::kAlreadyUpgraded, WeaponUpgradeTrigger::kTextAlreadyUpgraded},
      {"first pair", 0xE9ABF745, Holder{0x9B28215D}, Refusal::kAlreadyUpgraded,
       WeaponUpgradeTrigger::kTextAlreadyUpgraded},
      {"first pair reversed", 0x9B28215D, Holder{0xE9ABF745}, Refusal::kNone, WeaponUpgradeTrigger::kTextOffer},
      {"second pair", 0x29FD808D, Holder{0x397E08E0}, Refusal::kAlreadyUpgraded,
       WeaponUpgradeTrigger::kTextAlreadyUpgraded},
      {"second pair reversed", 0x397E08E0, Holder{0x29FD808D}, Refusal::kNone, WeaponUpgradeTrigger::kTextOffer},
      {"pairs crossed", 0xE9ABF745, Holder{0x397E08E0}, Refusal::kNone, WeaponUpgradeTrigger::kTextOffer},
  };
  for (const Case& c : cases) {
    const Refusal refusal = WeaponUpgradeTrigger::CheckEligibility(c.offered, c.player);
    EXPECT_EQ(refusal, c.refusal) << c.name;
    EXPECT_EQ(WeaponUpgradeTrigger::PromptTextId(refusal), c.text) << c.name;
  }
}

class WeaponUpgradeTriggerTest : public LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    WeaponUpgradeTrigger::InitClass();
  }
};

// The level has no weapon modifiers here: a station naming one is refused at the level
// start with a message naming the level, the station and the modifier, and neither its
// start flag nor a later enable message enables it.
TEST_F(WeaponUpgradeTriggerTest, AStationWhoseModifierTheLevelLacksIsRefusedAndNeverEnabled) {
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  testing::internal::CaptureStdout();
  Place({"Armoury WeaponUpgradeTrigger 0x0F63CED7=text:LongClip 0x3543808E=int:1"});
  const std::string printed = testing::internal::GetCapturedStdout();
  const WeaponUpgradeTrigger* station = WeaponUpgradeTrigger::Of(Object(0));
  ASSERT_NE(station, nullptr);
  EXPECT_TRUE(station->IsRefused());
  EXPECT_NE(printed.find("WeaponUpgradeTrigger Armoury: its weapon modifier \"LongClip\" is not among the level's "
                         "weapon modifiers"),
            std::string::npos)
      << printed;
  EXPECT_EQ(State(0), "Disabled");
  Message(WeaponUpgradeTrigger::kEnableMessage, 0);
  EXPECT_EQ(State(0), "Disabled");
  EXPECT_EQ(station->GetDisplayObject(), nullptr);
}

// A station that is done stays done through a checkpoint: a restart makes it afresh
// (disabled) and the checkpoint puts it back in its last state, without its actions.
TEST_F(WeaponUpgradeTriggerTest, ACheckpointTakenOnceTheStationIsDoneKeepsItDone) {
  Place({"Armoury WeaponUpgradeTrigger 0x0F63CED7=text:LongClip"});
  WeaponUpgradeTrigger* station = WeaponUpgradeTrigger::Of(Object(0));
  ASSERT_NE(station, nullptr);
  station->SetState(&WeaponUpgradeTrigger::s_state_PermanentlyDisabled);
  Checkpoints().StoreCheckpoint();
  MakeScriptObjects();
  EXPECT_EQ(State(0), "Disabled");
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "PermanentlyDisabled");
}

}  // namespace
