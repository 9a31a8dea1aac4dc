#pragma once
// The events and messages the script objects' state machines hear, each written once.
// An event is a small number the script system and the game fire at one object (the
// level start, a timer, a trigger volume, a checkpoint); a message is the CRC-32 of its
// name, sent to one object or to a broadcast group. Where only the id is known, the id
// is given. An object that gives a shared id a meaning of its own names it after that
// meaning from the id here. Header only.

#include <cstdint>

#include "core/NameCrc.h"

namespace ScriptEvent {

// Sent to every placed object's script object when the level starts.
inline constexpr uint32_t kLevelStart = 1;
// A script timer ran out.
inline constexpr uint32_t kTimer = 48;
// The soldier cap: to a soldier's script object, asking him to remove himself; to a
// spawner's, the soldier it waited for was made (the data is his script object).
inline constexpr uint32_t kRemoveYourself = 42;
inline constexpr uint32_t kQueuedSoldierMade = 44;
// To the script object of the trigger an object was made for: the object (a dead
// soldier faded out) is going.
inline constexpr uint32_t kCreatedObjectGone = 46;
// An NPC (a soldier, a vehicle or a smart object) entered or left a trigger's volume.
inline constexpr uint32_t kNpcEnter = 78;
inline constexpr uint32_t kNpcLeave = 79;
// The player entered or left a trigger's volume.
inline constexpr uint32_t kPlayerEnter = 80;
inline constexpr uint32_t kPlayerLeave = 81;
// Another tracked object (static or animated object, weapon, thrown object, bullet,
// particle system) entered or left a trigger's volume.
inline constexpr uint32_t kObjectEnter = 98;
inline constexpr uint32_t kObjectLeave = 99;
// Checkpoints: write the object's state into the checkpoint now.
inline constexpr uint32_t kSave = 95;
// Checkpoints: restore the object's state (the data is the saved command).
inline constexpr uint32_t kRestore = 96;
// Arms a dispatcher or an end-of-level trigger (fired at its own script object); a
// mission objective or an objective bead takes it as its activation.
inline constexpr uint32_t kArm = 2;
// Takes an objective bead off the compass (fired at its own script object).
inline constexpr uint32_t kDisarm = 3;
// To the requester of global slow motion: it ended or another requester took it over.
inline constexpr uint32_t kSlowMotionEnded = 3;
// To the player: he stops using a demolition charge (his weapon comes up again).
inline constexpr uint32_t kDemoChargeStopped = 0x428603F5;
// The stages of a scripted parachute drop a sequence fires at the local player, in
// order; the last starts the drop itself.
inline constexpr uint32_t kAirDropStage0 = 0x10141A1D;
inline constexpr uint32_t kAirDropStage1 = 0x020DCAC7;
inline constexpr uint32_t kAirDropStage2 = 0xB85E069F;
inline constexpr uint32_t kAirDropStage3 = 0xF9AB7D41;
inline constexpr uint32_t kParachuteDrop = 0x8E0CEFFE;
// The player used the action prompt a script object gave him (fired at that object).
inline constexpr uint32_t kPromptUsed = 84;
// Who acts here: asked of a sequence's actor by its dialogue lines (the answer a
// soldier to speak) and of an in-context scene point (the answer the point itself).
inline constexpr uint32_t kQuerySpeaker = 0x480947D2;

}  // namespace ScriptEvent

namespace ScriptMessage {

// To broadcast group 0, everybody, once a level has loaded and after each restart.
inline constexpr uint32_t kLevelStart = NameCrc("LevelStart");
// Switch on (or a player entered) and switch off (or a player left).
inline constexpr uint32_t kActivate = NameCrc("Activate");
inline constexpr uint32_t kDeactivate = NameCrc("Deactivate");
// An objective zone or trigger becomes active, or inactive.
inline constexpr uint32_t kEnable = NameCrc("Enable");
inline constexpr uint32_t kDisable = NameCrc("Disable");
// Done for good: the object hears nothing more.
inline constexpr uint32_t kDisablePermanently = NameCrc("DisablePermanently");
// Kill: a squad's members die (suicide damage), a vehicle is destroyed.
inline constexpr uint32_t kKill = 0xBD5A5DA6;
// To a hill's group: its flag objects show the neutral flag, the Allied one, the Axis
// one.
inline constexpr uint32_t kShowNeutralFlag = 0x22F713EC;
inline constexpr uint32_t kShowAlliesFlag = 0xCCF972C0;
inline constexpr uint32_t kShowAxisFlag = 0x55F0237A;
// To a vehicle, orders for its crew: both guns may fire, or neither; the main gun
// fires at will, or only when ordered; one main-gun shot.
inline constexpr uint32_t kCrewGunsOn = 0xF6531BE8;
inline constexpr uint32_t kCrewGunsOff = 0x0FC56E1F;
inline constexpr uint32_t kCrewFireAtWill = 0xDE7D805F;
inline constexpr uint32_t kCrewFireOnOrder = 0x9B1751C6;
inline constexpr uint32_t kCrewFireOnce = 0x1AEE0F95;
// A drop zone point's own activation.
inline constexpr uint32_t kOnActivate = NameCrc("OnActivate");

// The counter: heard, then announced to its own groups (the target's data is a signed
// 32-bit value valid during the send).
inline constexpr uint32_t kCounterIncrement = 0xA9D0350F;
inline constexpr uint32_t kCounterDecrement = 0x7E6ED1A8;
inline constexpr uint32_t kCounterTargetRequest = 0x6B32E8CD;
inline constexpr uint32_t kCounterIncremented = 0xA26181F2;
inline constexpr uint32_t kCounterDecremented = 0x0E447AF3;
inline constexpr uint32_t kCounterTarget = 0xAB1CF481;
// The basic timer: started, stopped, and its own end of a cycle.
inline constexpr uint32_t kStartTimer = NameCrc("StartTimer");
inline constexpr uint32_t kStopTimer = 0x9E23C1B9;
inline constexpr uint32_t kTimerCycleFinished = 0x378DA684;
// An armed end-of-level trigger ends the level.
inline constexpr uint32_t kEndLevel = NameCrc("EndLevel");

// Mission objectives: activate one that is ready, tell it that it was completed or
// failed, and have it show its prompt.
inline constexpr uint32_t kObjectiveActivate = 0xC86F62FC;
inline constexpr uint32_t kObjectiveCompleted = 0xF5D8C22A;
inline constexpr uint32_t kObjectiveFailed = 0xFD4E4970;
inline constexpr uint32_t kObjectiveShowPrompt = 0x012A863F;
// Objective beads: whether an object is one (the data a QueryObjectiveBeadEvent's answer
// slot), and the show and hide messages a bead with groups sends them (the data the
// bead type, a signed 32-bit value valid during the send).
inline constexpr uint32_t kQueryObjectiveBead = 0x5931BF6A;
inline constexpr uint32_t kShowObjectiveBead = 0xB7E56828;
inline constexpr uint32_t kHideObjectiveBead = 0xE3426A98;

// Scripted sequences: start one (the data points at the 32-bit sequence id), and the
// one an object started has completed (sent by the object to itself).
inline constexpr uint32_t kStartScriptedGag = NameCrc("StartScriptedGag");
inline constexpr uint32_t kScriptedGagComplete = NameCrc("GagCompleted");
// A wait armed on an object's own timer ran out.
inline constexpr uint32_t kWaitTimerExpired = NameCrc("WaitTimerExpired");

// In-context scenes: the point and the player's scene controller and arms.
inline constexpr uint32_t kPlay = NameCrc("Play");
inline constexpr uint32_t kComplete = NameCrc("Complete");
inline constexpr uint32_t kReset = NameCrc("Reset");
inline constexpr uint32_t kBeginMoveToRig = NameCrc("BeginMoveToRig");
inline constexpr uint32_t kWaitForPlayerState = NameCrc("WaitForPlayerState");
inline constexpr uint32_t kMovingToRig = 0x8B3867B7;
inline constexpr uint32_t kMoveToRigDone = 0x8E15F6CB;
inline constexpr uint32_t kWaitForPlay = NameCrc("WaitForPlay");
inline constexpr uint32_t kWaitForShutDown = NameCrc("WaitForShutDown");
inline constexpr uint32_t kShutDown = 0x1FBB495A;
inline constexpr uint32_t kSingleAnimation = NameCrc("SingleAnimation");
inline constexpr uint32_t kNoAnimation = NameCrc("NoAnimation");
inline constexpr uint32_t kGliderSequenceComplete = NameCrc("GliderSequenceComplete");

// Mounted guns: the player mounts or dismounts, and a mounted player died.
inline constexpr uint32_t kMount = NameCrc("Mount");
inline constexpr uint32_t kDismount = NameCrc("Dismount");
inline constexpr uint32_t kPlayerDeath = NameCrc("PlayerDeath");

// The player puts his weapon away and takes it out again (look-at scenes, vehicle
// seats).
inline constexpr uint32_t kHideWeapon = NameCrc("HideWeapon");
inline constexpr uint32_t kShowWeapon = NameCrc("ShowWeapon");

// Items lying for the player: taken by a player, and gone from the level (both fired
// at the item's owner).
inline constexpr uint32_t kPickedUp = NameCrc("Dump_Acquired");
inline constexpr uint32_t kItemGone = NameCrc("Dump_Recycled");

// The weapon-expert medal: a player took up a weapon (the data is its model), and he has
// taken up every one.
inline constexpr uint32_t kWeaponEquipped = 0x865C7B30;
inline constexpr uint32_t kAllWeaponsEquipped = 0x9ADA340A;

// Projectile generators: the burst is over, and the pause after it.
inline constexpr uint32_t kBurstOver = 0x548A2653;
inline constexpr uint32_t kPauseOver = 0x81452B10;
// Plane drops: a drop requested (the data is the position), and the landing passed on
// to the plane drop's group (the data is the landing position).
inline constexpr uint32_t kRequestPlaneDrop = 0x604B9A52;
inline constexpr uint32_t kPlaneDropLanded = 0x7AFA1C56;
// To a parachute: attached under its load, and opened (a soldier's as it opens too;
// the same id as a vehicle's crew order that both guns may fire).
inline constexpr uint32_t kParachuteAttached = 0x915C9049;
inline constexpr uint32_t kParachuteOpen = kCrewGunsOn;
// Landed: to a supply drop's parachute as its crate lands, and to a paratrooper's
// parachute as he lands; the bomb-site mode's
// "bombers won".
inline constexpr uint32_t kLanded = 0x7ECDD775;
// Planted: the bomb-site mode's bomb (to its state list and to a demolition charge it
// sets off).
inline constexpr uint32_t kPlanted = 0x06F8947E;
// Demolition charges: planted and exploded, to the charge's groups.
inline constexpr uint32_t kChargePlanted = 0xD23B04BD;
inline constexpr uint32_t kChargeExploded = 0x5735C768;

// Smart objects changed which navigation areas they block.
inline constexpr uint32_t kDisableAStar = NameCrc("DisableAStar");
// A soldier starts dying: sent from his script object to everybody, the data the
// soldier's scene object.
inline constexpr uint32_t kIDied = NameCrc("IDied");
// A vehicle was destroyed: sent from its script object to the groups its placed
// property lists.
inline constexpr uint32_t kVehicleDied = 0xB11233D6;
// An object took its own life, and an object was destroyed: sent by that object.
inline constexpr uint32_t kISuicided = NameCrc("ISuicided");
inline constexpr uint32_t kObjectDestroyed = NameCrc("ObjectDestroyed");
// A squad member or smart object leaves the level.
inline constexpr uint32_t kVanish = NameCrc("Vanish");
// To a placed sound trigger: stop its sound and start it again.
inline constexpr uint32_t kRestartSound = 0xA5A50168;

}  // namespace ScriptMessage
