#include "ui/movies/MovieVideoDisplay.h"

#include "gfxlib/DrawTextured.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ZQGLInterface.h"
#include "platform/gx/GX.h"
#include "render/TiledTexture.h"
#include "ui/movies/MovieYuv.h"

namespace Movra {

namespace {

constexpr int32_t kMovieQuads = 0x80;  // the primitive type of quads

// One black 4 x 4 tile (16-bit colour) in the program image. The display leaves texture
// map 0, which its quads sample, on it when it goes: the GPU keeps a map's address
// until another texture is loaded there, and a draw that samples the map without
// loading one must not read the movie's freed texture.
alignas(32) constinit uint8_t s_blankTexels[32] = {};

void LeaveTextureMapOnBlank() {
  GXTexObj blank;
  GXInitTexObj(&blank, s_blankTexels, 4, 4, GX_TF_RGB565, GX_CLAMP, GX_CLAMP, false);
  GXLoadTexObj(&blank, GX_TEXMAP0);
}

}  // namespace

MovieVideoDisplay::MovieVideoDisplay(DECODER* decoder, const FRAME& first)
    : m_decoder(decoder), m_width(static_cast<float>(first.width)), m_height(static_cast<float>(first.height)) {
  SetScale(1.0f, 1.0f);
  // Without a screen (a headless test) frames are only held and given back.
  if (ZQGLInterface::s_Interface.mpRenderContext == nullptr) return;
  m_shape = CreateTiledImage32(first.width, first.height);
  if (m_shape == nullptr) return;
  m_texture = new ZQGL::TAR(m_shape);
  m_drawer = new ZQGL::DrawTextured;
  if (m_drawer != nullptr && m_drawer->Init()) {
    ZQGL::GeoPrimState& state = m_drawer->GetState();
    state.SetShading(ZQGL::S_GOURAUD);
    state.SetTextureEnable(true);
    state.SetTransparencyMethod(ZQGL::TM_OPAQUE);
    state.SetDepthTestMethod(ZQGL::DTM_ALWAYS);
    state.SetZWritesEnable(false);
    state.SetCullEnable(false);
  }
}

MovieVideoDisplay::~MovieVideoDisplay() {
  CompleteDraw();
  if (m_shape != nullptr) LeaveTextureMapOnBlank();
  if (m_held != nullptr) m_decoder->ReleaseFrame(m_held);
  delete m_drawer;
  delete m_texture;
  if (m_shape != nullptr) SHAPE_destroy(m_shape);
}

void MovieVideoDisplay::SetPosition(float x, float y, float depth) {
  m_left = x;
  m_top = y;
  m_depth = depth;
  SetScale(m_scaleX, m_scaleY);
}

void MovieVideoDisplay::SetScale(float x, float y) {
  m_scaleX = x;
  m_scaleY = y;
  m_right = m_left + m_width * x;
  m_bottom = m_top + m_height * y;
}

void MovieVideoDisplay::Draw(FRAME* frame) {
  if (m_held != nullptr && m_held != frame) m_decoder->ReleaseFrame(m_held);
  m_held = frame;
  if (frame == nullptr) return;
  WriteTexture(*frame);
  DrawQuad();
}

void MovieVideoDisplay::ReDraw() {
  if (m_held != nullptr) DrawQuad();
}

void MovieVideoDisplay::CompleteDraw() {
  if (!m_quadsQueued) return;
  GXDrawDone();
  m_quadsQueued = false;
}

void MovieVideoDisplay::WriteTexture(const FRAME& frame) {
  if (m_shape == nullptr) return;
  CompleteDraw();
  uint8_t* base = SHAPE_getpixeladr(m_shape, 0, 0, 0);
  if (base == nullptr) return;
  MovieFrameToTiledTexels(frame, base);
  GXInvalidateTexAll();
}

void MovieVideoDisplay::DrawQuad() {
  if (m_drawer == nullptr || m_texture == nullptr) return;
  const ZQGL::Colour white{255, 255, 255, 255};
  m_drawer->SetTexture(m_texture);
  m_drawer->Begin(kMovieQuads);
  m_drawer->AddVertex(COORD3{m_left, m_top, m_depth}, white, COORD2{0.0f, 0.0f});
  m_drawer->AddVertex(COORD3{m_right, m_top, m_depth}, white, COORD2{1.0f, 0.0f});
  m_drawer->AddVertex(COORD3{m_right, m_bottom, m_depth}, white, COORD2{1.0f, 1.0f});
  m_drawer->AddVertex(COORD3{m_left, m_bottom, m_depth}, white, COORD2{0.0f, 1.0f});
  m_drawer->End();
  m_quadsQueued = true;
}

}  // namespace Movra
