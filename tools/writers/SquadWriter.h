#pragma once
// Builds the placed records of squads and their objective points (field ids in
// ai/squads/ObjectivePointFields.h) as property records of the level (tools/writers/PropertyDataWriter.h):
//   squad NAME X Y Z HEADING [KEY=VALUE ...]
//       a squad definition. Keys: id=NAME (the squad's id; NAME by default),
//       behaviour=standard|pathing-grunt|platformer|vehicle (standard by default),
//       first=POINT (the first objective point's id).
//   objective NAME X Y Z HEADING squad=NAME [KEY=VALUE ...] [FIELD=KIND:VALUE ...]
//       an objective point of the squad. Keys: id=NAME (NAME by default), next=POINT,
//       wait=SECONDS (integer), radius=R, threshold=T, maintain=D, engage=D, break=D,
//       tactics=NAME, formation=N (0-7), speed=N (0-4), stance=N (0-3), lod=NAME,
//       include=A,B and exclude=A,B (target groups), messages=A,B and groups=A,B (sent
//       when reached), and the yes/no flags all-members, no-threats, fast,
//       invulnerable, property3 and head-for-player (=1). The point's volume and other
//       properties are FIELD=KIND:VALUE words as on a `scriptobject` line.
// Names become their CRC-32; list entries may also be numbers.

#include <string>
#include <vector>

#include "tools/writers/PropertyDataWriter.h"

namespace kestrel::tools {

// The line's property record; false with `error` naming the word it cannot use.
bool MakeSquadRecord(const std::string& name, const std::vector<std::string>& words,
                     PropertyRecordSource& property, std::string& error);
bool MakeObjectivePointRecord(const std::string& name, const std::vector<std::string>& words,
                              PropertyRecordSource& property, std::string& error);

}  // namespace kestrel::tools
