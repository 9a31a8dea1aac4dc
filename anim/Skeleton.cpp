#include "anim/Skeleton.h"

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"

namespace ORVO::Character {

Skeleton::AnimationMatrix* Skeleton::s_pAnimationBuffer = nullptr;

void Skeleton::Startup() {
  if (s_pAnimationBuffer != nullptr) return;
  auto* buffer = static_cast<AnimationMatrix*>(VOP_alloc(
      "Skeleton::AnimationBuffer", static_cast<int32_t>(kAnimationBufferMatrices * sizeof(AnimationMatrix)), 0));
  if (buffer == nullptr) return;
  for (int i = 0; i < kAnimationBufferMatrices; ++i) {
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) buffer[i].m[row][column] = row == column ? 1.0f : 0.0f;
    }
  }
  s_pAnimationBuffer = buffer;
  ZQGL::DynamicLoader::RegisterVar("ZQGLAnimationBuffer", s_pAnimationBuffer);
}

// The buffer stays published for the run: models loaded later bind to it.
void Skeleton::Shutdown() {}

}  // namespace ORVO::Character
