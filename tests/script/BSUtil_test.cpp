// The script system's frame step drives the script timers (capped at 6 ticks a
// frame) between start-up and shutdown; the trigger table is empty and no avatar has
// a spawn point.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/EventReceivers.h"
#include "game/IEvent.h"
#include "game/Timer.h"
#include "script/match/SpawnPoints.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"

namespace {

class Receiver : public IEventReceiver {
 public:
  bool HandleEventOrMessage(IEvent& event) override {
    received = event.GetUID();
    return true;
  }
  uint32_t received = 0;
};

TEST(ScriptSystem, FrameStepFiresTimersAndLongFramesAreCappedAtSixTicks) {
  BSUtilInitScriptingSystem(false);
  Receiver receiver;
  ESM::Timer timer;
  timer.Reset(10.0f, 0x1234, &receiver);
  BSUtilUpdate(100.0f);  // counts as 6
  EXPECT_EQ(receiver.received, 0u);
  EXPECT_FLOAT_EQ(timer.GetTimeLeft(), 4.0f);
  BSUtilUpdate(4.0f);
  EXPECT_EQ(receiver.received, 0x1234u);
  BSUtilShutdownScriptingSystem();
}

TEST(ScriptSystem, ShutdownDisarmsTimersWithoutSending) {
  BSUtilInitScriptingSystem(false);
  Receiver receiver;
  ESM::Timer timer;
  timer.Reset(1.0f, 7, &receiver);
  BSUtilShutdownScriptingSystem();
  EXPECT_FALSE(timer.IsArmed());
  BSUtilUpdate(2.0f);
  EXPECT_EQ(receiver.received, 0u);
}

TEST(ScriptSystem, StateIsKept) {
  BSUtilSetScriptingSystemState(SCRIPT_SYSTEM_STATE_RUNNING);
  EXPECT_EQ(BSUtilGetScriptingSystemState(), SCRIPT_SYSTEM_STATE_RUNNING);
}

TEST(ScriptSystem, TriggerTableIsEmptyAndNoAvatarHasASpawnPoint) {
  EXPECT_EQ(GetTriggersBegin(), GetTriggersEnd());
  EXPECT_EQ(GetPlayerSpawnPointId(nullptr), 0u);
}

}  // namespace
