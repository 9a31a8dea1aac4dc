#include "gfxlib/ZQGLLoader.h"

namespace ORVO {

void ZQGLLoader::ReleaseDynamicLoaders() {}
void ZQGLLoader::Shutdown() {}

}  // namespace ORVO
