#pragma once
// Builds the property record (tools/writers/PropertyDataWriter.h, field ids in
// script/services/PlacedCharacterFields.h) of a character the level places: a soldier, or the
// type of the local players' third-person bodies.
//   npc NAME TYPE X Y Z HEADING [team=allied|axis] [parachute=TYPE] [drop=TYPE]
//       [weapon=TYPE] [grenade=TYPE] [route=ROUTE] [squad=NAME] [lookat=yes]
//       [groups=GROUP,...] [archetype=NAME] [rig=RIG] [spawn=later]
//       a soldier of the animated-object type TYPE standing at (X, Y, Z) facing
//       HEADING degrees about the world Z axis; one with a parachute (a smart-object
//       type) drops on it from where he is placed; drop names the object he leaves
//       when he dies; weapon names the weapon ("EnemyWeaponType") he holds in his
//       hand; grenade the weapon he throws; route names the patrol route
//       ("PatrolRoute") he walks; squad names the squad he joins; lookat=yes offers him to the player's look-at; groups lists
//       the broadcast groups (numbers or names) his script object hears; archetype
//       names his AI archetype (without one he takes the level's first); rig names
//       the placed rig (a `rig` line) he takes and holds from the start; one with
//       spawn=later is defined but not made at level start, only when the soldier
//       constructor is asked for him by name
//   playerbody NAME TYPE
//       every local player's avatar body pair wears the animated-object type TYPE

#include <string>
#include <vector>

#include "tools/writers/PropertyDataWriter.h"

namespace kestrel::tools {

// The record of an `npc` line's words after NAME TYPE: X Y Z HEADING and KEY=VALUE
// pairs. False with `error` naming the word it cannot use.
bool MakePlacedSoldierRecord(const std::string& name, const std::string& type, const std::vector<std::string>& words,
                             PropertyRecordSource& record, std::string& error);
// The record of a `playerbody` line.
bool MakePlayerBodyRecord(const std::string& name, const std::string& type, PropertyRecordSource& record,
                          std::string& error);
// The type names a record refers to (its type, parachute, drop, route and archetype;
// not its weapon, whose record comes from a stream file), for the caller's checks: a
// drop or a parachute may name a type of the level's stream files.
std::vector<std::string> PlacedCharacterTypeNames(const std::string& type, const std::vector<std::string>& words);

}  // namespace kestrel::tools
