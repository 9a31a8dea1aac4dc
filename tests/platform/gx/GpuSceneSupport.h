#pragma once
// Set-up shared by the whole-pipeline scenes: GX calls through the FIFO and the
// command processor into a GpuPipeline and its frame buffer. Scenes are drawn in
// pixel coordinates (an orthographic projection that maps x and y straight to frame
// buffer pixels, viewport 640 x 528 with depth 0 to 1, so view z -1 is depth 0 and
// z 0 is full depth), with one unlit colour channel from the vertex.

#include <cstdint>
#include <vector>

#include "ColorPrinting.h"
#include "GXTestSupport.h"
#include "platform/gx/GpuPipeline.h"
#include "platform/gx/TextureFormats.h"

namespace gxscene {

using kestrel::gx::Color8;

// Console memory for scene data, apart from the FIFO at the start of the GX tests'
// region.
inline uint8_t* TextureMemory() { return gxtest::GxMemory(1u << 20); }
inline uint8_t* ListMemory() { return gxtest::GxMemory(2u << 20); }
inline uint8_t* CopyMemory() { return gxtest::GxMemory(3u << 20); }

class GXScene : public gxtest::GXFixture {
 protected:
  void SetUp() override {
    GXFixture::SetUp();
    kestrel::gx::SetCommandSink(&pipeline);
  }
  // Pixel-space projection, colour channel 0 from the vertex, one TEV stage passing
  // the rasterised colour, no culling, no depth test. `textured` adds texture
  // coordinate 0 (two floats) to the vertex and one 2x4 generator from it.
  void SetUpScene(bool textured);
  // Map 0 from an image placed in TextureMemory(), nearest filtering, clamped.
  void LoadTexture(const std::vector<uint8_t>& image, uint32_t width, uint32_t height,
                   GXTexFmt format);
  // An axis-aligned rectangle [x0, x1) x [y0, y1) at view depth z (-1 near, 0 far),
  // texture coordinates 0 to 1 across it when the scene is textured.
  void Quad(float x0, float y0, float x1, float y1, float z, uint32_t rgba);
  void Vertex(float x, float y, float z, uint32_t rgba, float s = 0, float t = 0);

  Color8 Pixel(uint32_t x, uint32_t y) { return buffer.ReadColor(x, y); }
  // Pixels of [0, width) x [0, height) that are not the power-on black.
  uint32_t Covered(uint32_t width, uint32_t height);

  bool m_textured = false;
  kestrel::gx::EmbeddedFrameBuffer buffer;
  kestrel::gx::GpuPipeline pipeline{buffer};
};

// n / 255 rounded to nearest, halves up (TEV's and the blender's rounding).
inline uint8_t Div255(uint32_t n) { return static_cast<uint8_t>((2 * n + 255) / 510); }
inline Color8 Rgb(uint8_t r, uint8_t g, uint8_t b) { return Color8{r, g, b, 255}; }
// Vertex colours as GX_RGBA8 sends them: red in the top byte.
inline uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return uint32_t{r} << 24 | uint32_t{g} << 16 | uint32_t{b} << 8 | a;
}

}  // namespace gxscene
