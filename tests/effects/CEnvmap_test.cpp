// The environment-map splay texture: published by name, mirrored and filtered, with
// green rising along x and red and blue along y (0, 85, 170, 255), all opaque.

#include <gtest/gtest.h>

#include <array>

#include "core/VOP.h"
#include "effects/CEnvmap.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/TAR.h"
#include "platform/gx/TextureFormats.h"

namespace {

using kestrel::gx::Texel;

TEST(Envmap, SplayTextureIsPublishedMirroredWithGradientsOfThirds) {
  VOP_startmemory();
  CEnvmap::InitClass();
  bool found = false;
  const auto* texture =
      static_cast<const ZQGL::TAR*>(ZQGL::DynamicLoader::GetRegisteredVar("CEnvmap::pSplayTexture", found));
  // Stops here if the name is unknown, because the checks below read through the pointer.
  ASSERT_TRUE(found);
  ASSERT_EQ(texture, CEnvmap::s_pSplayTextureTAR);
  EXPECT_EQ(static_cast<int>(texture->Extension().mClampU), ZQGL::CM_MIRROR);
  EXPECT_EQ(static_cast<int>(texture->Extension().mClampV), ZQGL::CM_MIRROR);
  EXPECT_EQ(static_cast<int>(texture->Extension().mFilterMode), ZQGL::FM_BILINEAR);

  std::array<Texel, 16> texels{};
  // GX stores RGBA8 in 4x4 tiles with alpha and red apart from green and blue, so the pixels are
  // decoded into plain rows before they are compared.
  kestrel::gx::DecodeTextureLevel(kestrel::gx::TextureFormat::RGBA8,
                                  static_cast<const uint8_t*>(ZQGL::TARImagePixels(texture->GetShape())), 4, 4, {},
                                  texels.data());
  // Step i of four is i * 255 / 3, which is whole at each step.
  const uint8_t thirds[4] = {0, 85, 170, 255};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // Red and blue follow the row and green the column: the texel at x 1, y 2 is 170, 85, 170,
      // 255.
      EXPECT_EQ(texels[static_cast<size_t>(y * 4 + x)], (Texel{thirds[y], thirds[x], thirds[y], 255})) << x << "," << y;
    }
  }
}

}  // namespace
