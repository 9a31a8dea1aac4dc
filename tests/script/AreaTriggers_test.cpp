// The volumes that act on what stands in them: the direct-damage trigger hurts the
// players inside every 15 frames, one trigger per frame; the compartment trigger asks
// the world for its compartment; the light-volume trigger tells entering objects their
// light volume; the broadcast zone relays messages to the objects inside it.

#include <cmath>
#include <limits>

#include "scene/CDestructorQueue.h"
#include "scene/CScene.h"
#include "scene/DamageEvent.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "scene/CBullet.h"
#include "scene/CCollision.h"
#include "script/triggers/AreaTriggeredEffect.h"
#include "script/triggers/AreaVolume.h"
#include "script/triggers/BroadcastZone.h"
#include "script/triggers/CompartmentTrigger.h"
#include "script/triggers/DirectDamageTrigger.h"
#include "script/triggers/IrradianceVolumeTrigger.h"
#include "tests/script/LogicTriggerFixture.h"
#include "tests/support/PrintChannelOn.h"

namespace logic_trigger_test {
namespace {

// A player of the scene that adds up the damage it is dealt, and names a script object.
class Victim : public SceneNode, public IAvatarContext, public IEventReceiver {
 public:
  // The position is set before the node joins the scene, so a trigger finds the player in place
  // from its first tick.
  explicit Victim(const CVector3& at) { SetPosition(at); }
  // Kinds are told apart by the address of their tag object. The cast to IAvatarContext has to
  // happen before the pointer becomes void*, because that base sits at another address within
  // Victim than SceneNode does; kinds other than the avatar's are left to SceneNode.
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  IEventReceiver* GetEventReceiver() override { return this; }
  BSObject* GetScriptObject() const override { return object; }
  // The UID is what makes the downcast valid, so it is compared first and other events are turned
  // away with false. The amounts are kept in order of arrival, which lets a test check both how
  // many hits there were and how large they were.
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.GetUID() != DamageEvent::kUID) return false;
    const auto& damage = static_cast<const DamageEvent&>(event);
    EXPECT_TRUE(damage.IsExplosion());
    hits.push_back(damage.GetAmount());
    return true;
  }
  void EnterLightVolume(unsigned short id) override { light.push_back(id); }
  // A leave is noted as the negative id, so one list shows both kinds of call in order: entering
  // and leaving volume 7 gives 7, -7. For id 0 the two look the same.
  void ExitLightVolume(unsigned short id) override { light.push_back(-static_cast<int>(id)); }
  // Not owned. It stays null unless a test lends the player a placed object, whose groups then
  // count as the player's.
  BSObject* object = nullptr;
  std::vector<float> hits;
  std::vector<int> light;
};

// The game frame the direct-damage triggers read.
int32_t g_frame = 0;
// The scene takes its frame count through a function pointer, so the counter has to be a global
// and not a member of the fixture.
int32_t CurrentFrame() { return g_frame; }

// Adds an empty scene and a hand-driven frame counter to the script fixture, so that tests decide
// exactly how many frames pass between two checks.
class AreaTriggerTest : public LogicTriggerTest {
 protected:
  void SetUp() override {
    LogicTriggerTest::SetUp();
    CDestructorQueue::InitClass();
    CScene::g_scene.Reset();
    g_frame = 0;
    CScene::SetFrameCountSource(&CurrentFrame);
  }
  // The frame source is taken away and the scene emptied before the base fixture shuts the scripts
  // down, so that no player or counter of this test carries over into the next.
  void TearDown() override {
    CScene::SetFrameCountSource(nullptr);
    CScene::g_scene.Reset();
    LogicTriggerTest::TearDown();
  }
  // Frames of the game: the frame number moves on, then the script timers.
  static void Play(int frames) {
    for (int i = 0; i < frames; ++i) {
      // The number has to move before the timers run, so that a trigger ticking in this step reads
      // the new frame.
      ++g_frame;
      Frames(1);
    }
  }
  // A failed assertion here returns from Enter alone; the calling test carries on. The scene is
  // given the address of the victim, which the test keeps on its stack.
  void Enter(Victim& victim) { ASSERT_TRUE(CScene::g_scene.AddAvatar(&victim)); }
};

// Writes the description of a trigger that starts active at 60 damage per second; the caller adds
// the volume and any filter. At 60 frames a second a tick of 15 frames is a quarter of a second,
// hence 15 damage.
std::string DamageLine(const std::string& name, const std::string& fields) {
  return name + " DirectDamageTrigger StartActive=int:1 DamagePerSecond=float:60 " + fields;
}

TEST_F(AreaTriggerTest, SixtyPerSecondDealsFifteenEveryFifteenFrames) {
  Victim player(CVector3(0.0f, 0.0f, 0.0f));
  Enter(player);
  Place({DamageLine("Fire", "VolumeType=int:0 Radius=float:3")});
  EXPECT_FLOAT_EQ(DirectDamageTrigger::Of(Object(0))->GetDamagePerTick(), 15.0f);
  // The 14th frame is the last one before the first tick. Frame 15 brings the first hit, and the
  // 30 frames after it bring those of frames 30 and 45, three in all.
  Play(14);
  EXPECT_TRUE(player.hits.empty());
  Play(1);
  EXPECT_EQ(player.hits, (std::vector<float>{15.0f}));
  Play(30);
  EXPECT_EQ(player.hits.size(), 3u);
}

TEST_F(AreaTriggerTest, TheVolumeTakesItsBoundariesAndIgnoresSigns) {
  // The expected values give volume type 1 flat ends: (0, 1, 2) is 1 away from the axis and level
  // with the top, so it is inside, although it is about 1.41 away from the centre of a round cap
  // at height 1. For the sphere, (2, 0.1, 0) is about 2.002 from the centre and just misses.
  const struct {
    const char* volume;
    CVector3 at;
    bool hurt;
  } cases[] = {
      {"VolumeType=int:0 Radius=float:2", {2.0f, 0.0f, 0.0f}, true},  // on the sphere's surface
      {"VolumeType=int:0 Radius=float:2", {2.0f, 0.1f, 0.0f}, false},
      {"VolumeType=int:1 Radius=float:1 Top=float:2 Bottom=float:-1", {0.0f, 1.0f, 2.0f}, true},  // rim of the top
      {"VolumeType=int:1 Radius=float:1 Top=float:2 Bottom=float:-1", {0.0f, 0.0f, -1.0f}, true},
      {"VolumeType=int:1 Radius=float:1 Top=float:2 Bottom=float:-1", {0.0f, 0.0f, 2.1f}, false},
      {"VolumeType=int:1 Radius=float:1 Top=float:-1 Bottom=float:1", {0.0f, 0.0f, 0.0f}, false},  // top below bottom
      {"VolumeType=int:2 HalfX=float:-1 HalfY=float:1 HalfZ=float:1", {-1.0f, 1.0f, 1.0f}, true},  // a corner
      {"VolumeType=int:2 HalfX=float:-1 HalfY=float:1 HalfZ=float:1", {1.1f, 0.0f, 0.0f}, false},
      {"VolumeType=int:7 Radius=float:9", {0.0f, 0.0f, 0.0f}, false},  // no such volume
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volume << " at " << c.at.x << " " << c.at.y << " " << c.at.z);
    CScene::g_scene.Reset();
    Victim player(c.at);
    Enter(player);
    Place({DamageLine("Gas", c.volume)});
    // Fifteen frames hold one tick, so a hit count of 1 or 0 says whether the point was inside.
    // The frame number runs on from case to case, in steps of 15.
    Play(15);
    EXPECT_EQ(player.hits.size(), c.hurt ? 1u : 0u);
    // Emptied while the player still exists, since it goes out of scope at the end of this pass
    // and the scene holds its address.
    CScene::g_scene.Reset();
  }
}

TEST_F(AreaTriggerTest, AVolumeOfNoKnownTypeIsReportedOnceAndHurtsNoOne) {
  Victim player(CVector3(0.0f, 0.0f, 0.0f));
  Enter(player);
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  // Capture starts before the trigger is placed, so a report made during placing is caught as well
  // as one made at a tick.
  testing::internal::CaptureStdout();
  Place({DamageLine("Gas", "VolumeType=int:7 Radius=float:9")});
  // Sixty frames span four ticks, enough for a report made at each tick to show up more than once.
  Play(60);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(player.hits.empty());
  const std::string report = "volume type 7 is not supported";
  const size_t first = printed.find(report);
  ASSERT_NE(first, std::string::npos) << printed;
  // The second search starts one character past the first match, so it can succeed only on another
  // report.
  EXPECT_EQ(printed.find(report, first + 1), std::string::npos) << printed;
}

// Sizes lose their signs; top and bottom keep theirs, so a capsule may reach below the
// trigger.
TEST_F(AreaTriggerTest, AnAreaVolumeTakesSizesUnsignedAndHeightsSigned) {
  // The axis of a capsule ends one radius inside its heights: upper is top minus radius, lower is
  // bottom plus radius. Top 3 and bottom -2 with radius 1 give 2 and -1. The sphere names no
  // heights, so with radius 2 it gives -2 and 2, upper below lower; the box has no radius and
  // gives 0 for both.
  const struct {
    const char* volume;
    float radius;
    CVector3 halfSize;
    float upperZ;
    float lowerZ;
  } cases[] = {
      {"VolumeType=int:0 Radius=float:-2", 2.0f, {0.0f, 0.0f, 0.0f}, -2.0f, 2.0f},
      {"VolumeType=int:1 Radius=float:-1 Top=float:3 Bottom=float:-2", 1.0f, {0.0f, 0.0f, 0.0f}, 2.0f, -1.0f},
      {"VolumeType=int:1 Radius=float:0.5 Top=float:-1 Bottom=float:-4", 0.5f, {0.0f, 0.0f, 0.0f}, -1.5f, -3.5f},
      {"VolumeType=int:2 HalfX=float:-1 HalfY=float:2 HalfZ=float:-3", 0.0f, {1.0f, 2.0f, 3.0f}, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    Place({DamageLine("Gas", c.volume)});
    const AreaVolume volume = AreaVolume::Read(GetTrigger(0)->GetProperty());
    EXPECT_TRUE(volume.IsKnown());
    EXPECT_EQ(volume.radius, c.radius);
    EXPECT_EQ(volume.halfSize.x, c.halfSize.x);
    EXPECT_EQ(volume.halfSize.y, c.halfSize.y);
    EXPECT_EQ(volume.halfSize.z, c.halfSize.z);
    CVector3 upper;
    CVector3 lower;
    volume.CapsuleAxis(upper, lower);
    EXPECT_EQ(upper.z, c.upperZ);
    EXPECT_EQ(lower.z, c.lowerZ);
  }
}

TEST_F(AreaTriggerTest, TwoTriggersTickingInOneFrameTakeTurns) {
  Victim player(CVector3(0.0f, 0.0f, 0.0f));
  Enter(player);
  Place({DamageLine("Fire", "VolumeType=int:0 Radius=float:3"), DamageLine("Smoke", "VolumeType=int:0 Radius=float:3")});
  Play(15);
  EXPECT_EQ(player.hits.size(), 1u);
  // Both triggers fall due at frame 15 and one has to wait. The hit that arrives by frame 20 must
  // be the other one's, because the first is not due again until frame 30.
  Play(5);
  EXPECT_EQ(player.hits.size(), 2u);
}

TEST_F(AreaTriggerTest, OnlyMessagesToAGroupSwitchTheTriggerAndItsStateSurvivesARestore) {
  Victim player(CVector3(0.0f, 0.0f, 0.0f));
  Enter(player);
  // No StartActive here, so the trigger begins Inactive and the first two attempts have something
  // to switch.
  Place({"Fire DirectDamageTrigger DamagePerSecond=float:60 VolumeType=int:0 Radius=float:3 Group=list:0x0E7E"});
  // Neither a message to group 0 nor one fired straight at the object may activate it; the same
  // message to kOthers does.
  Message(ScriptMessage::kActivate, 0);
  Fire(0, ScriptMessage::kActivate);
  EXPECT_EQ(State(0), "Inactive");
  Play(30);
  EXPECT_TRUE(player.hits.empty());
  Message(ScriptMessage::kActivate, kOthers);
  EXPECT_EQ(State(0), "Active");
  Play(15);
  EXPECT_EQ(player.hits.size(), 1u);
  // Stored while Active. The deactivation comes afterwards, so restoring has to bring the trigger
  // back from Inactive.
  Checkpoints().StoreCheckpoint();
  Message(ScriptMessage::kDeactivate, kOthers);
  EXPECT_EQ(State(0), "Inactive");
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Active");
  // Unlike activation, permanent disabling is obeyed even when it is sent to group 0.
  Message(ScriptMessage::kDisablePermanently, 0);
  EXPECT_EQ(State(0), "Complete");
}

TEST_F(AreaTriggerTest, FilterGroupsSpareThePlayersOutsideThem) {
  const struct {
    const char* playerGroups;
    bool hurt;
  } cases[] = {{"0x7A7C", true}, {"0x1234", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.playerGroups);
    CScene::g_scene.Reset();
    Victim player(CVector3(0.0f, 0.0f, 0.0f));
    Enter(player);
    Place({DamageLine("Fire", "VolumeType=int:0 Radius=float:3 FilterGroups=list:0x7A7C"),
           std::string("Body Counter Group=list:") + c.playerGroups});
    // The filter looks at the groups of the player's script object, so the player borrows the
    // placed Body, which has index 1. It is lent before the first tick, when the groups begin to
    // matter.
    player.object = Object(1);
    Play(15);
    EXPECT_EQ(player.hits.size(), c.hurt ? 1u : 0u);
    CScene::g_scene.Reset();
  }
}

TEST_F(AreaTriggerTest, ADamageRateThatIsNoNumberDealsNothing) {
  Victim player(CVector3(0.0f, 0.0f, 0.0f));
  Enter(player);
  // The writer refuses a NaN; the word's bits stand for one a damaged file holds.
  Place({"Fire DirectDamageTrigger StartActive=int:1 DamagePerSecond=int:0x7FC00000 VolumeType=int:0 Radius=float:3"});
  ASSERT_NE(DirectDamageTrigger::Of(Object(0)), nullptr);
  // A NaN compares unequal to everything, itself included, so this check would fail if one came
  // through as the damage.
  EXPECT_EQ(DirectDamageTrigger::Of(Object(0))->GetDamagePerTick(), 0.0f);
}

TEST_F(AreaTriggerTest, TheCompartmentTriggerListensWhileEnabledAndKeepsItsStateAcrossARestore) {
  Place({"Door CompartmentTrigger CompartmentID=int:3"});
  auto* trigger = Compartment::CompartmentTrigger::Of(Object(0));
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->GetCompartmentId(), 3);
  EXPECT_EQ(State(0), "Disabled");
  Fire(0, ScriptEvent::kPlayerEnter);  // no world here: the request goes nowhere
  Message(ScriptMessage::kEnable, 0);
  EXPECT_EQ(State(0), "Enabled");
  // The state stored next is still Enabled, as the restore shows, so an activation does not move
  // the trigger out of it.
  Fire(0, ScriptMessage::kActivate);
  Checkpoints().StoreCheckpoint();
  Message(ScriptMessage::kDisable, 0);
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Enabled");
  EXPECT_EQ(trigger->GetCompartmentId(), 3);
  Message(ScriptMessage::kDisablePermanently, 0);
  EXPECT_EQ(State(0), "Deaf");
}

TEST_F(AreaTriggerTest, TheLightVolumeTriggerPassesTheLowSixteenBitsToWhatEntersAndLeaves) {
  // The id is cut to 16 bits: 65536 leaves 0, and 65543 = 65536 + 7 leaves 7.
  const struct {
    const char* id;
    int told;
  } cases[] = {{"7", 7}, {"65536", 0}, {"65543", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Place({std::string("Shade IrradianceVolumeTrigger 0x12CBEE6A=int:") + c.id});
    Victim thing(CVector3(0.0f, 0.0f, 0.0f));
    // All three kinds of arrival pass the id on, which is why the list below starts with the same
    // number three times.
    for (uint32_t event : {ScriptEvent::kPlayerEnter, ScriptEvent::kNpcEnter, ScriptEvent::kObjectEnter}) {
      BSObjectTriggerEvent(Object(0), static_cast<int>(event), &thing, nullptr);
    }
    BSObjectTriggerEvent(Object(0), static_cast<int>(ScriptEvent::kObjectLeave), &thing, nullptr);
    Message(ScriptEvent::kPlayerEnter, 0);  // not a group receiver
    EXPECT_EQ(thing.light, (std::vector<int>{c.told, c.told, c.told, -c.told}));
  }
}

// Hears every message handed to its script object, with the groups it was sent to.
struct Member : IEventReceiver {
  // Events that are not messages are refused. The two lists grow together, so an index means the
  // same message in both; a message without a target group is noted as group 0.
  bool HandleEventOrMessage(IEvent& event) override {
    const BSMessageEvent* message = event.AsBSMessageEvent();
    if (message == nullptr) return false;
    heard.push_back(event.GetUID());
    firstGroup.push_back(message->GetTargetBroadcastGroup(0));
    return true;
  }
  std::vector<uint32_t> heard;
  std::vector<uint32_t> firstGroup;
};

// Objects are numbered from 1 behind the zone, the receivers from 0: the receiver of Object(i) is
// members_[i - 1].
class BroadcastZoneTest : public AreaTriggerTest {
 protected:
  // The zone (index 0) of the watchers' group, a soldier of the watchers and a
  // stranger of another group; both members get a receiver.
  void PlaceZone() {
    // The order of these lines fixes the indices used by Enters, Leaves and From: 0 the zone, 1
    // the soldier, 2 the stranger, 3 the object without groups.
    Place({"Plaza BroadcastZone Group=list:0x7A7C", "Soldier Counter Group=list:0x7A7C",
           "Stranger Counter Group=list:0x1234", "Quiet Counter"});
    for (int i = 1; i <= 3; ++i) {
      members_[i - 1] = Member{};
      ASSERT_TRUE(Object(i)->AddStateMachine(&members_[i - 1]));
    }
  }
  // The objects hold the addresses of the receivers, so these are taken off before the base
  // fixture clears up. An object that a test has destroyed no longer has a unique id and is passed
  // over.
  void TearDown() override {
    for (int i = 1; i <= 3; ++i) {
      BSObject* object = Object(i);
      if (object != nullptr && object->GetUniqueId() != BSObject::kNoUniqueId) object->RemoveStateMachine(&members_[i - 1]);
    }
    AreaTriggerTest::TearDown();
  }
  // The node argument is null and the script object is given instead, so the zone knows its
  // members as script objects.
  static void Enters(int index) { BSObjectTriggerEvent(Object(0), ScriptEvent::kNpcEnter, nullptr, Object(index)); }
  static void Leaves(int index) { BSObjectTriggerEvent(Object(0), ScriptEvent::kNpcLeave, nullptr, Object(index)); }
  // Sends to group 0, which means everybody, in the name of the object at index. The zone decides
  // by the sender's groups whether to relay.
  static void From(int index, uint32_t message) { BSSendMessageToGroup(0, message, Object(index), nullptr, nullptr, nullptr); }
  Member members_[3];
};

constexpr uint32_t kRally = 0x4A11;

TEST_F(BroadcastZoneTest, MessagesFromTheZoneGroupsReachTheObjectsInsideAddressedToTheirGroups) {
  PlaceZone();
  Enters(2);  // the stranger
  Enters(3);  // an object without groups
  From(1, kRally);  // the soldier, outside, shares the zone's group
  // The soldier is outside the zone and hears nothing, so what the receivers note comes from the
  // relay and not from the broadcast itself.
  EXPECT_TRUE(members_[0].heard.empty());
  EXPECT_EQ(members_[1].heard, (std::vector<uint32_t>{kRally}));
  EXPECT_EQ(members_[1].firstGroup, (std::vector<uint32_t>{0x1234u}));
  EXPECT_EQ(members_[2].firstGroup, (std::vector<uint32_t>{0u}));  // no groups: to everybody
  // Empties the record in place. The receiver keeps its address and so stays attached to the
  // stranger.
  members_[1] = Member{};
  From(2, kRally);  // from outside the zone's groups
  BSSendMessageToGroup(kWatchers, kRally, Object(1), nullptr, nullptr, nullptr);  // not to everybody
  Message(kRally, 0);  // no sender: group 0 is not one of the zone's
  EXPECT_TRUE(members_[1].heard.empty());
}

TEST_F(BroadcastZoneTest, ObjectsThatLeftDiedOrAreGoneHearNothing) {
  PlaceZone();
  Enters(1);
  Enters(2);
  Enters(2);  // listed twice
  From(1, kRally);
  // An object that entered twice is served twice.
  EXPECT_EQ(members_[1].heard.size(), 2u);
  Leaves(2);
  From(2, ScriptMessage::kIDied);  // handled by the zone, not relayed
  // One rally only: the soldier was inside and heard its own message, but the stranger's death was
  // not passed on to it.
  EXPECT_EQ(members_[0].heard, (std::vector<uint32_t>{kRally}));
  From(1, ScriptMessage::kIDied);
  members_[0] = Member{};
  members_[1] = Member{};
  From(1, kRally);
  EXPECT_TRUE(members_[0].heard.empty());
  EXPECT_TRUE(members_[1].heard.empty());
  // The stranger's leave and death together have removed both of its entries, and the soldier's
  // death removed the last one.
  EXPECT_EQ(BroadcastZone::Of(Object(0))->GetNumMembers(), 0);
}

TEST_F(BroadcastZoneTest, AMemberDestroyedWithoutAWordIsDroppedUnserved) {
  PlaceZone();
  Enters(2);
  BSObject* stranger = Object(2);
  // The receiver is detached first, while the object still exists, because TearDown skips
  // destroyed objects.
  stranger->RemoveStateMachine(&members_[1]);
  DestroyBSObject(stranger);
  // Neither a leave nor a death message announced the loss, so the zone has to notice it while
  // relaying this message.
  From(1, kRally);
  EXPECT_EQ(BroadcastZone::Of(Object(0))->GetNumMembers(), 0);
}

}  // namespace
}  // namespace logic_trigger_test

namespace logic_trigger_test {
namespace {

// A bullet that counts how often it was let through.
class PassingBullet : public CBullet {
 public:
  // Counts the call in place of what CBullet would do, so the bullet needs no flight or scene.
  void Penetrate(const CCollision&) override { ++passes; }
  int passes = 0;
};

class AreaEffectTest : public AreaTriggerTest {
 protected:
  // Shutdown comes first because the effects may queue nodes for destruction on their way out;
  // Execute then works through the queue before the base fixture empties the scene.
  void TearDown() override {
    PlacedTriggers::Shutdown();  // the effects leave the scene
    CDestructorQueue::Execute();
    AreaTriggerTest::TearDown();
  }
  // Looks at index 0, so a test has to place its effect first.
  static AreaTriggeredEffect* Effect() { return AreaTriggeredEffect::Of(Object(0)); }
};

TEST_F(AreaEffectTest, BulletEffectsFollowTheEnterCallbacksAndBulletsAlwaysPassOn) {
  // Bullet effects are switched by entering a state, not by being in it. A trigger created Enabled
  // has them off until it is disabled and enabled again, while one enabled by a message has them
  // on at once.
  const struct {
    const char* fields;
    std::vector<uint32_t> messages;
    bool on;
  } cases[] = {
      {"StartActive=int:1", {}, false},  // created Enabled without callbacks
      {"StartActive=int:1", {ScriptMessage::kDisable, ScriptMessage::kEnable}, true},
      {"", {ScriptMessage::kEnable}, true},
      {"", {ScriptMessage::kEnable, ScriptMessage::kDisablePermanently}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fields << " after " << c.messages.size() << " messages");
    Place({std::string("Splash AreaTriggeredEffect BulletCollision=int:1 VolumeType=int:0 Radius=float:2 ") + c.fields});
    ASSERT_NE(Effect(), nullptr);
    for (uint32_t message : c.messages) Message(message, 0);
    EXPECT_EQ(Effect()->AreBulletEffectsOn(), c.on);
    PassingBullet bullet;
    CCollision collision;
    Effect()->HandleBulletCollision(bullet, collision);
    // The bullet is let through exactly once whether the effects are on or off.
    EXPECT_EQ(bullet.passes, 1);
  }
}

TEST_F(AreaEffectTest, EntriesAreTestedByTheirFlagsAndAnActivateThatNamesNoPlayerIsRefused) {
  Place({"Splash AreaTriggeredEffect StartActive=int:1 0x013EE9DC=int:1 EnterEffect=text:fx/Splash.gag"});
  Victim player(CVector3(0.0f, 0.0f, 0.0f));
  BSObjectTriggerEvent(Object(0), ScriptEvent::kPlayerEnter, &player, nullptr);
  BSObjectTriggerEvent(Object(0), ScriptEvent::kNpcEnter, &player, nullptr);  // NPC entries are off
  // The last argument of an activation is expected to lead to a player. Here it points at a plain
  // integer, and in the next message it is null; neither may disturb the Enabled state.
  int32_t notANode = 7;
  BSSendMessageToGroup(0, ScriptMessage::kActivate, nullptr, nullptr, nullptr, &notANode);
  BSSendMessageToGroup(0, ScriptMessage::kActivate, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(State(0), "Enabled");
  Message(ScriptMessage::kDisablePermanently, 0);
  EXPECT_EQ(State(0), "Deaf");
}

}  // namespace
}  // namespace logic_trigger_test
