#pragma once
// Creation of placed soldiers from their triggers (the soldier sim-node constructor's
// definitions, objects/SoldierObjectFactory.h). A placed soldier's trigger carries its
// matrix and, in its property record, what the soldier is (field CRCs of the names
// below): its animated-object type, team, AI archetype and squad, weapons, the item
// it drops at death, the patrol route it walks and the rig point it holds. Main thread only.

#include <cstdint>

#include "scriptobjects/PlacedTriggerFields.h"

class CSoldierObject;

namespace NpcProperty {
// The team affiliation: 1 Allied, 2 Axis, anything else none.
constexpr uint32_t kTeam = PlacedTriggerField::kTeam;
// True when the soldier can be looked at by the player's cinematic view.
constexpr uint32_t kLookAtTarget = 0x2E477EDF;
// Property names whose CRC-32 is the field's id.
constexpr const char* kType = "NpcType";            // "AnimObjectType" id of the soldier
constexpr const char* kArchetype = "Archetype_Resource";  // AI archetype id
constexpr const char* kSquad = "Squad";             // squad id
constexpr const char* kPrimaryWeapon = "PrimaryWeapon";
constexpr const char* kGrenade = "Grenade";
constexpr const char* kOnDeathDrop = "OnDeathDrop";  // static-object type dropped at death
constexpr const char* kParachuteType = "ParachuteType";  // smart-object type of the parachute
constexpr const char* kPatrolRoute = "PatrolRoute";  // the patrol route he walks (ai/PatrolRoutes.h)
constexpr const char* kRigPoint = "RigPoint";        // the placed rig he holds
}  // namespace NpcProperty

// Creates the placed soldier whose trigger the name id names, without a spawner, while
// fewer soldiers are active than the "Soldiers" pool holds: the soldier is set up from
// its trigger (look-at target, team and collision, weapons, death drop, parachute, AI, matrix), added to the scene
// and handed its weapons. Null, reported, when the id names no trigger, the cap is
// reached or the type cannot be made.
CSoldierObject* CreateNPC(uint32_t nameId);
