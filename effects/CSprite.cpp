/*
 * Turns the first image of a shape file into a texture and draws it, or plain coloured polygons,
 * through two batches shared by all sprites. The constructors differ in where the file comes from
 * and who owns it, and meet in InitFromFile and Init. A textured draw checks for buffer space,
 * maps its positions from the viewport to the screen, snaps them if asked, sends the vertices and
 * notes the frame. The destructor relies on that frame number to know whether to wait for the GPU.
 * InitClass must run before the first draw, because it sets the batches' render states.
 */
#include "effects/CSprite.h"

#include <cmath>

#include "core/ORVOFileSystem.h"
#include "effects/SpriteHandler.h"
#include "gfxlib/DrawGouraudShared.h"
#include "gfxlib/DrawTexturedShared.h"
#include "gfxlib/GCBuffer.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"
#include "render/CColor.h"
#include "render/CScreen.h"
#include "render/CViewport.h"

namespace {

// Below this many bytes left in the volatile buffer after a restart nothing is drawn.
constexpr uint32_t kMinimumBufferLeft = 4096;
// Corners within this of the screen's edges make a whole-screen quad.
constexpr float kWholeScreenTolerance = 0.0001f;

CScreen* s_screen = nullptr;

// The shared 2D batches: textured sprites and untextured polygons.
ZQGL::DrawTexturedShared& TexturedBatch() {
  // Built on first use and kept, so the states InitClass sets carry over to later draws; a draw
  // sets only its texture and primitive type.
  static ZQGL::DrawTexturedShared batch;
  return batch;
}
ZQGL::DrawGouraudShared& GouraudBatch() {
  static ZQGL::DrawGouraudShared batch;
  return batch;
}

uint32_t PackColour(const ZQGL::Colour& colour) {
  return PackColorWord(colour.red, colour.green, colour.blue, colour.alpha);
}

uint32_t BytesLeft(const ZQGL::GCBuffer& buffer) {
  const uint32_t used = buffer.Used();
  // A buffer filled to or past its capacity counts as having 0 bytes left; the plain unsigned
  // subtraction would wrap to a huge number.
  return used < buffer.mcapacity ? buffer.mcapacity - used : 0;
}

// Room for a draw: with too little of the volatile buffer left, waits for the GPU and
// starts the buffer again. False (nothing to be drawn) without graphics set up or
// when even a restarted buffer is too small.
bool MakeRoomForDraw() {
  ZQGL::GCBuffer* buffer = ZQGL::RenderContextExtension::GetCurrentVolatileBuffer();
  if (buffer == nullptr || buffer->mbegin == nullptr) return false;
  if (BytesLeft(*buffer) < ZQGL::RenderContextExtension::kVolatileReserve) {
    // The wait has to come before the rewind: a restarted buffer hands out the same bytes again,
    // and draws still under way may be reading them.
    ZQGL::RenderContextExtension::WaitForDrawsToComplete();
    buffer->Rewind();
  }
  return BytesLeft(*buffer) >= kMinimumBufferLeft;
}

}  // namespace

// ---- Class life cycle -------------------------------------------------------------

void CSprite::InitClass(CScreen* screen) {
  s_screen = screen;
  SpriteHandler::InitClass();
  ZQGL::GeoPrimState& textured = TexturedBatch().GetState();
  textured.SetTransparencyMethod(ZQGL::TM_ALPHA);
  textured.SetAlphaBlendMode(ZQGL::ABM_BLEND);
  // Depth never rejects a sprite, so where sprites overlap, the one drawn later lies on top.
  textured.SetDepthTestMethod(ZQGL::DTM_ALWAYS);
  textured.SetAlphaCompareValue(0);
  textured.SetAlphaTestEnable(false);
  textured.SetAlphaTestMethod(ZQGL::ATM_ALWAYS);
  ZQGL::GeoPrimState& gouraud = GouraudBatch().GetState();
  gouraud.SetTransparencyMethod(ZQGL::TM_ALPHA);
  gouraud.SetAlphaBlendMode(ZQGL::ABM_BLEND);
  gouraud.SetDepthTestMethod(ZQGL::DTM_ALWAYS);
  gouraud.SetAlphaTestMethod(ZQGL::ATM_ALWAYS);
}

void CSprite::Startup() { SpriteHandler::Startup(); }
void CSprite::Reset() { SpriteHandler::Reset(); }
void CSprite::Shutdown() { SpriteHandler::Shutdown(); }

// ---- Sprites ----------------------------------------------------------------------

CSprite::CSprite(ShapeFile* file) { InitFromFile(file, false); }

CSprite::CSprite(const char* path, ESpriteLoadType) {
  if (path == nullptr) return;
  int32_t size = 0;
  void* file = ORVOFileSystem::File_Load(path, &size, 0);
  if (file == nullptr) {
    OSReport("CSprite::CSprite(%s):  File_Load... FAILED!!!\n", path);
    return;
  }
  if (!SHAPE_checkfile(file, static_cast<uint32_t>(size), path)) {
    // The sprite has not taken the file over yet, so the destructor would not unload it; it has to
    // be released here.
    ORVOFileSystem::File_Unload(file);
    return;
  }
  InitFromFile(static_cast<ShapeFile*>(file), true);
}

CSprite::CSprite(unsigned int id) {
  const SpriteDefinition* definition = SpriteHandler::Find(id);
  if (definition == nullptr || definition->image == nullptr) return;
  // The handler checked the image when it read the record; the asset table owns it.
  InitFromFile(static_cast<ShapeFile*>(const_cast<void*>(definition->image)), false);
}

CSprite::~CSprite() {
  // The unsigned difference stays right when the frame counter wraps. A texture drawn in frame 10
  // makes the destructor wait in frames 10 and 11, but not in 12.
  const uint32_t sinceLastDraw = static_cast<uint32_t>(ZQGL::RenderContext::gCurrentFrameNumber) - m_lastDrawFrame;
  // m_drawn is needed as well: a sprite that was never drawn holds frame 0, which would look
  // recent during the first frames.
  if (m_drawn && sinceLastDraw < 2) ZQGL::RenderContextExtension::WaitForDrawsToComplete();
  // The texture goes before the file that holds the image it was made from.
  if (m_ownsTexture) delete m_texture;
  if (m_ownsShapeFile) ORVOFileSystem::File_Unload(m_shapeFile);
}

void CSprite::InitFromFile(ShapeFile* file, bool owned) {
  m_shapeFile = file;
  m_ownsShapeFile = owned && file != nullptr;
  Init();
}

void CSprite::Init() {
  // An existing texture is kept, so calling this again only restores the clamping and clears the
  // snap flags.
  if (m_texture == nullptr && m_shapeFile != nullptr) {
    if (const void* image = SHAPE_fileshape(m_shapeFile, 0)) {
      m_texture = new ZQGL::TAR(image);
      m_ownsTexture = m_texture != nullptr;
      m_width = static_cast<int32_t>(ZQGL::TARImageWidth(image));
      m_height = static_cast<int32_t>(ZQGL::TARImageHeight(image));
    }
  }
  if (m_texture != nullptr) m_texture->SetClampMode(ZQGL::CM_CLAMP);
  m_verticalSnap = false;
  m_horizontalSnap = false;
}

// ---- Draw steps -------------------------------------------------------------------

bool CSprite::GpuPrimitive(EPolyPrimType type, uint8_t& primitive) {
  switch (type) {
    case kPoints: primitive = GX_POINTS; return true;
    case kLines: primitive = GX_LINES; return true;
    case kLineStrip: primitive = GX_LINESTRIP; return true;
    case kTriangles: primitive = GX_TRIANGLES; return true;
    case kTriangleStrip:
    case kConvexPolygon: primitive = GX_TRIANGLESTRIP; return true;
  }
  return false;
}

int CSprite::PolygonVertexAt(EPolyPrimType type, int count, int position) {
  if (type != kConvexPolygon) return position;
  // Even positions count up from the first vertex and odd ones count down from the last: five
  // vertices are sent as 0, 4, 1, 3, 2. The strip made this way fills a convex outline without a
  // centre vertex.
  return position % 2 == 0 ? position / 2 : count - 1 - position / 2;
}

void CSprite::MapToViewport(float& x, float& y) {
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones, before the divisions.
  if (!(g_viewport.Width() > 0.0f) || !(g_viewport.Height() > 0.0f)) return;
  // On a screen 640 wide, with a viewport starting at 320 and 320 wide, x = 480 becomes (480 -
  // 320) * 2 = 320, the middle of the screen.
  x = (x - g_viewport.Left()) * (static_cast<float>(CScreen::m_sWidth) / g_viewport.Width());
  y = (y - g_viewport.Top()) * (static_cast<float>(CScreen::m_sHeight) / g_viewport.Height());
}

// Expects positions that MapToViewport has already handled, so a quad that exactly fills a smaller
// viewport counts as whole-screen too.
bool CSprite::IsWholeScreen(float x0, float y0, float x2, float y2) {
  return std::fabs(x0) < kWholeScreenTolerance && std::fabs(y0) < kWholeScreenTolerance &&
         std::fabs(x2 - static_cast<float>(CScreen::m_sWidth)) < kWholeScreenTolerance &&
         std::fabs(y2 - static_cast<float>(CScreen::m_sHeight)) < kWholeScreenTolerance;
}

void CSprite::Snap(float& x, float& y) const {
  // Adding 0.5 before floor rounds to the nearest whole pixel: with displacement 10 and scale 0.5,
  // x = 21 gives 20.5 and is drawn at 21. An axis without its flag gets neither the scale nor the
  // displacement.
  if (m_horizontalSnap) x = std::floor(CScreen::m_2dXDisp + x * CScreen::m_2dXScale + 0.5f);
  if (m_verticalSnap) y = std::floor(CScreen::m_2dYDisp + y * CScreen::m_2dYScale + 0.5f);
}

// ---- Draws ------------------------------------------------------------------------

void CSprite::DrawQuad(ZQGL::COORD4* corners, ZQGL::Colour* colours, COORD2* uvs) {
  if (m_texture == nullptr || corners == nullptr || colours == nullptr || uvs == nullptr) return;
  if (!MakeRoomForDraw()) return;
  ZQGL::DrawTexturedShared& batch = TexturedBatch();
  batch.SetTexture(m_texture);
  // This overwrites the caller's corners, so an array used for a second draw must be filled again
  // or it is mapped twice. When an earlier check returns, the corners are left as they were.
  for (int i = 0; i < 4; ++i) MapToViewport(corners[i].x, corners[i].y);
  // Snapping also applies the 2D layer's scale and displacement, which could pull a whole-screen
  // quad away from the screen's edges, so such a quad is exempt.
  const bool snap = (m_horizontalSnap || m_verticalSnap) &&
                    !IsWholeScreen(corners[0].x, corners[0].y, corners[2].x, corners[2].y);
  batch.SetPrimitiveType(GX_TRIANGLESTRIP);
  // Top left, top right, bottom left, bottom right make the strip.
  for (int corner : {0, 1, 3, 2}) {
    float x = corners[corner].x;
    float y = corners[corner].y;
    if (snap) Snap(x, y);
    batch.AddVertex(x, y, corners[corner].z, uvs[corner].x * m_uScale, uvs[corner].y * m_vScale,
                    PackColour(colours[corner]));
  }
  batch.End();
  NoteDrawn();
}

void CSprite::DrawPoly(_spritepolyvert* vertices, int count, EPolyPrimType type) {
  uint8_t primitive = 0;
  // GpuPrimitive comes last and fills in the primitive, which is therefore valid whenever this
  // check passes.
  if (m_texture == nullptr || vertices == nullptr || count <= 0 || !GpuPrimitive(type, primitive)) return;
  if (!MakeRoomForDraw()) return;
  ZQGL::DrawTexturedShared& batch = TexturedBatch();
  batch.SetTexture(m_texture);
  bool snap = m_horizontalSnap || m_verticalSnap;
  if (snap && count >= 3) {
    // Vertices 0 and 2 are taken as opposite corners, as in DrawQuad, so a whole-screen polygon
    // must list its vertices in that order to escape snapping. The test works on copies.
    float x0 = vertices[0].x, y0 = vertices[0].y, x2 = vertices[2].x, y2 = vertices[2].y;
    MapToViewport(x0, y0);
    MapToViewport(x2, y2);
    snap = !IsWholeScreen(x0, y0, x2, y2);
  }
  batch.SetPrimitiveType(primitive);
  for (int position = 0; position < count; ++position) {
    const _spritepolyvert& vertex = vertices[PolygonVertexAt(type, count, position)];
    // Mapping and snapping change these copies only; unlike DrawQuad, the caller's vertices stay
    // as given and can be drawn again.
    float x = vertex.x;
    float y = vertex.y;
    MapToViewport(x, y);
    if (snap) Snap(x, y);
    batch.AddVertex(x, y, vertex.z, vertex.u * m_uScale, vertex.v * m_vScale, PackColour(vertex.colour));
  }
  batch.End();
  NoteDrawn();
}

// Each textured draw must end with this, or the destructor could free a texture the GPU is still
// reading.
void CSprite::NoteDrawn() {
  m_drawn = true;
  m_lastDrawFrame = static_cast<uint32_t>(ZQGL::RenderContext::gCurrentFrameNumber);
}

void CSprite::DrawPolyNoTex(_spritepolyvert* vertices, int count, EPolyPrimType type) {
  uint8_t primitive = 0;
  if (vertices == nullptr || count <= 0 || !GpuPrimitive(type, primitive)) return;
  if (!MakeRoomForDraw()) return;
  ZQGL::DrawGouraudShared& batch = GouraudBatch();
  batch.SetPrimitiveType(primitive);
  for (int position = 0; position < count; ++position) {
    const _spritepolyvert& vertex = vertices[PolygonVertexAt(type, count, position)];
    // Positions go to the batch as given, with no viewport mapping and no snapping, so the caller
    // supplies them in final coordinates. No sprite's texture is involved, so no frame is noted.
    batch.AddVertex(vertex.x, vertex.y, vertex.z, PackColour(vertex.colour));
  }
  batch.End();
}
