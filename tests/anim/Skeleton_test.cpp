// The skeletons' start-up publishes the skinning palette once, every matrix the
// identity, for skinned meshes to bind to, and again when the published variables were
// freed since.

#include "anim/Skeleton.h"

#include <gtest/gtest.h>

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"

namespace {

TEST(Skeleton, StartupPublishesTheAnimationBufferOnceAsIdentities) {
  VOP_startmemory();
  ORVO::Character::Skeleton::Startup();
  bool found = false;
  void* published = ZQGL::DynamicLoader::GetRegisteredVar("ZQGLAnimationBuffer", found);
  ASSERT_TRUE(found);
  auto* buffer = ORVO::Character::Skeleton::s_pAnimationBuffer;
  EXPECT_EQ(published, buffer);
  for (int i = 0; i < ORVO::Character::Skeleton::kAnimationBufferMatrices; i += 79) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(static_cast<float>(buffer[i].m[r][c]), r == c ? 1.0f : 0.0f);
  }
  ORVO::Character::Skeleton::Startup();
  EXPECT_EQ(ORVO::Character::Skeleton::s_pAnimationBuffer, buffer);
  // Variables freed since (a graphics device's end) get the same buffer published again.
  ZQGL::DynamicLoader::UnRegisterVar("ZQGLAnimationBuffer");
  ORVO::Character::Skeleton::Startup();
  EXPECT_EQ(ZQGL::DynamicLoader::GetRegisteredVar("ZQGLAnimationBuffer", found), buffer);
  EXPECT_TRUE(found);
}

}  // namespace
