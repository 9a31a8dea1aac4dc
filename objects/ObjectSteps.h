#pragma once
// The steps of the rooms above objects/ that it runs at fixed places. Each room installs
// its steps when its classes come up: the AI (ai/GlobalAI.h), the smart objects
// (vehicles/SmartObjectManager.h), the controllers (input/CInputManager.h), the scripted
// sequences with the level's sequence map (script/sequences/CScriptedGag.h); the heads-up
// display's are filled by the front end with its other hooks (ui/UiServices.h). An
// empty step is skipped: the objects then behave as without that room (no soldiers, no
// navigation network, no parachutes, no sequences, no remote, no display). Main thread
// only.

#include <cstdint>

class CScriptedGag;
class CSoldierObject;
class CThrownBullet;
class IGagActor;
class ISoldierAgent;
class CVector3;
class SceneNode;
namespace AI::RuntimeRig {
class IRigInstance;
}

namespace kestrel::objects {

struct Steps {
  // Moves the point onto the nearest point of the level's navigation areas; false, the
  // point left as it is, without a network or an area near it.
  bool (*closestNavigationPoint)(CVector3& point) = nullptr;
  // A new soldier's agent with his view as a target (objects/ISoldierAgent.h), or null
  // when there is no memory for it.
  ISoldierAgent* (*makeSoldierAgent)() = nullptr;
  // Whether the soldier is a member of the squad the player leads (none without the AI).
  bool (*isInPlayerSquad)(const CSoldierObject& soldier) = nullptr;
  // The soldiers' parachutes (objects/ISoldierParachute.h): whether the level defines
  // the smart-object type; a new parachute of the type (its scene node, out of the
  // scene), or null; the live parachute at a console address (an event's data word),
  // or null; reading past one parachute's values in the checkpoint record being read.
  bool (*parachuteTypeDefined)(uint32_t type) = nullptr;
  SceneNode* (*createParachute)(uint32_t type) = nullptr;
  SceneNode* (*parachuteAt)(uint32_t address) = nullptr;
  void (*skipParachuteRecord)() = nullptr;
  // The looks of a dropped weapon (objects/DumpObjects.h): whether the level's
  // dropped-weapon smart object shows ammunition in its first state; the number of
  // states of a live smart object (0 for any other node); and entering one of them.
  bool (*droppedWeaponAmmunitionLookFirst)() = nullptr;
  int32_t (*smartObjectStateCount)(SceneNode& object) = nullptr;
  void (*enterSmartObjectState)(SceneNode& object, int32_t state) = nullptr;
  // Rumbles the port's remote with the effect for `duration` seconds.
  void (*rumble)(uint8_t port, uint8_t effect, float duration) = nullptr;
  // The active display's compass: adds a bead of the kind for the id (its index, -1
  // when it is full or there is no display) at the position, following the node
  // `follow` when not null; removes every bead of the id.
  int32_t (*addCompassBead)(const void* id, int32_t kind, const CVector3& position, int32_t flag,
                            SceneNode* follow) = nullptr;
  void (*removeCompassBead)(const void* id) = nullptr;
  // The active display's grenade indicator: whether the grenade is listed, listing it
  // at the position, and taking it off.
  bool (*grenadeIndicated)(const CThrownBullet& grenade) = nullptr;
  void (*indicateGrenade)(const CThrownBullet& grenade, const CVector3& position) = nullptr;
  void (*removeGrenadeIndicator)(const CThrownBullet& grenade) = nullptr;
  // The interaction rig of a danger spot (objects/HotSpotPoint.h): a new rig of the
  // kind placed unturned at the position with flags 2 (null when the rig manager has
  // none of the kind), and giving it back.
  AI::RuntimeRig::IRigInstance* (*createHotSpotRig)(uint32_t kind, const CVector3& position) = nullptr;
  void (*destroyHotSpotRig)(AI::RuntimeRig::IRigInstance* rig) = nullptr;
  // The scripted sequences an actor runs (objects/IGagActor.h): the sequence of an id
  // (null for none), the run loop from the actor's action index, and the step on to
  // the next index. A sequence exists only once these are installed.
  CScriptedGag* (*findGag)(uint32_t id) = nullptr;
  void (*runGag)(CScriptedGag& gag, IGagActor& actor) = nullptr;
  void (*nextGagAction)(CScriptedGag& gag, IGagActor& actor, int& index) = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::objects
