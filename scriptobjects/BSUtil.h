#pragma once
// The script system's life cycle around a level: brought up in the level load (and
// again at each restart), stepped once per simulated frame, taken down at level end.
// Main thread, except the level load's start-up on the "Background" worker.
//
// The system brings the level's placed script objects up and down
// (scriptobjects/PlacedTriggers.h), runs the script timers (armed, advanced and cleared
// here), steps the proximity trackers (scriptobjects/ProximityManagement.h) and loads the
// level's property data, which brings the level's area network
// (scriptobjects/LevelPropertyData.h).

#include <cstdint>

class BSObject;
class BSObjectClassInfo;
class TriggerObject;

// 1: the trigger table is being built; 2: the level runs.
enum EScriptSystemState : int32_t {
  SCRIPT_SYSTEM_STATE_NONE = 0,
  SCRIPT_SYSTEM_STATE_TRIGGERS = 1,
  SCRIPT_SYSTEM_STATE_RUNNING = 2,
};

// Brings the system up (restart: true at an in-level restart): empties the timer list,
// enters state 1, loads the level's property data and makes the placed script objects
// afresh. The caller sets state 2 once the level starts.
void BSUtilInitScriptingSystem(bool restart);
void BSUtilSetScriptingSystemState(EScriptSystemState state);
EScriptSystemState BSUtilGetScriptingSystemState();
// Disarms every timer (no events are sent), takes the script objects down in creation
// order, forgets the placed triggers and the property data.
void BSUtilShutdownScriptingSystem();
// One simulated frame (dt in ticks, after slow motion): advances the script timers by
// dt capped at 6 ticks, then the proximity trackers.
void BSUtilUpdate(float dt);

// The script objects that can live at once: the slots of the pool carved first from
// the scripting memory (scriptobjects/ScriptMemory.h). The memory is allocated at the
// first level start (or the first creation before one) and given back at shutdown;
// a restart keeps it, since objects made outside the placed triggers outlive it.
// While the trigger table is built, the placed triggers' objects come from a heap
// sized for the level's property records, dropped once none of them lives; objects
// made then past that room take pool slots.
constexpr int kMaxBSObjects = 2000;

// Makes a script object of the named class (the CRC-32 of the name) bound to the
// trigger (none: null), with the state machines its class's creation callback gives
// it, numbered with the next unique id and appended to the live list. The script system
// owns it until DestroyBSObject, a restart or the system's shutdown, which destroy the
// live objects in creation order. Null, with a message, for a class that is not
// registered, when 2000 objects live or without memory; null when the class's
// callback refuses the object. The result place, when given, holds the object from
// before the class's callback runs (the callback may look for it there) and null when
// the creation fails.
BSObject* CreateBSObject(const char* className, TriggerObject* trigger, BSObject** resultPlace = nullptr);
// CreateBSObject for a class already resolved (ResolveScriptClass); the name is for
// messages.
BSObject* CreateBSObjectOfClass(const BSObjectClassInfo& info, const char* className, TriggerObject* trigger,
                                BSObject** resultPlace = nullptr);
// The registered class a script name runs for a trigger (none: null). When the name is
// the class of the trigger's property record, the first registered class of the
// record's class chain, the record's own class first: a class the level derives from
// a registered class runs the registered one. Otherwise (the record names its script,
// or there is no record) the class registered under the name itself. Null when none.
const BSObjectClassInfo* ResolveScriptClass(const char* className, const TriggerObject* trigger);
// Runs the class's destruction callback and frees an object CreateBSObject made;
// nothing for null or for an object it did not make.
void DestroyBSObject(BSObject* object);
// The objects CreateBSObject made that are not destroyed.
int BSUtilGetNumCreatedObjects();
// The oldest live object (BSObject::GetNext walks on in creation order), or null.
BSObject* BSUtilGetFirstObject();

// Delivers a script event to one script object's state machines (null: nobody); the
// event (scriptobjects/BSObject.h: BSScriptEvent) carries the data pointer and the sender.
void BSObjectTriggerEvent(BSObject* object, int event, void* data, BSObject* sender);
// Sends a script message to the receivers of a broadcast group (group 0: everybody),
// the sender's own first state machine left out.
void BSSendMessageToGroup(uint32_t group, uint32_t message, BSObject* sender,
                          TriggerObject* trigger, BSObject* other, void* data);
