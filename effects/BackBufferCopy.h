#pragma once
// Copies of the frame buffer kept in textures for the post filters: a cached half-size
// copy of the view being drawn (taken at most once per drawing pass: every pass's end
// marks it stale), and the radial blur pass that draws that copy enlarged over the
// view. The copy's memory is also lent to the loader of the disc-error screens' font.
// Main thread (drawing) only.

#include <cstdint>

struct CColor4f;

namespace GCRenderUtil {
class CTextureBuffer;
class CTextureRenderViewport;
}
namespace ZQGL {
class TAR;
}

class BackBufferCopy {
 public:
  // A pixel rectangle, origin top left.
  struct Rect {
    int32_t x = 0, y = 0, width = 0, height = 0;
  };

  // Start-up: the half-size copy's texture for the render context's size, and the
  // step that invalidates it at the end of every drawing pass.
  static void InitClass();
  // Frees the copy buffers (a program that starts the class again, such as a test).
  static void ShutdownClass();
  // Marks the copy stale: the next GetCopy copies the view again.
  static void InvalidateCache();
  // The region copied for a viewport (x, y, width, height in pixels, truncated) inside
  // a render context of W x H: sizes rounded up to even, shifted back inside.
  static void AdjustViewportParameters(float x, float y, float width, float height);
  // The half-size copy of the view being drawn (g_viewport), copied first when stale;
  // null without a copy texture. Its extent is the viewport's place in the copy.
  static GCRenderUtil::CTextureBuffer* GetCopy(bool half);
  // Lends the copy's pixel memory when it holds at least `bytes` and marks it stale;
  // null when there is no copy or it is too small.
  static void* BorrowMemory(int bytes);
  // The depth of the copied region at half size (24-bit depth in the copy's RGBA8
  // texels), in the copy's buffer, which is left stale; null without a copy texture.
  static GCRenderUtil::CTextureBuffer* GetZBufferHalfSize();

  // The passes the bloom is built from. Each draws one quad over a texture-render
  // viewport's rectangle (in frame-buffer pixels), with the source's extent as its
  // texture coordinates, saving and restoring the graphics state; those that fill a
  // destination then copy the rectangle out into it (waiting when `sync`).
  // The texture's depths replace the depths under the rectangle; colour is not drawn.
  static void BlitAsZBuffer(GCRenderUtil::CTextureRenderViewport* rv, GCRenderUtil::CTextureBuffer* tex);
  // A nine-tap blur of the source, `radius` source texels out, each weight raised by
  // `boost`, copied out through the vertical blur filter.
  static void MakeBlurredTexture(GCRenderUtil::CTextureRenderViewport* rv, GCRenderUtil::CTextureBuffer* src,
                                 GCRenderUtil::CTextureBuffer* dst, bool sync, float radius, unsigned char boost);
  // The source redrawn to the rectangle's size.
  static void MakeTextureFullSize(GCRenderUtil::CTextureRenderViewport* rv, GCRenderUtil::CTextureBuffer* src,
                                  GCRenderUtil::CTextureBuffer* dst, bool sync);
  // The product of two textures' colours.
  static void MakeMaskedTexture(GCRenderUtil::CTextureRenderViewport* rv, GCRenderUtil::CTextureBuffer* a,
                                GCRenderUtil::CTextureBuffer* b, GCRenderUtil::CTextureBuffer* dst, bool sync);
  // The texture tinted by `colour` (0-255 a component) and added over the view.
  static void ApplyBloom(GCRenderUtil::CTextureBuffer* tex, const CColor4f& colour);

  // The work buffers the bloom borrows (null before start-up or when memory was short):
  // the region saved under its glow pass (half size), a quarter-size save and glow
  // image, the quarter-size copy of the view, and the blurred glow (an eighth).
  static GCRenderUtil::CTextureBuffer* SaveBuffer2();
  static GCRenderUtil::CTextureBuffer* SaveBuffer();
  static GCRenderUtil::CTextureBuffer* Blurred();
  static GCRenderUtil::CTextureBuffer* BlurredBloomedColor();

  // One radial blur: the copy drawn over the copied region, blended additively
  // (source alpha, one) or by alpha; each Apply draws one enlarged step. With a mask,
  // each step's colour and alpha are multiplied by the mask's, stretched once over the
  // region (its coordinates run from (0, 0) to (1, 1)).
  class RadialBlurImpl {
   public:
    RadialBlurImpl(GCRenderUtil::CTextureBuffer& source, ZQGL::TAR* mask, bool additive);
    ~RadialBlurImpl();
    RadialBlurImpl(const RadialBlurImpl&) = delete;
    RadialBlurImpl& operator=(const RadialBlurImpl&) = delete;
    // Colour bytes r, g, b, a; s and t the inset from each edge as a share of the
    // copied view.
    void Apply(const uint8_t colour[4], float s, float t);

   private:
    // The step through the mask (the pass stages of the bloom's passes).
    void ApplyMasked(const uint8_t colour[4], float s, float t);
    // The copy's extent (left u, top v, right u, bottom v) inset by s and t about its
    // centre: the view drawn enlarged.
    void StepCoordinates(float s, float t, float uv[4]) const;

    GCRenderUtil::CTextureBuffer& m_source;
    ZQGL::TAR* m_mask;
    bool m_additive;
  };

  static Rect m_AdjustVPRect;  // the frame-buffer region copied for the current view
  static Rect m_WorkVPRect;    // where off-screen work is drawn; its size is the quarter buffers'
  static float m_fViewW, m_fViewH;  // the copied region's size as a share of W and H
  static int32_t m_viewXAdjustDelta, m_viewYAdjustDelta;  // how far it was shifted back
  static int32_t m_RCW, m_RCH;  // the render context's size
};
