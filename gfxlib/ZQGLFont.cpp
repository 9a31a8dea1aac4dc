// The console font driver. startdraw sets the GPU up for screen-space textured quads
// (render state, projection, vertex format 7, one modulating TEV stage, the font's
// texture); drawarray writes the quads straight into the FIFO; enddraw puts the
// render state and the viewport's projection back.

#include "gfxlib/ZQGLFont.h"

#include "core/BigEndian.h"
#include "gfxlib/Device.h"
#include "gfxlib/DevicePrivate.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/ImmediateDraw.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ViewPortPrivate.h"
#include "gfxlib/ZQGLMemory.h"

namespace ZQGL {

namespace {

constexpr uint32_t kStateBytes = sizeof(ZQGLFontState);

// One set of saved values serves all fonts, so each startdraw needs its enddraw before the next
// startdraw; a nested one would overwrite the state to be restored.
GeoPrimState savestate;         // the render state found by startdraw
ViewPort* viewport = nullptr;   // the viewport being drawn into
ProjectionType projection = kOrthographic;

// Null until createfont has allocated the block, and also when that allocation failed; callers
// check for it.
ZQGLFontState* State(FONT* font) { return reinterpret_cast<ZQGLFontState*>(font->state.get()); }

// A viewport set up for screen-space drawing already projects pixels.
bool IsScreenSpace(const ViewPort* v) {
  // SetOrthographicScreenSpace stores 0 as the field of view. A viewport whose projection was
  // never set is orthographic too, but holds -1 there and so does not pass.
  return v->GetProjectionType() == kOrthographic && v->Private().mProjectionParameters[0] == 0.0f;
}

void SetRenderState(const FONT* font) {
  GeoPrimState state;
  state.SetPrimitiveType(PT_QUADLIST);
  state.SetCullEnable(false);
  // Source alpha, inverse source alpha: a font colour's alpha shows through.
  state.SetTransparencyMethod(TM_ALPHA);
  state.SetAlphaBlendMode(ABM_BLEND);
  // Depth mode 0 draws text over whatever is there and leaves the depth buffer unchanged; other
  // modes keep the depth settings of a new GeoPrimState.
  if (font->depthMode == 0) {
    state.SetZWritesEnable(false);
    state.SetDepthTestMethod(DTM_ALWAYS);
  }
  state.Use();
}

void SetProjection() {
  if (viewport == nullptr || IsScreenSpace(viewport)) return;
  float x, y, w, h, zNear, zFar;
  viewport->GetShape(x, y, w, h, zNear, zFar);
  Mtx44 ortho;
  // Only the size is used: glyph positions count from the viewport's top left corner. With near 0
  // and far 1, a font z from 0 down to -1 lies inside the depth range.
  ZQGLInternal::BuildOrtho(ortho, 0.0f, h, 0.0f, w, 0.0f, 1.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
}

// The vertex layout chosen here must match what WriteVertex sends and the format named in
// drawarray's GXBegin.
void SetVertexAndShading() {
  ZQGLInternal::UseScreenSpaceVertices(GX_VTXFMT7, true);
  TevStage().Use(0);  // texture x vertex colour
  TevStage::SetNumActiveStages(1);
  ZQGLInternal::SendTevTableWithoutOverBright();
}

// The filter is applied on each startdraw, so a change to the font's filter shows from the next
// one. The palette goes into slot 0 and the texture is pointed at that slot before being loaded,
// as GXLoadTexObj sends the object as it stands.
void LoadTexture(FONT* font) {
  ZQGLFontState* s = State(font);
  if (s == nullptr) return;
  const GXTexFilter filter = font->filter == 0 ? GX_NEAR : GX_LINEAR;
  GXInitTexObjLOD(&s->texture, filter, filter, 0.0f, 0.0f, 0.0f, false, false, GX_ANISO_1);
  if (s->paletteImage) {
    GXLoadTlut(&s->palette, 0);
    GXInitTexObjTlut(&s->texture, 0);
  }
  GXLoadTexObj(&s->texture, GX_TEXMAP0);
}

// Reads the big-endian header: width at byte 4, height at byte 6. In the palette block the entry
// count is at byte 4 and the entries start at byte 16. The GX objects refer to the pixels and
// palette in place, so the image must stay in memory as long as the font draws.
void InitTexture(ZQGLFontState* s, const uint8_t* image) {
  const uint8_t type = image[0];
  const uint16_t width = kestrel::LoadBE16(image + 4), height = kestrel::LoadBE16(image + 6);
  void* pixels = TARImagePixels(image);
  const uint8_t* palette = nullptr;
  if (TARImageTypeHasPalette(type)) {
    palette = static_cast<const uint8_t*>(SHAPE_clut(const_cast<uint8_t*>(image)));
    GXInitTlutObj(&s->palette, const_cast<uint8_t*>(palette) + 16, TARTlutFormatForPaletteType(palette[0]),
                  kestrel::LoadBE16(palette + 4));
    GXInitTexObjCI(&s->texture, pixels, width, height, static_cast<GXCITexFmt>(TARFormatForImageType(type)),
                   GX_CLAMP, GX_CLAMP, false, 0);
  } else {
    GXInitTexObj(&s->texture, pixels, width, height, static_cast<GXTexFmt>(TARFormatForImageType(type)), GX_CLAMP,
                 GX_CLAMP, false);
  }
  s->image = image;
  // Stays null for images without a palette, which is how LoadTexture knows to skip the palette
  // load.
  s->paletteImage = palette;
}

// Sends 24 bytes in the order position, colour, texture coordinates. The GPU reads the stream by
// position alone, so the order is fixed by the vertex format.
void WriteVertex(float x, float y, float z, uint32_t colour, float s, float t) {
  GXWriteF32(x);
  GXWriteF32(y);
  GXWriteF32(z);
  GXWriteU32(colour);
  GXWriteF32(s);
  GXWriteF32(t);
}

}  // namespace

const FONTDRIVER ZQGLFont::kDriver{&ZQGLFont::draw, &ZQGLFont::startdraw, &ZQGLFont::enddraw, &ZQGLFont::createfont,
                                   &ZQGLFont::destroyfont};
const FONTDRIVEREXT ZQGLFont::kExtensions{sizeof(FONTDRIVEREXT), &ZQGLFont::drawarray, nullptr, nullptr};

void ZQGLFont::createfont(FONT* font) {
  // The image is found by its offset from the start of the font header, so the two have to stay
  // together in memory.
  const uint8_t* image = reinterpret_cast<const uint8_t*>(font) + font->image;
  font->scaleX = 1.0f;
  font->scaleY = 1.0f;
  font->z = 0.0f;
  font->uOffset = 0.0f;
  font->vOffset = 0.0f;
  font->inverseWidth = 1.0f / static_cast<float>(kestrel::LoadBE16(image + 4));
  font->inverseHeight = 1.0f / static_cast<float>(kestrel::LoadBE16(image + 6));
  // A font created again reuses its block. If the allocation fails, the scales and inverse sizes
  // are still set and LoadTexture does nothing.
  if (!font->state) font->state = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(kStateBytes, "FONT::GCHW_FONT_STATES"));
  ZQGLFontState* s = State(font);
  if (s != nullptr) InitTexture(s, image);
}

// Clearing the slot makes a second call harmless and lets createfont allocate again.
void ZQGLFont::destroyfont(FONT* font) {
  if (font->state) ZQGLInternal::ZQGLFree(font->state.get(), kStateBytes);
  font->state = nullptr;
}

// The order matters: the render state is copied before SetRenderState replaces it, and the
// viewport is looked up before SetProjection reads it. Without a context or viewport the
// projection is left as it was.
void ZQGLFont::startdraw(FONT* font) {
  savestate = GeoPrimStateExtension::gCurrentState;
  RenderContextBase* context = ZQGLInternal::DevicePrivate::gpCurrentContext;
  viewport = context != nullptr ? context->GetCurrentViewPort() : nullptr;
  projection = viewport != nullptr ? viewport->GetProjectionType() : kOrthographic;
  SetRenderState(font);
  SetProjection();
  SetVertexAndShading();
  LoadTexture(font);
}

// Makes the same screen-space test as SetProjection, so the projection goes back only if it was
// replaced; the viewport's projection must therefore not change between startdraw and enddraw. The
// initialised flag is cleared before the saved state is used.
void ZQGLFont::enddraw(FONT*) {
  if (viewport != nullptr && !IsScreenSpace(viewport))
    GXSetProjection(viewport->Private().mGpuProjection, projection == kPerspective ? GX_PERSPECTIVE : GX_ORTHOGRAPHIC);
  GeoPrimStateExtension::gStateInitialized = false;
  savestate.Use();
  viewport = nullptr;
}

void ZQGLFont::drawarray(FONT* font, const FONTDRAWENTRY* entries, int count) {
  const float sx = font->scaleX, sy = font->scaleY, z = font->z;
  const float iw = font->inverseWidth, ih = font->inverseHeight;
  const float ou = font->uOffset, ov = font->vOffset;
  const uint32_t colour = font->colour;
  // A quad list holds at most 65,535 vertices; callers give at most a batch at a time.
  for (int done = 0; done < count;) {
    // With batches of 128, a count of 300 is drawn as 128, 128 and 44 glyphs. The vertex count
    // given to GXBegin must equal the number written before GXEnd.
    const int n = count - done < FONT_DRAW_BATCH ? count - done : FONT_DRAW_BATCH;
    GXBegin(GX_QUADS, GX_VTXFMT7, static_cast<uint16_t>(4 * n));
    for (int i = done; i < done + n; ++i) {
      const FONTCHAR& r = *entries[i].record;
      const float w = r.width, h = r.height, u = r.x, v = r.y;
      // The quad reaches half a texel past the glyph on each side. At scale 1, x 100, offset 2 and
      // width 8 give 101.5 to 110.5; a glyph at u = 16 is read from 15.5 to 24.5, so nine pixels
      // cover nine texels. The scale stretches the offset and size, not the half-pixel shift.
      const float x0 = entries[i].x - 0.5f + static_cast<float>(r.xOffset) * sx;
      const float y0 = entries[i].y - 0.5f + static_cast<float>(r.yOffset) * sy;
      const float x1 = x0 + (w + 1) * sx, y1 = y0 + (h + 1) * sy;
      const float s0 = (u + ou - 0.5f) * iw, s1 = (u + ou + w + 1 - 0.5f) * iw;
      const float t0 = (v + ov - 0.5f) * ih, t1 = (v + ov + h + 1 - 0.5f) * ih;
      WriteVertex(x0, y0, z, colour, s0, t0);
      WriteVertex(x1, y0, z, colour, s1, t0);
      WriteVertex(x1, y1, z, colour, s1, t1);
      WriteVertex(x0, y1, z, colour, s0, t1);
    }
    GXEnd();
    done += n;
  }
}

// Draws a batch of one, so it too belongs between startdraw and enddraw.
void ZQGLFont::draw(FONT* font, const FONTCHAR* record, float x, float y) {
  const FONTDRAWENTRY entry{record, x, y};
  drawarray(font, &entry, 1);
}

}  // namespace ZQGL
