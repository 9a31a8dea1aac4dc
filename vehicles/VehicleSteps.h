#pragma once
// The steps of the rooms above vehicles/ that it runs at fixed places. Each room
// installs its step when its classes are registered: the AI's path finder
// (ai/GlobalAI.h), its targets (ai/agent/SmartObjectTargetable.h), the vehicles' crews
// (ai/crews/CVehicleAI.h), the driver's controller (player/control/CVehicleController.h) and the
// unmanned guns (script/ordnance/ProjectileGenerator.h). An empty step is skipped. Main thread only.

#include <cstdint>

namespace Physics::StaticObject {
class CollisionInstance;
}

class BSObject;
class CVehicle;
class IControlContext;
class ISmartObjectTarget;
class IVehicleAgent;
class SceneNode;
namespace SmartObject {
class Instance;
}

namespace kestrel::vehicles {

struct Steps {
  // The smart objects changed what blocks the way (SmartObject::Manager::UpdateInstances):
  // every navigation area is switched on again, before the phantoms switch theirs off.
  void (*resetNavigationAreas)() = nullptr;
  // A smart object whose state blocks the way switches off the navigation areas its
  // body overlaps.
  void (*disableOverlappingAreas)(const Physics::StaticObject::CollisionInstance& body) = nullptr;
  // A new view of the smart object as a target of the AI, listed among the level's
  // targets; null when there is no memory for it.
  ISmartObjectTarget* (*makeTarget)(SmartObject::Instance& owner) = nullptr;
  // A new crew for the vehicle, with the vehicle's view as a target of the AI listed
  // among the level's targets; null when there is no memory for it.
  IVehicleAgent* (*makeVehicleAgent)(CVehicle& vehicle) = nullptr;
  // The rigs of a smart object's state: a new rig collection of the type, whose scene
  // node (returned; null when the rig manager has no such collection or no room) rides
  // on the owner at the owner's placed matrix, with the owner as the rigs' receiver;
  // and the end of the collection its node carries.
  SceneNode* (*makeRigCollection)(SmartObject::Instance& owner, uint32_t type) = nullptr;
  void (*destroyRigCollection)(SceneNode& node) = nullptr;
  // Seats the player (a local player's node) on the first rig of the owner's rig
  // collection whose type is `rigType`, holding it there; false, with nothing changed,
  // when the owner has no collection, the collection no such rig or the player rides
  // no rigs.
  bool (*seatPlayerOnRig)(SceneNode& player, SmartObject::Instance& owner, uint32_t rigType) = nullptr;
  // Lets a script object ride the owner at the attach point when it is an unmanned gun
  // (a "ProjGenerator"); other objects are left alone.
  void (*attachProjectileGenerator)(BSObject& object, SmartObject::Instance& owner, uint32_t attachPointId) = nullptr;
  // A new controller that turns the local player's input into the driving of the
  // vehicle it is given to; null when there is no memory for it.
  IControlContext* (*makeVehicleController)() = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::vehicles
