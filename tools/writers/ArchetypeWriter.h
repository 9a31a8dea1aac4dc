#pragma once
// Builds an "ArchetypeType" record of the level resource stream (field ids in
// ai/agent/ArchetypeFields.h) from named values:
//   health=N            maximum health (integer)
//   fov=DEGREES         the full field of view
//   range=R             targeting range
//   burst-min=N burst-max=N
//                       bullets a burst, bounds (integers)
//   throw-min=S throw-max=S throw-range=R
//                       seconds between grenade throws, bounds, and the throw range
//   hearing=R           the hearing radius
//   accuracy0=DEGREES ... accuracy3=DEGREES
//                       aim error by difficulty 0 to 3
//   lead=S memory=S     seconds on target before a moving target is led; unseen
//                       seconds after which the time on target restarts
//   good-shot=DEGREES   good-shot tolerance
//   lag-at-range=R lag-at-zero=R
//                       aim lag rates a second
//   prone=0|1 nemesis=0|1 flag=0|1
//                       can go prone; a nemesis; the record's third flag
//   min-descent=S max-descent=S
//                       parachute descent speeds, units a second
//   horizontal-speed=S  parachute horizontal speed, units a second
//   parachute-fade=T    seconds a released parachute takes to fade
//   tactics=NAME        the tactics list its soldiers start with
// Values not given are left out of the record (the program reads them as 0).

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

// False with `error` naming the pair it cannot use.
bool MakeArchetypeResource(const std::string& name, const std::vector<std::string>& pairs,
                           LevelStreamResource& resource, std::string& error);

}  // namespace kestrel::tools
