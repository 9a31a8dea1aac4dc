#pragma once
// The script system's life cycle around a level: brought up in the level load (and
// again at each restart), stepped once per simulated frame, taken down at level end.
// Main thread, except the level load's start-up on the "Background" worker.
//
// There are no script objects, trigger table or proximity triggers: the script
// timers are the part that runs (armed, advanced and cleared here), the level's
// property data brings the level's area network (script/LevelPropertyData.h), and
// events and messages find no script object to reach.

#include <cstdint>

class BSObject;
class TriggerObject;

// The script message that starts a level's script objects ("LevelStart"), sent to
// broadcast group 0, everybody, once a level has loaded and after each restart.
constexpr uint32_t kLevelStartMessage = 0x25E5F251;

// 1: the trigger table is being built; 2: the level runs.
enum EScriptSystemState : int32_t {
  SCRIPT_SYSTEM_STATE_NONE = 0,
  SCRIPT_SYSTEM_STATE_TRIGGERS = 1,
  SCRIPT_SYSTEM_STATE_RUNNING = 2,
};

// Brings the system up (restart: true at an in-level restart): empties the timer list
// and loads the level's property data.
void BSUtilInitScriptingSystem(bool restart);
void BSUtilSetScriptingSystemState(EScriptSystemState state);
EScriptSystemState BSUtilGetScriptingSystemState();
// Disarms every timer (no events are sent) and forgets the property data.
void BSUtilShutdownScriptingSystem();
// One simulated frame (dt in ticks, after slow motion): advances the script timers by
// dt capped at 6 ticks, then the proximity trackers.
void BSUtilUpdate(float dt);

// Delivers a script event to one script object (null: nobody).
void BSObjectTriggerEvent(BSObject* object, int event, void* data, BSObject* sender);
// Sends a script message to the script objects of a broadcast group.
void BSSendMessageToGroup(uint32_t group, uint32_t message, BSObject* sender,
                          TriggerObject* trigger, BSObject* other, void* data);
