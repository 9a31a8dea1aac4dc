/*
 * Turns scenes given in pixel coordinates into GX calls and counts what they drew. SetUpScene
 * sends the state and records the vertex layout in m_textured, which Vertex reads for every
 * vertex, so it must run before any drawing. Nothing here calls Finish, so tests do that before
 * reading pixels.
 */
#include "GpuSceneSupport.h"

#include <cstring>

namespace gxscene {

void GXScene::SetUpScene(bool textured) {
  m_textured = textured;
  GXSetViewport(0, 0, 640, 528, 0, 1);
  // x' = 320 (1 + x / 320 - 1) = x and y' = 264 (1 - (1 - y / 264)) = y.
  const Mtx44 pixels = {{2.0f / 640, 0, 0, -1}, {0, -2.0f / 528, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  GXSetProjection(pixels, GX_ORTHOGRAPHIC);
  const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  if (textured) {
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  }
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(textured ? 1 : 0);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetNumTevStages(1);
  // Textured scenes also start with the plain vertex colour; a test that wants texels must set the
  // order and colour input again afterwards.
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  GXSetCullMode(GX_CULL_NONE);
  GXSetZMode(false, GX_ALWAYS, false);
}

void GXScene::LoadTexture(const std::vector<uint8_t>& image, uint32_t width, uint32_t height,
                          GXTexFmt format) {
  // Every call writes to the same address, so a second image replaces the first.
  std::memcpy(TextureMemory(), image.data(), image.size());
  GXTexObj object;
  GXInitTexObj(&object, TextureMemory(), static_cast<uint16_t>(width), static_cast<uint16_t>(height),
               format, GX_CLAMP, GX_CLAMP, false);
  GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0, 0, 0, false, false, GX_ANISO_1);
  GXLoadTexObj(&object, GX_TEXMAP0);
}

void GXScene::Vertex(float x, float y, float z, uint32_t rgba, float s, float t) {
  GXWriteF32(x);
  GXWriteF32(y);
  GXWriteF32(z);
  GXWriteU32(rgba);
  // Must match the descriptors set in SetUpScene: 16 bytes a vertex (three floats and a colour),
  // or 24 with s and t.
  if (m_textured) {
    GXWriteF32(s);
    GXWriteF32(t);
  }
}

void GXScene::Quad(float x0, float y0, float x1, float y1, float z, uint32_t rgba) {
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  Vertex(x0, y0, z, rgba, 0, 0);
  Vertex(x1, y0, z, rgba, 1, 0);
  Vertex(x1, y1, z, rgba, 1, 1);
  Vertex(x0, y1, z, rgba, 0, 1);
}

uint32_t GXScene::Covered(uint32_t width, uint32_t height) {
  uint32_t covered = 0;
  for (uint32_t y = 0; y < height; ++y) {
    // Compares colour only, so a quad drawn in opaque black counts as uncovered; an 8x8 red one
    // adds 64.
    for (uint32_t x = 0; x < width; ++x) covered += Pixel(x, y) == Rgb(0, 0, 0) ? 0 : 1;
  }
  return covered;
}

}  // namespace gxscene
