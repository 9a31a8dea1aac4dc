#pragma once
// The small toolkit of full-screen passes: a scoped save of the graphics state such
// passes disturb, a texture that receives copies of the frame buffer, and a screen
// rectangle that can be saved into such a texture and drawn back unchanged. Render
// thread (the main thread's drawing) only.

#include <cstdint>

#include "platform/gx/GX.h"

namespace ZQGL {
class TAR;
}

namespace GCRenderUtil {

// Projection, viewport, the two overbright flags and the current render context's
// fog switch, held from Save until Restore (or the end of the object's scope).
class GraphicStateSave {
 public:
  explicit GraphicStateSave(bool saveNow);
  ~GraphicStateSave();
  GraphicStateSave(const GraphicStateSave&) = delete;
  GraphicStateSave& operator=(const GraphicStateSave&) = delete;

  void Save();
  // Puts the state back and makes the graphics library send its vertex set-up again
  // at its next draw.
  void Restore();
  bool IsSaved() const { return m_saved; }

 private:
  bool m_overBright[2] = {false, false};
  bool m_fogEnabled = false;
  float m_projection[7] = {};
  float m_viewport[6] = {};
  bool m_saved = false;
};

// A pixel rectangle of the frame buffer, origin top left.
struct CRectRegion {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A texture that receives copies of the frame buffer. It owns its image and texture
// reference from Create until Destroy.
class CTextureBuffer {
 public:
  CTextureBuffer() = default;
  ~CTextureBuffer() { Destroy(); }
  CTextureBuffer(const CTextureBuffer&) = delete;
  CTextureBuffer& operator=(const CTextureBuffer&) = delete;

  // A tiled image in the second memory bank with a clamped texture reference over it.
  // False (nothing kept) when memory is short or the size impossible.
  bool Create(int32_t width, int32_t height, int32_t texelFormat);
  // Safe to call twice.
  void Destroy();
  // Copies the rectangle of the frame buffer into the image (half-size: box-filtered
  // to half its size); the extent becomes the part of the texture the copy fills.
  void GrabEFB(const CRectRegion& region, GXTexFmt format, bool halfSize, bool clear, bool wait, bool filter);
  void GrabEFB(int32_t x, int32_t y, int32_t width, int32_t height, GXTexFmt format, bool halfSize, bool clear,
               bool wait, bool filter);
  // For users that write the image's texels themselves.
  static void InvalidateCache() { GXInvalidateTexAll(); }

  int16_t GetShapeW() const;
  int16_t GetShapeH() const;
  void* GetShape() const { return m_shape; }
  ZQGL::TAR* GetTexture() const { return m_texture; }
  // The part of the texture that holds the last copy: s0, t0, s1, t1.
  const float* GetExtent() const { return m_extent; }
  void SetExtent(float s0, float t0, float s1, float t1);

 private:
  void* m_shape = nullptr;
  ZQGL::TAR* m_texture = nullptr;
  float m_extent[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  uint8_t m_flag = 1;
};

// A screen rectangle saved into a texture buffer (at least as large) and drawn back
// over the same pixels unchanged.
class CTextureRenderViewport {
 public:
  CTextureRenderViewport() = default;
  CTextureRenderViewport(int32_t x, int32_t y, int32_t width, int32_t height, CTextureBuffer* buffer) {
    Set(x, y, width, height, buffer);
  }
  void Set(int32_t x, int32_t y, int32_t width, int32_t height, CTextureBuffer* buffer);
  // Copies the rectangle into the buffer as RGBA8, waiting for the copy.
  void SaveRegion(bool clear);
  // Draws the buffer back over the rectangle; the graphics state and the texture's
  // filter mode are as they were before.
  void RestoreRegion();

  int32_t X() const { return m_x; }
  int32_t Y() const { return m_y; }
  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  CTextureBuffer* Buffer() const { return m_buffer; }

 private:
  int32_t m_x = 0;
  int32_t m_y = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  CTextureBuffer* m_buffer = nullptr;
};

}  // namespace GCRenderUtil
