// The placed multiplayer areas and placeholders: made only in the map variations that
// list them, the territory a player is told on entering and leaving a territory
// volume, and what the placeholder's destructible model makes.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "scene/IAvatarContext.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"
#include "script/areas/MPObject.h"
#include "script/areas/TerritoryTrigger.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "tests/support/RecordTriggers.h"

namespace multiplayer_areas_test {
namespace {

constexpr uint32_t kVariationField = 0x642B7628;
// Must stay within 0 to 15, because SetUp shifts it into the upper half of a byte, and must differ
// from the 2 used for another variation.
constexpr int kPlayedVariation = 11;

// A multiplayer player's node that records the territory it is told.
class MatchPlayer : public SceneNode, public IMultiplayerPlayer {
 public:
  // Kinds are told apart by the address of their static object. The cast matters because the
  // interface is the second base: its address differs from the node's, and a void pointer loses
  // the type that would adjust it.
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &IMultiplayerPlayer::kSceneNodeKind ? static_cast<IMultiplayerPlayer*>(this) : SceneNode::AsKind(kind);
  }
  SceneNode* GetAvatarNode() override { return this; }
  IAvatarContext& GetAvatarContext() override { return context_; }
  Player* AsPlayer() override { return nullptr; }
  int GetTeam() const override { return 0; }
  int32_t GetCurrentMPClass() const override { return kNoClass; }
  void SetCurrentMPClass(int32_t, bool) override {}
  int32_t GetClassBeforeGeneral() const override { return kNoClass; }
  void SetClassBeforeGeneral(int32_t) override {}
  bool IsClassUpgraded() const override { return false; }
  void UpgradeClass() override {}
  bool HasBazooka() const override { return false; }
  void SwitchBazooka(BSObject*) override {}
  bool IsProne() const override { return false; }
  CSAEntry* GetCSA() override { return nullptr; }
  void SetBombTeam(int32_t) override {}
  void SetTerritory(int32_t side) override { told.push_back(side); }
  // The latest side told, or -1 before the first one, since back() on an empty vector is
  // undefined.
  int32_t GetTerritory() const override { return told.empty() ? -1 : told.back(); }
  void SetStaticCameraInUse(bool, int) override {}
  void OnPlayerDied() override {}
  bool SetCommunicateIntentEnableFlag(bool) override { return false; }
  void CommunicateIntent(int) override {}

  // Keeps the whole sequence, so a test can check the order and number of calls as well as the
  // last side.
  std::vector<int32_t> told;

 private:
  struct Context : IAvatarContext {} context_;
};

class MultiplayerAreas : public testing::Test {
 protected:
  void SetUp() override {
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.mpGameFlags = SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
    // 11 << 4 is 176 (0xB0), which fits the byte and leaves the lower four bits clear.
    core_.checkpoint.checkpointFlags = static_cast<uint8_t>(kPlayedVariation << 4);
    g_GameSettings.AttachCoreSettings(&core_);
  }
  void TearDown() override {
    // The object was built from the address of a record in records_, so it goes before them.
    object_.reset();
    records_.reset();
    CScene::g_scene.Reset();
    // core_ dies with the fixture, so the earlier settings must be attached again before then.
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  // The placed object of the class from a record of those fields, made by the class's
  // callback as the level's start makes it.
  void Place(const char* className, uint32_t classId, BSObjectClassInfo::ClassCallback callback,
             std::vector<testsupport::RecordField> fields) {
    records_ = std::make_unique<testsupport::RecordTriggers>(
        std::vector<testsupport::RecordTrigger>{{className, "Placed", std::move(fields)}});
    // A fatal failure here leaves Place alone, not the calling test, which goes on with object_
    // still empty.
    ASSERT_TRUE(records_->IsMade()) << records_->Error();
    object_ = std::make_unique<BSObject>(&(*records_)[0], classId);
    // The callback returns true even when the variation does not list the object, so whether it
    // was made has to be asked through the class's Of.
    EXPECT_TRUE(callback(object_.get(), classId, BSOBJECT_CALLBACK_CREATE, nullptr));
  }
  void Remove(uint32_t classId, BSObjectClassInfo::ClassCallback callback) {
    EXPECT_TRUE(callback(object_.get(), classId, BSOBJECT_CALLBACK_DESTROY, nullptr));
  }
  // An enter (or leave) event of the volume naming the node.
  static void Send(TerritoryTrigger& trigger, uint32_t event, SceneNode* node) {
    // The event lives on the stack and is handled before Send returns. Going straight to the
    // trigger means no volume or player position is needed.
    BSScriptEvent sent(event, node, nullptr);
    trigger.HandleEventOrMessage(sent);
  }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  std::unique_ptr<testsupport::RecordTriggers> records_;
  std::unique_ptr<BSObject> object_;
};

TEST_F(MultiplayerAreas, EachClassIsMadeOnlyInTheVariationsThatListIt) {
  const struct {
    const char* name;
    const char* className;
    uint32_t classId;
    BSObjectClassInfo::ClassCallback callback;
    // Of belongs to the class being tested, so a captureless lambda wraps it to give both rows the
    // same function type.
    bool (*made)(BSObject*);
  } classes[] = {
      {"territory", "TerritoryTrigger", TerritoryTrigger::kClassId, &TerritoryTrigger::CreateTerritoryTrigger,
       [](BSObject* object) { return TerritoryTrigger::Of(object) != nullptr; }},
      {"placeholder", "MPObject", MPObject::kClassId, &MPObject::MPObjectConstructor,
       [](BSObject* object) { return MPObject::Of(object) != nullptr; }},
  };
  const struct {
    const char* name;
    std::vector<testsupport::RecordField> fields;
    bool made;
  } cases[] = {
      {"its variation", {testsupport::IntField(kVariationField, kPlayedVariation)}, true},
      {"another variation", {testsupport::IntField(kVariationField, 2)}, false},
      {"listed among others", {testsupport::ListField(0x4F64F13B, {0, kPlayedVariation})}, true},
      {"no variation", {}, false},
  };
  for (const auto& k : classes) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(k.name) + ", " + c.name);
      Place(k.className, k.classId, k.callback, c.fields);
      EXPECT_EQ(k.made(object_.get()), c.made);
      Remove(k.classId, k.callback);
      EXPECT_FALSE(k.made(object_.get()));
      // Released here because the next Place replaces records_ before object_, which would leave
      // the old object pointing into freed records.
      object_.reset();
      records_.reset();
    }
  }
}

TEST_F(MultiplayerAreas, APlayerIsToldTheSideOnEnteringAndNeutralGroundOnLeaving) {
  const struct {
    const char* name;
    // Separates a record without the field from one that holds 0, though both end as side 0.
    bool hasField;
    int32_t value;
    int32_t side;
  } cases[] = {{"side 0", true, 0, 0}, {"side 1", true, 1, 1}, {"other value", true, 7, 0},
               {"negative value", true, -1, 0}, {"no field", false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<testsupport::RecordField> fields{testsupport::IntField(kVariationField, kPlayedVariation)};
    if (c.hasField) fields.push_back(testsupport::IntField(TerritoryTrigger::kSideField, c.value));
    Place("TerritoryTrigger", TerritoryTrigger::kClassId, &TerritoryTrigger::CreateTerritoryTrigger, fields);
    TerritoryTrigger* trigger = TerritoryTrigger::Of(object_.get());
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->GetSide(), c.side);
    MatchPlayer player;
    Send(*trigger, ScriptEvent::kPlayerEnter, &player);
    Send(*trigger, ScriptEvent::kPlayerLeave, &player);
    // Exactly two calls are expected, in this order: for side 1 the list is 1, then the neutral
    // side.
    EXPECT_EQ(player.told, (std::vector<int32_t>{c.side, TerritoryTrigger::kNeutralSide}));
    Remove(TerritoryTrigger::kClassId, &TerritoryTrigger::CreateTerritoryTrigger);
    object_.reset();
    records_.reset();
  }
}

// Leaving one of two overlapping volumes makes the player neutral though he stands in
// the other; an event naming no multiplayer player is ignored.
TEST_F(MultiplayerAreas, LeavingAnyVolumeMakesThePlayerNeutral) {
  Place("TerritoryTrigger", TerritoryTrigger::kClassId, &TerritoryTrigger::CreateTerritoryTrigger,
        {testsupport::IntField(kVariationField, kPlayedVariation), testsupport::IntField(TerritoryTrigger::kSideField, 1)});
  TerritoryTrigger* trigger = TerritoryTrigger::Of(object_.get());
  ASSERT_NE(trigger, nullptr);
  // Built without an object and not through the class callback, so the test itself puts it in the
  // active state before sending it events.
  TerritoryTrigger other(nullptr);
  other.SetState(&TerritoryTrigger::s_state_Active);
  MatchPlayer player;
  SceneNode notAPlayer;
  Send(*trigger, ScriptEvent::kPlayerEnter, &player);
  Send(other, ScriptEvent::kPlayerEnter, &player);
  Send(other, ScriptEvent::kPlayerLeave, &player);
  EXPECT_EQ(player.GetTerritory(), TerritoryTrigger::kNeutralSide) << "still inside the first volume";
  Send(*trigger, ScriptEvent::kPlayerEnter, &notAPlayer);
  Send(*trigger, ScriptEvent::kPlayerEnter, nullptr);
  // The three are entering the first volume, entering the other and leaving the other. The plain
  // node and the null node add nothing.
  EXPECT_EQ(player.told.size(), 3u);
  // TearDown frees the object but sends no destroy message, so the test sends it.
  Remove(TerritoryTrigger::kClassId, &TerritoryTrigger::CreateTerritoryTrigger);
}

TEST(MultiplayerPlaceholder, ADestructibleModelWithoutItsTypeMakesNothingAndSaysSo) {
  const struct {
    const char* name;
    const char* model;
    const char* message;  // null: nothing printed
  } cases[] = {{"a model of no type", "models/crate_broken.mdl", "Unable to create mechanic type"},
               {"empty", "", nullptr},
               {"none", nullptr, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<testsupport::RecordField> fields;
    // A null model leaves the field out of the record, while an empty one stores an empty text.
    if (c.model != nullptr) fields.push_back(testsupport::TextField(MPObject::kDestructibleModelField, c.model));
    testsupport::RecordTriggers records({{"MPObject", "Crate", fields}});
    ASSERT_TRUE(records.IsMade()) << records.Error();
    testing::internal::CaptureStdout();
    // The result is null in all three cases, so the printed text is what tells a failed model from
    // an absent one.
    EXPECT_EQ(MPObject::CreateDestructibleModel(&records[0]), nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    if (c.message != nullptr) {
      EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    } else {
      EXPECT_EQ(printed, "");
    }
  }
  EXPECT_EQ(MPObject::CreateDestructibleModel(nullptr), nullptr);
}

}  // namespace
}  // namespace multiplayer_areas_test
