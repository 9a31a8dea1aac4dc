// The player weapon trigger as its volume, its prompt and its messages drive it: the
// swap prompt offered to a player who does not hold its weapon, the swap itself (the
// trigger then offers the weapon given up), the simple trigger's message lists with
// once-only and the activate and deactivate messages, the permanent disable, and its
// on/off state through a checkpoint.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "objects/CSAEntry.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/pickups/PlayerWeaponTrigger.h"
#include "scriptobjects/BSObject.h"
#include "tests/script/LogicTriggerFixture.h"

namespace player_weapon_trigger_test {
namespace {

using logic_trigger_test::kOthers;
using logic_trigger_test::kWatchers;
using logic_trigger_test::LogicTriggerTest;

// Both ids are non-zero because zero means nothing in hand in these tests.
constexpr uint32_t kRifle = 0x2001;
constexpr uint32_t kPistol = 0x2002;
// The three ids differ so that counting one id in what the listener heard tells which message list
// was sent.
constexpr uint32_t kEnterMessage = 0x51;
constexpr uint32_t kLeaveMessage = 0x52;
constexpr uint32_t kActivatedMessage = 0x53;

// The first local player: it holds one weapon in hand, keeps the prompts it is offered
// and records the weapons it is switched to.
class Soldier : public SceneNode, public IAvatarContext {
 public:
  // Kinds are compared by address. The cast to IAvatarContext matters because of the two bases:
  // its subobject may lie at another address than the SceneNode one, and the void pointer returned
  // keeps no type to correct that later.
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  // Only compared with null by the triggers.
  Player* AsPlayer() override { return reinterpret_cast<Player*>(&identity); }
  const Player* AsPlayer() const override { return reinterpret_cast<const Player*>(&identity); }
  // Zero is refused even when the hand is empty, so an empty-handed soldier does not count as
  // holding weapon 0.
  bool HasWeaponInHand(uint32_t crc) const override { return crc != 0 && crc == inHand; }
  // Besides recording the call, this changes the weapon in hand, so later HasWeaponInHand queries
  // answer for the new weapon as they would after a real swap.
  void SwitchToWeapon(uint32_t crc, int rounds) override {
    switches.push_back(crc);
    switchRounds.push_back(rounds);
    inHand = crc;
  }
  // An entry with the same id is dropped first, so offering a prompt again replaces it and the
  // size of prompts is the number of distinct ids on offer.
  bool AddCSA(const CSAEntry& entry) override {
    RemoveCSA(entry.id);
    prompts.push_back(entry);
    return true;
  }
  bool RemoveCSA(int32_t id) override {
    // Stopping at the first match is enough, since AddCSA keeps ids unique, and returning right
    // after the erase means the shifted indices are not used. An unknown id gives false and
    // changes nothing.
    for (size_t i = 0; i < prompts.size(); ++i) {
      if (prompts[i].id == id) {
        prompts.erase(prompts.begin() + static_cast<long>(i));
        return true;
      }
    }
    return false;
  }
  uint32_t inHand = 0;
  std::vector<CSAEntry> prompts;
  std::vector<uint32_t> switches;
  std::vector<int> switchRounds;
  int identity = 0;
};

class PlayerWeaponTriggerTest : public LogicTriggerTest {
 protected:
  // The base fixture is set up before the trigger class is registered, and the scene is emptied
  // before the soldier joins it. If adding the soldier fails, the fatal assertion keeps the test
  // body from running.
  void SetUp() override {
    LogicTriggerTest::SetUp();
    PlayerWeaponTrigger::InitClass();
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&soldier_));
  }
  // The scene is reset while soldier_ still exists, because it was handed the address of that
  // member.
  void TearDown() override {
    CScene::g_scene.Reset();
    LogicTriggerTest::TearDown();
  }
  // A trigger offering the rifle, telling the watchers; its other fields follow.
  PlayerWeaponTrigger* PlaceTrigger(const std::string& fields) {
    Place({"Rack PlayerWeaponTrigger Weapon=int:" + std::to_string(kRifle) +
           " Group=list:" + std::to_string(kWatchers) + " " + fields});
    return PlayerWeaponTrigger::Of(Object(0));
  }
  // One message per list: the first is sent on entering, the second on leaving, the third on the
  // activate event.
  static std::string Lists() {
    return "0x3E7F4C73=list:" + std::to_string(kEnterMessage) + " 0x93264B9F=list:" + std::to_string(kLeaveMessage) +
           " 0x32A8D7FF=list:" + std::to_string(kActivatedMessage);
  }
  // The prompt used with `inHand` in the player's hands, as the player reports it.
  static void UsePrompt(uint32_t inHand) {
    // The weapon id travels in the pointer value itself and points at nothing; going through
    // uintptr_t widens it to pointer size. An id of 0 arrives as a null pointer, which stands for
    // empty hands.
    BSObjectTriggerEvent(Object(0), static_cast<int>(ScriptEvent::kPromptUsed),
                         reinterpret_cast<void*>(static_cast<uintptr_t>(inHand)), nullptr);
  }

  Soldier soldier_;
};

TEST_F(PlayerWeaponTriggerTest, APlayerWithoutTheWeaponInHandIsOfferedTheSwap) {
  struct Case {
    uint32_t inHand;
    const char* state;  // after the player enters
    size_t prompts;
  };
  // A pistol or empty hands bring one prompt and leave the trigger active; holding the rifle it
  // offers turns it inactive with no prompt.
  const Case cases[] = {{kPistol, "ActiveState", 1}, {0, "ActiveState", 1}, {kRifle, "InactiveState", 0}};
  for (const Case& c : cases) {
    soldier_.inHand = c.inHand;
    soldier_.prompts.clear();
    PlayerWeaponTrigger* trigger = PlaceTrigger("");
    ASSERT_NE(trigger, nullptr);
    // Checked before the player enters, so the inactive state expected in the rifle case must come
    // from the enter event.
    EXPECT_EQ(State(0), "ActiveState");
    EXPECT_EQ(trigger->GetWeapon(), kRifle);
    Fire(0, ScriptEvent::kPlayerEnter);
    EXPECT_EQ(State(0), c.state) << c.inHand;
    EXPECT_TRUE(trigger->IsPlayerInside());
    ASSERT_EQ(soldier_.prompts.size(), c.prompts) << c.inHand;
    // Without a prompt there is no element 0 to inspect.
    if (c.prompts == 0) continue;
    const CSAEntry& prompt = soldier_.prompts[0];
    EXPECT_EQ(prompt.id, trigger->GetPromptId());
    EXPECT_EQ(prompt.priority, PlayerWeaponTrigger::kPromptPriority);
    EXPECT_EQ(prompt.iconId, PlayerWeaponTrigger::kPromptIcon);
    EXPECT_EQ(prompt.type, 0);
    EXPECT_EQ(prompt.scriptObject, Object(0));
    Fire(0, ScriptEvent::kPlayerLeave);
    EXPECT_TRUE(soldier_.prompts.empty());
    EXPECT_FALSE(trigger->IsPlayerInside());
  }
}

TEST_F(PlayerWeaponTriggerTest, UsingThePromptSwapsAndTheTriggerOffersTheWeaponGivenUp) {
  soldier_.inHand = kPistol;
  PlayerWeaponTrigger* trigger = PlaceTrigger("");
  Fire(0, ScriptEvent::kPlayerEnter);
  // The trigger held the rifle and the hand the pistol, so the soldier is switched to the rifle
  // and the trigger keeps the pistol. The second use, with the rifle in hand, reverses this.
  UsePrompt(kPistol);
  EXPECT_EQ(soldier_.switches, std::vector<uint32_t>{kRifle});
  EXPECT_EQ(soldier_.switchRounds, std::vector<int>{PlayerWeaponTrigger::kRounds});
  EXPECT_EQ(trigger->GetWeapon(), kPistol);
  EXPECT_EQ(State(0), "ActiveState");
  EXPECT_EQ(soldier_.prompts.size(), 1u) << "the prompt stays";
  UsePrompt(kRifle);
  EXPECT_EQ(soldier_.switches, (std::vector<uint32_t>{kRifle, kPistol}));
  EXPECT_EQ(trigger->GetWeapon(), kRifle);
  UsePrompt(0);
  EXPECT_EQ(trigger->GetWeapon(), 0u) << "nothing in hand leaves nothing to offer";
}

TEST_F(PlayerWeaponTriggerTest, ATakenPickupComesBackUnlessThePlayerHoldsTheWeapon) {
  struct Case {
    uint32_t inHand;
    const char* state;
  };
  // Being picked up leaves the trigger active for a player holding the pistol, but inactive for
  // one already holding the rifle.
  const Case cases[] = {{kPistol, "ActiveState"}, {kRifle, "InactiveState"}};
  for (const Case& c : cases) {
    soldier_.inHand = c.inHand;
    PlaceTrigger("");
    Fire(0, ScriptMessage::kPickedUp);
    EXPECT_EQ(State(0), c.state) << c.inHand;
  }
}

TEST_F(PlayerWeaponTriggerTest, MessageListsGoToTheGroupsAndOnceOnlyStopsAfterANonEmptyOne) {
  struct Case {
    const char* fields;
    uint32_t event;
    uint32_t heard;
    const char* state;
  };
  const std::string lists = Lists();
  // Leaves out the leave list, for the last check: once-only takes effect when a list with
  // messages is sent, not on the event alone.
  const std::string enterOnly = "0x3E7F4C73=list:" + std::to_string(kEnterMessage);
  const Case cases[] = {
      {"", ScriptEvent::kPlayerEnter, kEnterMessage, "ActiveState"},
      {"0x6672B460=int:1", ScriptEvent::kPlayerEnter, kEnterMessage, "InactiveState"},
      {"0x6672B460=int:1", ScriptEvent::kPlayerLeave, kLeaveMessage, "InactiveState"},
      {"0x6672B460=int:1", PlayerWeaponTrigger::kActivateEvent, kActivatedMessage, "InactiveState"},
      {"", PlayerWeaponTrigger::kActivateEvent, kActivatedMessage, "ActiveState"},
  };
  for (const Case& c : cases) {
    // With the pistol in hand, an inactive state cannot be put down to the player already holding
    // the offered rifle.
    soldier_.inHand = kPistol;
    listener_.heard.clear();
    PlaceTrigger(lists + " " + c.fields);
    Fire(0, c.event);
    EXPECT_EQ(listener_.Count(c.heard), 1u) << c.fields << " " << c.event;
    EXPECT_EQ(State(0), c.state) << c.fields << " " << c.event;
  }
  // Once-only with an empty leave list: leaving keeps it active.
  PlaceTrigger(enterOnly + " 0x6672B460=int:1");
  Fire(0, ScriptEvent::kPlayerLeave);
  EXPECT_EQ(State(0), "ActiveState");
}

TEST_F(PlayerWeaponTriggerTest, ActivateAndDeactivateMessagesApplyOnlyToADeactivatableTrigger) {
  struct Case {
    const char* fields;
    bool inside;
    const char* afterDeactivate;
    size_t leaveMessages;  // heard on the deactivate
    const char* afterActivate;
    size_t enterMessages;  // heard on the activate
  };
  // Field 0x5861A04C lets the messages switch the trigger. With 0x007707B5 a deactivate also sends
  // the leave list, but only while the player is outside: one message in the third row, none in
  // the fourth. With 0xC6BC1E65 an activate sends the enter list to a player inside; adding
  // once-only in the last row makes the trigger inactive again straight after that send.
  const Case cases[] = {
      {"", false, "ActiveState", 0, "ActiveState", 0},
      {"0x5861A04C=int:1", false, "InactiveState", 0, "ActiveState", 0},
      {"0x5861A04C=int:1 0x007707B5=int:1", false, "InactiveState", 1, "ActiveState", 0},
      {"0x5861A04C=int:1 0x007707B5=int:1", true, "InactiveState", 0, "ActiveState", 0},
      {"0x5861A04C=int:1 0xC6BC1E65=int:1", true, "InactiveState", 0, "ActiveState", 1},
      {"0x5861A04C=int:1 0xC6BC1E65=int:1 0x6672B460=int:1", true, "InactiveState", 0, "InactiveState", 1},
  };
  for (const Case& c : cases) {
    soldier_.inHand = kPistol;
    PlaceTrigger(Lists() + " " + c.fields);
    // Inside without messages: the player entered while the trigger listened to nothing.
    Fire(0, c.inside ? ScriptEvent::kPlayerEnter : ScriptEvent::kPlayerLeave);
    // The enter or leave fired above sends its own list, which would otherwise be added to the
    // counts below.
    listener_.heard.clear();
    Message(ScriptMessage::kDeactivate, kWatchers);
    EXPECT_EQ(State(0), c.afterDeactivate) << c.fields << " inside " << c.inside;
    EXPECT_EQ(listener_.Count(kLeaveMessage), c.leaveMessages) << c.fields << " inside " << c.inside;
    Message(ScriptMessage::kActivate, kWatchers);
    EXPECT_EQ(State(0), c.afterActivate) << c.fields << " inside " << c.inside;
    EXPECT_EQ(listener_.Count(kEnterMessage), c.enterMessages) << c.fields << " inside " << c.inside;
  }
}

TEST_F(PlayerWeaponTriggerTest, APlainEventIsNoSwitchAndThePermanentDisableHoldsForGood) {
  soldier_.inHand = kPistol;
  // The trigger is made deactivatable so that ignoring the plain event below is due to how it
  // arrives, not to a missing field.
  PlayerWeaponTrigger* trigger = PlaceTrigger("0x5861A04C=int:1");
  Fire(0, ScriptMessage::kDeactivate);
  EXPECT_EQ(State(0), "ActiveState") << "an event, not a message";
  Message(ScriptMessage::kDisablePermanently, kWatchers);
  EXPECT_EQ(State(0), "InactiveState");
  EXPECT_FALSE(trigger->IsEnabled());
  Message(ScriptMessage::kActivate, kWatchers);
  EXPECT_EQ(State(0), "InactiveState");
  // The soldier holds the pistol, so an active trigger would have offered the prompt here.
  Fire(0, ScriptEvent::kPlayerEnter);
  EXPECT_TRUE(soldier_.prompts.empty()) << "an inactive trigger offers nothing";
}

TEST_F(PlayerWeaponTriggerTest, ACheckpointKeepsTheOnOffStateOfADeactivatableOrOnceOnlyTrigger) {
  struct Case {
    const char* fields;
    const char* restored;
  };
  const Case cases[] = {{"0x5861A04C=int:1", "InactiveState"}, {"0x6672B460=int:1", "InactiveState"},
                        {"", "ActiveState"}};
  for (const Case& c : cases) {
    soldier_.inHand = kPistol;
    PlaceTrigger(Lists() + " " + c.fields);
    // The trigger is still active at this store; the inactive states expected after restoring come
    // from the second one.
    Checkpoints().StoreCheckpoint();
    Fire(0, PlayerWeaponTrigger::kActivateEvent);  // once-only: goes inactive
    Message(ScriptMessage::kDeactivate, kWatchers);  // deactivatable: goes inactive
    Checkpoints().StoreCheckpoint();
    // Changes the live state after the store: the deactivatable trigger is active again, so the
    // restored state must differ from it.
    Message(ScriptMessage::kActivate, kWatchers);
    // A newly placed trigger starts active, so finding it inactive after the restore shows that
    // the state came from the checkpoint. It has to be placed before restoring, to have something
    // to receive that state.
    PlaceTrigger(Lists() + " " + c.fields);
    ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE) << c.fields;
    EXPECT_EQ(State(0), c.restored) << c.fields;
  }
}

}  // namespace
}  // namespace player_weapon_trigger_test
