#pragma once
// Builds gfxview's sample model and shape file from their readable sources (for the
// tests and benchmarks, which make their data rather than reading the build's).

#include <string>

namespace gfxview {

// Writes crate.mdl and crate.gsh into `outputFolder` (made when missing) from
// crate.model and crate.gsh.txt in `sampleFolder`. `primitiveRepeats` lists the
// crate's primitive that many times in its primitive table. False with a message.
bool WriteSampleFiles(const std::string& sampleFolder, const std::string& outputFolder, int primitiveRepeats,
                      std::string* error);

}  // namespace gfxview
