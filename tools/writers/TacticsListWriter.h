#pragma once
// Builds a "TacticsListType" record of the level resource stream (field ids in
// ai/agent/TacticsListFields.h) from a level line
//   tacticslist NAME TACTIC...
// the tactics named highest priority first, at most 16. A tactic is its name (stored
// as its CRC-32) or @NUMBER, a name CRC given directly.

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

// False with `error` naming what it cannot use.
bool MakeTacticsListResource(const std::string& name, const std::vector<std::string>& tactics,
                             LevelStreamResource& resource, std::string& error);

}  // namespace kestrel::tools
