// Command posts: the players a post lists by side, the health, ammunition and grenades
// it hands out at its rates (topping up a reserve short of less than a clip, else whole
// clips), the resupply icons of the served players' views, and bad rates refused.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "objects/CWeapon.h"
#include "render/CCamera.h"
#include "scene/IAvatarContext.h"
#include "script/areas/CommandPost.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/objects/WeaponTestSupport.h"
#include "tests/support/RecordTriggers.h"
#include "tests/support/SavedHooks.h"

namespace command_post_test {
namespace {

constexpr uint32_t kRifleId = 0xAA;
constexpr uint32_t kGrenadeId = 0xBB;

// A player's avatar with its health, side, weapons and view.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  explicit Avatar(int team = 1) : team(team) {}
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  // The address of this member is what the icon checks compare, so each avatar's view can be told
  // from the others.
  CCamera* GetCamera() const override { return const_cast<CCamera*>(&camera); }
  float GetHealth() const override { return health; }
  float GetHealthMax() const override { return 100.0f; }
  // The change is not clamped to GetHealthMax, so a test sees exactly what the post handed out: a
  // whole player who is healed along with a hurt one reads 101.
  bool ModifyHealth(float change) override {
    health += change;
    return true;
  }
  int GetTeamEnum() const override { return team; }
  bool IsDying() const override { return dying; }
  CWeapon* GetCurrentWeapon() const override { return current; }
  CWeapon* GetPrimaryWeapon() const override { return primary; }
  CWeapon* GetSecondaryWeapon() const override { return secondary; }
  CWeapon* GetGrenadeWeapon() const override { return grenade; }

  // The tests set these directly between calls. The weapons are not owned by the avatar; whoever
  // made them destroys them.
  int team;
  float health = 100.0f;
  bool dying = false;
  CWeapon* current = nullptr;
  CWeapon* primary = nullptr;
  CWeapon* secondary = nullptr;
  CWeapon* grenade = nullptr;
  CCamera camera;
};

// What the icon hooks were asked, as "show ID" / "fade ID", per camera.
std::vector<std::pair<const CCamera*, std::string>> g_icons;

// A test places a post, sends players in as events and then passes time with BeginUpdate, whose
// argument is in ticks, about 60 to the second. There is one post at a time.
class CommandPosts : public kestrel::test::WeaponLevel {
 protected:
  void SetUp() override {
    WeaponLevel::SetUp();
    rifle_.weaponId = kRifleId;
    rifle_.clipSize = 30;
    rifle_.ammoCapacity = 200;  // a reserve of 170 at most
    grenades_.weaponId = kGrenadeId;
    grenades_.clipSize = 1;
    // By the same sum as for the rifle, 4 less the 1 in the clip leaves a reserve of 3 at most.
    grenades_.ammoCapacity = 4;
    g_icons.clear();
    // The hooks capture nothing, so they write to a list at namespace scope, which has to be
    // cleared for each test.
    kestrel::script::g_steps.showCameraHudObject = [](CCamera& camera, uint32_t id) {
      g_icons.emplace_back(&camera, "show " + std::to_string(id));
    };
    kestrel::script::g_steps.fadeOutCameraHudObject = [](CCamera& camera, uint32_t id, float ticks) {
      // Checked on every fade in every test of this fixture: 150 ticks, about two and a half
      // seconds.
      EXPECT_FLOAT_EQ(ticks, 150.0f);
      g_icons.emplace_back(&camera, "fade " + std::to_string(id));
    };
  }
  void TearDown() override {
    // The post was built on the object and the object on its record, so they are released in the
    // opposite order, and before the level beneath them is torn down.
    post_.reset();
    object_.reset();
    records_.reset();
    WeaponLevel::TearDown();
  }
  // A post of the side with rates per second (health; ammunition and grenades).
  CommandPost& Place(int team, int healthPerSecond, int clipsPerSecond) {
    // Releases what an earlier call made, so a loop can place one post after another. A reference
    // returned before this call is no longer valid.
    post_.reset();
    object_.reset();
    records_.reset();
    records_ = std::make_unique<testsupport::RecordTriggers>(std::vector<testsupport::RecordTrigger>{
        {"CommandPost", "Post",
         {testsupport::IntField(CommandPost::kTeamField, team),
          testsupport::IntField(CommandPost::kHealthRateField, healthPerSecond),
          testsupport::IntField(CommandPost::kAmmoRateField, clipsPerSecond)}}});
    // An ASSERT can't be used here, since it returns nothing and this method has to return a
    // reference.
    EXPECT_TRUE(records_->IsMade()) << records_->Error();
    object_ = std::make_unique<BSObject>(&(*records_)[0], CommandPost::kClassId);
    post_ = std::make_unique<CommandPost>(object_.get());
    // The post is constructed directly, so it is put into Ready here, before the first event is
    // sent.
    post_->SetState(&CommandPost::s_state_Ready);
    return *post_;
  }
  // The weapon starts with no ammunition, and SetAmmo then gives the clip and reserve exactly as
  // asked. The result may be null, so callers assert on it, and they must destroy it themselves.
  // It is given a pointer to the properties, which live in the fixture.
  CWeapon* Make(WeaponProperties& properties, int16_t clip, int16_t reserve) {
    CWeapon::InitStruct init;
    init.weaponId = properties.weaponId;
    init.properties = &properties;
    init.initialAmmo = 0;
    CWeapon* weapon = CWeapon::Create(init);
    if (weapon != nullptr) weapon->SetAmmo(clip, reserve);
    return weapon;
  }
  static void Send(CommandPost& post, uint32_t event, SceneNode* node) {
    BSScriptEvent sent(event, node, nullptr);
    post.HandleEventOrMessage(sent);
  }
  // Keeps the post's own order, so a comparison checks the order of the players as well as who is
  // listed.
  static std::vector<const IAvatarContext*> Listed(const CommandPost& post) {
    std::vector<const IAvatarContext*> listed;
    for (const auto& info : post.GetPlayersInside()) listed.push_back(info.avatar);
    return listed;
  }

  WeaponProperties rifle_;
  WeaponProperties grenades_;
  kestrel::test::SavedHooks<kestrel::script::Steps> savedSteps_{kestrel::script::g_steps};
  std::unique_ptr<testsupport::RecordTriggers> records_;
  std::unique_ptr<BSObject> object_;
  std::unique_ptr<CommandPost> post_;
};

TEST_F(CommandPosts, APostListsThePlayersOfItsSideOnlyAndDropsTheDyingAtOnce) {
  const struct {
    const char* name;
    int postTeam;
    bool alliedListed, axisListed;
  } cases[] = {{"Allied post", 1, true, false}, {"Axis post", 2, false, true}, {"neutral post", 0, true, true},
               {"side out of range", 5, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A bad side is reported while the post is being made, so the output is captured around Place.
    // The check works both ways: side 5 must print the message and the others must not.
    testing::internal::CaptureStdout();
    CommandPost& post = Place(c.postTeam, 0, 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("side 5 is neither") != std::string::npos, c.postTeam == 5) << printed;
    Avatar allied(1), axis(2);
    Send(post, ScriptEvent::kPlayerEnter, &allied);
    Send(post, ScriptEvent::kPlayerEnter, &axis);
    // An entry without a node must leave the list as it was.
    Send(post, ScriptEvent::kPlayerEnter, nullptr);
    std::vector<const IAvatarContext*> expected;
    if (c.alliedListed) expected.push_back(&allied);
    if (c.axisListed) expected.push_back(&axis);
    EXPECT_EQ(Listed(post), expected);
    // No leave event is sent for the dying player; a single update of one tick has to drop him.
    allied.dying = true;
    post.BeginUpdate(1.0f);
    // When the allied player is listed he is the first one expected, so removing the front entry
    // removes him.
    if (c.alliedListed) expected.erase(expected.begin());
    EXPECT_EQ(Listed(post), expected);
    // For the Allied post this player was never listed, so his leaving must also pass without
    // effect.
    Send(post, ScriptEvent::kPlayerLeave, &axis);
    EXPECT_TRUE(post.GetPlayersInside().empty());
    // The post outlives the loop body but the avatars don't, so it is released while the players
    // it points to still exist.
    post_.reset();
  }
}

// Everyone inside with health is healed while one of them needs it; nobody once all
// are whole; the dead (health 0) never.
TEST_F(CommandPosts, HealthGoesToEveryLivingPlayerInsideWhileAnyNeedsIt) {
  // At 60 points a second, one tick is worth about 1 point, so 40 becomes 41. A dead player
  // neither receives health nor counts as needing it, so in the last row the whole player gets
  // nothing either.
  const struct {
    const char* name;
    float first, second;
    float firstAfter, secondAfter;
  } cases[] = {{"one hurt", 40.0f, 100.0f, 41.0f, 101.0f},
               {"both whole", 100.0f, 100.0f, 100.0f, 100.0f},
               {"hurt and dead", 40.0f, 0.0f, 41.0f, 0.0f},
               {"only the dead", 100.0f, 0.0f, 100.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandPost& post = Place(0, 60, 0);
    Avatar first, second;
    first.health = c.first;
    second.health = c.second;
    Send(post, ScriptEvent::kPlayerEnter, &first);
    Send(post, ScriptEvent::kPlayerEnter, &second);
    post.BeginUpdate(1.0f);
    // The tolerance leaves room for a second that is not exactly 60 ticks long.
    EXPECT_NEAR(first.health, c.firstAfter, 0.01f);
    EXPECT_NEAR(second.health, c.secondAfter, 0.01f);
    post_.reset();
  }
}

// One clip a second: the first clip is earned after 30 ticks (rounded to the nearest).
// A reserve short of less than a clip is topped up; otherwise whole clips go in; the
// weapon in hand first when it lacks cartridges, else the other one.
TEST_F(CommandPosts, AmmunitionTopsUpOrAddsWholeClipsOnceEarned) {
  // With a most of 170, a reserve of 160 lacks 10, less than a clip, and is filled to 170. A
  // reserve of 100 lacks 70 and gets a whole clip, making 130. After 120 ticks two clips are due,
  // and 100 becomes 160.
  const struct {
    const char* name;
    float ticks;
    int16_t primaryReserve, secondaryReserve;
    bool primaryInHand;
    int16_t primaryAfter, secondaryAfter;
  } cases[] = {
      {"not yet earned", 29.0f, 100, 100, true, 100, 100},
      {"in hand lacks: whole clip", 30.0f, 100, 100, true, 130, 100},
      {"in hand short of less than a clip", 30.0f, 160, 100, true, 170, 100},
      {"in hand full: the other", 30.0f, 170, 100, true, 170, 130},
      {"secondary in hand lacks", 30.0f, 100, 100, false, 100, 130},
      {"secondary in hand full: primary", 30.0f, 100, 170, false, 130, 170},
      {"two seconds: two clips", 120.0f, 100, 100, true, 160, 100},
      {"both full", 30.0f, 170, 170, true, 170, 170},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandPost& post = Place(0, 0, 1);
    Avatar avatar;
    // Both clips are full, so only the reserves decide which weapon is served.
    avatar.primary = Make(rifle_, 30, c.primaryReserve);
    avatar.secondary = Make(rifle_, 30, c.secondaryReserve);
    ASSERT_NE(avatar.primary, nullptr);
    ASSERT_NE(avatar.secondary, nullptr);
    avatar.current = c.primaryInHand ? avatar.primary : avatar.secondary;
    Send(post, ScriptEvent::kPlayerEnter, &avatar);
    // All the time passes in one update, so the last but one row also shows that a single update
    // can hand out several clips.
    post.BeginUpdate(c.ticks);
    EXPECT_EQ(avatar.primary->GetReserve(), c.primaryAfter);
    EXPECT_EQ(avatar.secondary->GetReserve(), c.secondaryAfter);
    // The post goes first, since it still lists an avatar that points to these weapons.
    post_.reset();
    avatar.primary->Destroy();
    avatar.secondary->Destroy();
  }
}

// Thirty ticks earn one clip, which for grenades is a single one: a reserve of 1 becomes 2, while
// 3 is already the most and stays.
TEST_F(CommandPosts, GrenadesComeByTheClipUpToTheMaximum) {
  const struct {
    const char* name;
    int16_t reserve;
    int16_t after;
  } cases[] = {{"short", 1, 2}, {"full", 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommandPost& post = Place(0, 0, 1);
    Avatar avatar;
    // The other weapon pointers stay null, so this also covers a player who carries nothing but
    // grenades.
    avatar.grenade = Make(grenades_, 1, c.reserve);
    ASSERT_NE(avatar.grenade, nullptr);
    Send(post, ScriptEvent::kPlayerEnter, &avatar);
    post.BeginUpdate(30.0f);
    EXPECT_EQ(avatar.grenade->GetReserve(), c.after);
    post_.reset();
    avatar.grenade->Destroy();
  }
}

// The icons of a served player's view show; unserved they fade, also on leaving; the
// served players move behind the others.
TEST_F(CommandPosts, ServedPlayersSeeTheIconsAndMoveToTheEnd) {
  CommandPost& post = Place(0, 60, 0);
  Avatar hurt, whole;
  hurt.health = 50.0f;
  hurt.dying = false;
  whole.health = 0.0f;  // dead: never served
  Send(post, ScriptEvent::kPlayerEnter, &hurt);
  Send(post, ScriptEvent::kPlayerEnter, &whole);
  // Drops whatever the entries logged, so that the list holds the calls of the update alone.
  g_icons.clear();
  post.BeginUpdate(1.0f);
  const std::string health = std::to_string(CommandPost::kHealthIcon);
  const std::string ammo = std::to_string(CommandPost::kAmmoIcon);
  // The players appear in the order they entered, health icon before ammunition icon. The
  // ammunition icon fades for the hurt player too, because this post has no ammunition rate.
  const std::vector<std::pair<const CCamera*, std::string>> served{
      {&hurt.camera, "show " + health}, {&hurt.camera, "fade " + ammo},
      {&whole.camera, "fade " + health}, {&whole.camera, "fade " + ammo}};
  EXPECT_EQ(g_icons, served);
  // The hurt player entered first, but having been served he now stands behind the other.
  EXPECT_EQ(Listed(post), (std::vector<const IAvatarContext*>{&whole, &hurt}));
  g_icons.clear();
  Send(post, ScriptEvent::kPlayerLeave, &hurt);
  // On leaving, the ammunition icon fades before the health icon, the reverse of the order in an
  // update, and the other player's view is not touched.
  EXPECT_EQ(g_icons, (std::vector<std::pair<const CCamera*, std::string>>{{&hurt.camera, "fade " + ammo},
                                                                         {&hurt.camera, "fade " + health}}));
}

// Both rates are bad in one post, so refusing the first must not keep the second from being
// reported. Each then reads as 0.
TEST_F(CommandPosts, NegativeRatesAreRefusedWithAMessage) {
  testing::internal::CaptureStdout();
  CommandPost& post = Place(0, -5, -1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("CommandPost Post: a negative health rate (-5) is refused"), std::string::npos) << printed;
  EXPECT_NE(printed.find("CommandPost Post: a negative ammunition rate (-1) is refused"), std::string::npos) << printed;
  EXPECT_EQ(post.GetHealthRate(), 0.0f);
  EXPECT_EQ(post.GetAmmoRate(), 0.0f);
  Avatar hurt;
  hurt.health = 50.0f;
  Send(post, ScriptEvent::kPlayerEnter, &hurt);
  post.BeginUpdate(1.0f);
  // Compared exactly: a refused rate must neither heal the player nor drain him.
  EXPECT_EQ(hurt.health, 50.0f);
}

}  // namespace
}  // namespace command_post_test
