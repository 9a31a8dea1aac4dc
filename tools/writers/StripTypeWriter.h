#pragma once
// Builds the level's strip types (the textured ribbons vehicles lay behind their wheels
// and treads): "StripType" records of the level resource stream from KEY=VALUE pairs.
//
//   texture=ASSET (the ribbon's image)  width=X (world units across, above 0)
//   height=X (kept by the record)
//   max=N (strips a set holds, 1 to CStripManager::kMaxPoolSize;
//          StripType::kDefaultMaxStrips without)
//   lifetime=SECONDS (0 or more; 0: the strips never expire, and they are drawn with
//          alpha 0, which shows nothing)
// texture= and width= are required: without them a ribbon shows nothing. Each key is
// given once.

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

// False with `error` naming the pair it cannot use, the key given twice, or the pair
// that is missing.
// `assets` receives the texture's.
bool MakeStripTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                           LevelStreamResource& resource, std::vector<std::string>& assets, std::string& error);

}  // namespace kestrel::tools
