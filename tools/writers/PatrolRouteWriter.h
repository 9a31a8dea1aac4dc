#pragma once
// Builds a "PatrolRoute" record of the level resource stream (ids in
// ai/tactics/PatrolRouteFields.h):
//   route NAME X,Y,Z X,Y,Z ...
//       the way points, in world units, soldiers placed with `route=NAME` walk, first
//       in this order, then back (at least one, at most PatrolRouteField::kMaxPoints)

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

// The record of a `route` line's words after NAME. False with `error` naming the word
// it cannot use.
bool MakePatrolRouteResource(const std::string& name, const std::vector<std::string>& points,
                             LevelStreamResource& resource, std::string& error);

}  // namespace kestrel::tools
