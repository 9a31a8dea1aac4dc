#pragma once
// Builds the voice-call tuning record ("AIDTunableParametersType") of the level
// resource stream from CODE=PERCENT pairs: CODE names a call by its audio code
// (objects/AIVoiceCalls.h: MCIN, FITH, ESPT, ... MGRL, the calls that have a tuning
// field), PERCENT is how often it is voiced, 0 to 100 (100 to 51 every request, 50 to
// 34 one in two, and so on; 0 never). Calls not given keep the tuning they had.

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

// False with `error` naming the pair it cannot use.
bool MakeVoiceTuningResource(const std::string& name, const std::vector<std::string>& pairs,
                             LevelStreamResource& resource, std::string& error);

}  // namespace kestrel::tools
