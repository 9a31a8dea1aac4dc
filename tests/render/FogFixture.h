#pragma once
// The four fog objects fresh from start-up, with a graphics device whose current
// render context receives the fog, and the ramp texture read back through the
// texture unit's own decoder.

#include <gtest/gtest.h>

#include <array>

#include "core/VOP.h"
#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TAR.h"
#include "platform/gx/TextureFormats.h"
#include "render/CFog.h"
#include "render/TiledTexture.h"

namespace fogtest {

using Texel = kestrel::gx::Texel;

class Fog : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    device_ = new ZQGL::Device;
    ASSERT_NE(device_, nullptr);
    device_->Init();
    context_ = device_->NewRenderContext();
    ASSERT_NE(context_, nullptr);
    for (CFog& fog : g_fog) fog = CFog{};
    CFog::InitClass();
    ASSERT_NE(CFog::s_FogTexture.texture, nullptr);
  }
  void TearDown() override { delete device_; }

  ZQGL::RenderContextExtensionBase& Unit() { return context_->GetExtensionBase(); }

  // The 8x8 ramp texture, row by row.
  static std::array<Texel, 64> Texture() {
    std::array<Texel, 64> texels{};
    const void* shape = CFog::s_FogTexture.texture->GetShape();
    kestrel::gx::DecodeTextureLevel(kestrel::gx::TextureFormat::RGBA8,
                                    static_cast<const uint8_t*>(ZQGL::TARImagePixels(shape)), 8, 8, {},
                                    texels.data());
    return texels;
  }
  static Texel At(int x, int y) { return Texture()[static_cast<size_t>(y * 8 + x)]; }
  // Marks texel (0, row) so that a later rewrite of the row shows.
  static void MarkRow(int row) { StoreTiledTexel32(CFog::s_FogTexture.shape, 0, row, kMark, 0, 0, 0); }
  static bool RowStillMarked(int row) { return At(0, row).a == kMark; }
  static constexpr uint8_t kMark = 77;

 private:
  ZQGL::Device* device_ = nullptr;
  ZQGL::RenderContext* context_ = nullptr;
};

}  // namespace fogtest
