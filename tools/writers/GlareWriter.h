#pragma once
// Builds the level's glares: "GlareType" records of the level resource stream from
// KEY=VALUES pairs, and the placed objects of the glare script class that show them.
//
// "GlareType" (MakeGlareTypeResource):
//   texture=ASSET (the flare above, the occluder below)  size=X (occluder half-extent)
//   fade=START,END (distances)  angles=INNER,OUTER (degrees)
// A glare placed at X Y Z looks towards that point seen from the origin
// (MakeGlareObjectRecord).

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PropertyDataWriter.h"

namespace kestrel::tools {

// False with `error` naming the pair it cannot use. `assets` receives the texture's.
bool MakeGlareTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                           LevelStreamResource& resource, std::vector<std::string>& assets, std::string& error);

// The placed glare `name` showing the kind `kind`, from the words X Y Z.
bool MakeGlareObjectRecord(const std::string& name, const std::string& kind, const std::vector<std::string>& words,
                           PropertyRecordSource& property, std::string& error);

}  // namespace kestrel::tools
