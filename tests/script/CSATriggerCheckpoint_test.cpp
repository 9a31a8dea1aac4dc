// The context-sensitive action trigger through a checkpoint: its state, its one-shot
// flag and the players it shows its prompt to or knows to be inside come back, the
// prompt given again to the player who had it, without the state's enter actions.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"
#include "objects/CSAEntry.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/triggers/CSATrigger.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/PlacedTriggers.h"
#include "scriptobjects/ProximityManagement.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/support/PlacedObjectsData.h"

namespace csa_trigger_checkpoint_test {
namespace {

// One block shared by the whole suite, so SetUp zeroes and resets it before each test, and
// TearDown attaches the earlier settings again.
SCoreGameSettings g_core;

// A local player of a controller index that keeps the prompts it is offered.
class Avatar : public SceneNode, public IAvatarContext {
 public:
  Avatar(int index, BSObject* script) : m_index(index), m_script(script) {}
  void* AsKind(const SceneNodeKind& kind) override {
    // The kind is matched by the address of its tag. The cast to IAvatarContext must happen here:
    // that base lies at another address than SceneNode, and a void pointer can't be adjusted
    // afterwards.
    return &kind == &IAvatarContext::kSceneNodeKind ? static_cast<IAvatarContext*>(this) : SceneNode::AsKind(kind);
  }
  bool IsPlayer() const override { return true; }
  int GetPlayerIndex() const override { return m_index; }
  BSObject* GetScriptObject() const override { return m_script; }
  bool AddCSA(const CSAEntry& entry) override {
    // Removing first keeps each id in the list once, so the sizes checked below count prompts on
    // show and not offers made.
    RemoveCSA(entry.id);
    prompts.push_back(entry.id);
    return true;
  }
  bool RemoveCSA(int32_t id) override {
    for (size_t i = 0; i < prompts.size(); ++i) {
      if (prompts[i] == id) {
        prompts.erase(prompts.begin() + static_cast<long>(i));
        return true;
      }
    }
    return false;
  }
  std::vector<int32_t> prompts;

 private:
  int m_index;
  BSObject* m_script;
};

// Each player has his own script object, and events name it as their sender, which is how the
// tests tell one player from the other. Events go straight to the trigger, while messages reach it
// through its group.
class CSATriggerCheckpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
    CheckpointMgr::DestroyForTests();
    CheckpointMgr::InitClass();
    PlacedTriggers::InitClass();
    FillScriptObjectServices();
    CSATrigger::InitClass();
    CScene::g_scene.Reset();
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&first_));
    ASSERT_TRUE(CScene::g_scene.AddAvatar(&second_));
    // Group 0x4A7C is the one Message() sends to. With 0x3543808E at 1 the trigger is expected to
    // start out Enabled.
    objects_.Add("Hatch", "CSATrigger", {"0", "0", "0", "0", "0x3543808E=int:1", "Group=list:0x4A7C"});
    ASSERT_TRUE(objects_.Load()) << objects_.Error();
    PlacedTriggers::CreateScriptObjects();
  }
  void TearDown() override {
    // The script objects go before the placed data they were made from is unloaded.
    ResetProximityManagement();
    PlacedTriggers::Shutdown();
    objects_.Unload();
    CheckpointMgr::DestroyForTests();
    g_GameSettings.AttachCoreSettings(savedCore_);
    CScene::g_scene.Reset();
  }
  // Looked up on every call, because the test makes the script objects afresh halfway through and
  // a kept pointer would still mean the old one.
  static BSObject* Object() { return GetTrigger(0) != nullptr ? GetTrigger(0)->GetBSObject() : nullptr; }
  static CSATrigger* Hatch() { return CSATrigger::Of(Object()); }
  static std::string State() { return Hatch() != nullptr ? Hatch()->GetStateName() : "none"; }
  static void Fire(uint32_t event, BSObject* sender) {
    BSObjectTriggerEvent(Object(), static_cast<int>(event), nullptr, sender);
  }
  static void Message(uint32_t message) { BSSendMessageToGroup(0x4A7C, message, nullptr, nullptr, nullptr, nullptr); }

  BSObject firstScript_{nullptr, 0};
  BSObject secondScript_{nullptr, 0};
  Avatar first_{0, &firstScript_};
  Avatar second_{1, &secondScript_};
  SCoreGameSettings* savedCore_ = nullptr;
  testsupport::PlacedObjectsData objects_;
};

TEST_F(CSATriggerCheckpoint, TheStateAndThePlayersComeBackAndTheShownPlayerHasHisPromptAgain) {
  ASSERT_EQ(State(), "Enabled");
  Fire(ScriptEvent::kPlayerEnter, &firstScript_);
  Message(ScriptMessage::kDisable);
  Message(ScriptMessage::kEnable);
  Fire(ScriptEvent::kPlayerEnter, &secondScript_);
  Message(ScriptMessage::kDisable);  // both known to be inside, neither shown
  Message(ScriptMessage::kEnable);   // both shown
  // The second player leaves before the store, so the checkpoint holds one shown player and one
  // empty place, and the restore has to keep the two apart.
  Fire(ScriptEvent::kPlayerLeave, &secondScript_);
  ASSERT_EQ(first_.prompts.size(), 1u);
  ASSERT_TRUE(second_.prompts.empty());
  CheckpointMgr::GetSingleton()->StoreCheckpoint();

  // From here on, all that the checkpoint holds is moved away from its stored value, so a restore
  // that did nothing would fail the checks below.
  Message(ScriptMessage::kDisablePermanently);
  Fire(ScriptEvent::kPlayerLeave, &firstScript_);
  // With the list emptied by hand, a prompt found later can only have been offered after this
  // point.
  first_.prompts.clear();
  PlacedTriggers::CreateScriptObjects();  // made afresh, as a restart makes them
  ASSERT_EQ(CheckpointMgr::GetSingleton()->RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(), "Enabled");
  ASSERT_NE(Hatch(), nullptr);
  EXPECT_EQ(Hatch()->GetInformed(0), static_cast<IAvatarContext*>(&first_));
  EXPECT_EQ(Hatch()->GetInformed(1), nullptr);
  // A player who is shown the prompt is not also kept as remembered, so both of these places are
  // empty while the trigger is Enabled.
  EXPECT_EQ(Hatch()->GetRemembered(0), nullptr);
  EXPECT_EQ(Hatch()->GetRemembered(1), nullptr);
  // Object() is the newly made object here, so the prompt must carry the id worked out from that
  // one.
  EXPECT_EQ(first_.prompts, (std::vector<int32_t>{CSAEntry::IdOf(*Object())}));
  EXPECT_TRUE(second_.prompts.empty());
}

}  // namespace
}  // namespace csa_trigger_checkpoint_test
