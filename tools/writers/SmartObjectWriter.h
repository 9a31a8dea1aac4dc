#pragma once
// Builds the level-stream records of a one-state smart-object type: a "SOBStateType"
// record NAME_State (the initial state, drawing the static-mesh asset MESH) and the
// "SmartObjectType" record NAME listing it (a NAME of @ and a number is that id),
// named NAME, with its fade distance (field ids in vehicles/SmartObjectFields.h). The
// state record comes first: the program resolves a definition's states when its last
// definition record is read.

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

struct SmartObjectSource {
  std::string name;
  std::string mesh;
  int fadeDistance = 40;
  bool havok = false;  // the state's body is physics-driven
};

// The state record, then the definition record.
std::vector<LevelStreamResource> MakeSmartObjectResources(const SmartObjectSource& source);

}  // namespace kestrel::tools
