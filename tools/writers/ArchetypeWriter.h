#pragma once
// Builds an "ArchetypeType" record of the level resource stream (field ids in
// ai/ArchetypeFields.h) from named values:
//   health=N            maximum health (integer)
//   fov=DEGREES         the full field of view
//   range=R             targeting range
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
