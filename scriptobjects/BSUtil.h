#pragma once
// The script system's life cycle around a level: brought up in the level load (and
// again at each restart), stepped once per simulated frame, taken down at level end.
// Main thread, except the level load's start-up on the "Background" worker.
//
// The system brings the level's placed script objects up and down
// (scriptobjects/PlacedTriggers.h), runs the script timers (armed, advanced and cleared
// here), and loads the level's property data, which brings the level's area network
// (scriptobjects/LevelPropertyData.h). There are no proximity triggers.

#include <cstdint>

class BSObject;
class TriggerObject;

// 1: the trigger table is being built; 2: the level runs.
enum EScriptSystemState : int32_t {
  SCRIPT_SYSTEM_STATE_NONE = 0,
  SCRIPT_SYSTEM_STATE_TRIGGERS = 1,
  SCRIPT_SYSTEM_STATE_RUNNING = 2,
};

// Brings the system up (restart: true at an in-level restart): empties the timer list,
// loads the level's property data and makes the placed script objects afresh.
void BSUtilInitScriptingSystem(bool restart);
void BSUtilSetScriptingSystemState(EScriptSystemState state);
EScriptSystemState BSUtilGetScriptingSystemState();
// Takes the script objects down and forgets the placed triggers, disarms every timer
// (no events are sent) and forgets the property data.
void BSUtilShutdownScriptingSystem();
// One simulated frame (dt in ticks, after slow motion): advances the script timers by
// dt capped at 6 ticks, then the proximity trackers.
void BSUtilUpdate(float dt);

// Makes a script object of the named class (the CRC-32 of the name) bound to the
// trigger (none: null), with the state machines its class's creation callback gives
// it. The script system owns it until DestroyBSObject or the system's shutdown. Null,
// with a message, for a class that is not registered or without memory.
BSObject* CreateBSObject(const char* className, TriggerObject* trigger);
// Runs the class's destruction callback and frees an object CreateBSObject made;
// nothing for null or for an object it did not make.
void DestroyBSObject(BSObject* object);
// The objects CreateBSObject made that are not destroyed.
int BSUtilGetNumCreatedObjects();

// Delivers a script event to one script object's state machines (null: nobody); the
// event (scriptobjects/BSObject.h: BSScriptEvent) carries the data pointer and the sender.
void BSObjectTriggerEvent(BSObject* object, int event, void* data, BSObject* sender);
// Sends a script message to the receivers of a broadcast group (group 0: everybody),
// the sender's own first state machine left out.
void BSSendMessageToGroup(uint32_t group, uint32_t message, BSObject* sender,
                          TriggerObject* trigger, BSObject* other, void* data);
