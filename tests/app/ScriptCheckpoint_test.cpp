// Script objects through a restart from a checkpoint on the demo level: the state of
// every placed script object when the checkpoint was stored is the state it has after
// the level restarts from that checkpoint as the main loop restarts it and plays as
// long again, although the objects are made afresh by the restart and were switched on
// again after the store. The level-started message reaches them after the restore.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "objects/EncounterManager.h"
#include "script/triggers/AreaTriggeredEffect.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace script_checkpoint_test {

std::vector<std::string> ScriptStates();

// Everybody's receiver: the script states when the level-started message arrives.
class LevelStartWatcher : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    if (event.GetUID() != ScriptMessage::kLevelStart) return false;
    statesAtLevelStart.push_back(ScriptStates());
    return true;
  }
  std::vector<std::vector<std::string>> statesAtLevelStart;
};

// "name: state" of each placed trigger's script object, in table order. An area-triggered
// effect keeps no checkpoint: it comes back in the state it starts in.
std::vector<std::string> ScriptStates() {
  std::vector<std::string> states;
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    const BSObject* object = (*trigger)->GetBSObject();
    const IEventReceiver* machine = object != nullptr ? object->GetStateMachine(0) : nullptr;
    if (machine == nullptr || object->GetClassId() == AreaTriggeredEffect::kClassId) continue;
    states.push_back(std::string((*trigger)->GetName()) + ": " + machine->GetStateName());
  }
  return states;
}

class ScriptCheckpointOnTheDemoLevel : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
    Game::s_Game.gameFlow.inPlay = 1;
    for (int frame = 0; frame < 20; ++frame) Gameloop_Update(&g_StaticScreen);
  }
  void TearDown() override {
    Game::s_Game.gameFlow.inPlay = 0;
    kestrel::test::EndLevelByChangeRequest();
    AI::EncounterManager::Shutdown();
  }
  static void ToEveryone(uint32_t message) {
    BSSendMessageToGroup(0, message, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(ScriptCheckpointOnTheDemoLevel, EveryScriptObjectComesBackInTheStateStoredAfterARestart) {
  const std::vector<std::string> started = ScriptStates();
  ASSERT_FALSE(started.empty());
  ToEveryone(ScriptMessage::kDisable);
  for (int frame = 0; frame < 3; ++frame) Gameloop_Update(&g_StaticScreen);
  const std::vector<std::string> stored = ScriptStates();
  ASSERT_NE(stored, started);  // the checkpoint holds states the level does not start in
  CheckpointMgr::GetSingleton()->StoreCheckpoint();
  ToEveryone(ScriptMessage::kEnable);
  for (int frame = 0; frame < 3; ++frame) Gameloop_Update(&g_StaticScreen);
  Game::s_Game.gameFlow.restartFromCheckpoint = 1;
  LevelStartWatcher watcher;
  EventReceivers::Add(watcher);
  const bool restored = Gameloop_RestartLevel();
  EventReceivers::Remove(watcher);
  ASSERT_TRUE(restored);
  // The scripts hear that the level started once, after the checkpoint is back.
  ASSERT_EQ(watcher.statesAtLevelStart.size(), 1u);
  const std::vector<std::string>& heard = watcher.statesAtLevelStart[0];
  EXPECT_NE(std::find(heard.begin(), heard.end(), "DropWings: InactiveState"), heard.end());
  // The frames before the store again: objects that are not checkpointed (supplies
  // that appear after a delay) take their states from them.
  for (int frame = 0; frame < 23; ++frame) Gameloop_Update(&g_StaticScreen);
  EXPECT_EQ(ScriptStates(), stored);
}

}  // namespace script_checkpoint_test
