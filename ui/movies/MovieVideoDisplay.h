#pragma once
// The movie's video display: holds one decoded frame at a time (giving the previous one
// back to the decoder, which keeps the codecs' small frame pools flowing) and draws it
// as one quad at the position and scale the movie player chooses, the picture upright
// with its first row at the top.
//
// The frame's planes are turned into the display's texture through the palettes of
// MovieYuv.h; the texture is rewritten only when a new frame arrives. Without a render
// context (no screen) frames are held and given back but not drawn.

#include <cstdint>

#include "ui/movies/MovieDecoder.h"

namespace ZQGL {
class DrawTextured;
class TAR;
}  // namespace ZQGL

namespace Movra {

class MovieVideoDisplay {
 public:
  // Sized from the first frame, which it does not hold.
  MovieVideoDisplay(DECODER* decoder, const FRAME& first);
  ~MovieVideoDisplay();
  MovieVideoDisplay(const MovieVideoDisplay&) = delete;
  MovieVideoDisplay& operator=(const MovieVideoDisplay&) = delete;

  void SetPosition(float x, float y, float depth);
  void SetScale(float x, float y);
  // Gives the held frame back, holds `frame` and draws it.
  void Draw(FRAME* frame);
  // Draws the held frame again (the screen is cleared every loop).
  void ReDraw();
  // Waits until the GPU, which reads the texture from memory on its own thread, has
  // drawn every quad the display queued: the texture is rewritten for a new frame, and
  // freed with the display, only once nothing queued still reads it.
  void CompleteDraw();

  float Left() const { return m_left; }
  float Top() const { return m_top; }
  float Right() const { return m_right; }
  float Bottom() const { return m_bottom; }
  const FRAME* HeldFrame() const { return m_held; }
  // The texture image the held frame was written into (a tiled 32-bit shape).
  const void* Image() const { return m_shape; }

 private:
  void WriteTexture(const FRAME& frame);
  void DrawQuad();

  DECODER* m_decoder;
  FRAME* m_held = nullptr;
  float m_width, m_height;
  float m_depth = 0.0f;
  float m_left = 0.0f, m_top = 0.0f, m_right = 0.0f, m_bottom = 0.0f;
  float m_scaleX = 1.0f, m_scaleY = 1.0f;
  void* m_shape = nullptr;
  ZQGL::TAR* m_texture = nullptr;
  ZQGL::DrawTextured* m_drawer = nullptr;
  bool m_quadsQueued = false;  // quads sent to the GPU since the last CompleteDraw
};

}  // namespace Movra
