#pragma once
// Builds gfxview's sample model and shape file from their readable sources (for the
// tests and benchmarks, which make their data rather than reading the build's).

#include <string>
#include <vector>

namespace gfxview {

// Writes crate.mdl and crate.gsh into `outputFolder` (made when missing) from
// crate.model and crate.gsh.txt in `sampleFolder`. `primitiveRepeats` lists the
// crate's primitive that many times in its primitive table. False with a message.
bool WriteSampleFiles(const std::string& sampleFolder, const std::string& outputFolder, int primitiveRepeats,
                      std::string* error);

// Writes NAME.mdl into `outputFolder` from NAME.model in `sampleFolder`, whose
// primitive table is "primtable side", repeated as above. False with a message.
bool WriteSampleModel(const std::string& sampleFolder, const std::string& outputFolder, const std::string& name,
                      int primitiveRepeats, std::string* error);

// The names of the sample models in `sampleFolder` (its NAME.model files), sorted:
// the crate and the crate drawn by each other render method, every one a model
// named "crate" that takes its textures from crate.gsh.
std::vector<std::string> SampleModelNames(const std::string& sampleFolder);

}  // namespace gfxview
