#pragma once
// 2D sprites: the first image of a shape file (gfxlib/Shape.h) drawn in screen space,
// as a quad with per-corner colours and texture coordinates or as a textured polygon;
// the class also draws untextured polygons (clearing or tinting the screen). Images
// come from a file on the disc, from a shape file already loaded, or from the level
// stream's "SpriteType" records (SpriteHandler.h). A sprite whose image is missing or
// unsound is empty: IsLoaded is false and its draws draw nothing.
//
// Positions are in the screen's units (CScreen::m_sWidth x m_sHeight), mapped onto
// the viewport being drawn (g_viewport); draws go to the draw context the caller has
// open. Main (drawing) thread only.

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/Matrix4.h"
#include "gfxlib/Colour.h"
#include "gfxlib/Transform.h"

class CScreen;
namespace ZQGL {
class TAR;
}

// A shape file: a block of bytes laid out as gfxlib/Shape.h describes.
struct ShapeFile;

// A polygon vertex: texture coordinate, position, colour.
struct _spritepolyvert {
  float u = 0.0f, v = 0.0f;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  ZQGL::Colour colour;
};
static_assert(sizeof(_spritepolyvert) == 24);

class CSprite {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // How a file is loaded; every type loads the same way.
  enum ESpriteLoadType : int { kLoadDefault = 0 };
  enum EPolyPrimType : int {
    kPoints = 0,
    kLines = 1,
    kLineStrip = 2,
    kTriangles = 3,
    kTriangleStrip = 4,
    // Drawn as a triangle strip visiting the vertices alternately from both ends.
    kConvexPolygon = 5,
  };

  // The screen whose size maps positions, the handler of "SpriteType" records and the
  // two shared 2D batches with their render states.
  static void InitClass(CScreen* screen);
  // The sprite handler's level steps.
  static void Startup();
  static void Reset();
  static void Shutdown();

  // Over a loaded shape file that gfxlib's SHAPE_checkfile accepted (not owned).
  explicit CSprite(ShapeFile* file);
  // Loads the file at the path (owned); a missing or unsound file, or a null path,
  // leaves the sprite empty.
  CSprite(const char* path, ESpriteLoadType loadType);
  // The image of the sprite definition with that id; empty when there is none.
  explicit CSprite(unsigned int id);
  // Deletes the texture and unloads the file when the sprite owns them.
  ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // Makes the texture of the file's first image when there is none, takes its size,
  // clamps the texture and clears both snap flags.
  void Init();

  bool IsLoaded() const { return m_texture != nullptr; }
  // The image's texture object; null while empty.
  ZQGL::TAR* GetTextureObject() const { return m_texture; }
  const ShapeFile* GetShapeFile() const { return m_shapeFile; }
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  // Texture coordinates passed to the draws are multiplied by these (1, 1 at first).
  void SetTextureScale(float u, float v) {
    m_uScale = u;
    m_vScale = v;
  }
  // Rounds drawn positions to whole pixels of the title-safe 2D layer on that axis.
  void SetVerticalSnap(bool snap) { m_verticalSnap = snap; }
  void SetHorizontalSnap(bool snap) { m_horizontalSnap = snap; }
  bool GetVerticalSnap() const { return m_verticalSnap; }
  bool GetHorizontalSnap() const { return m_horizontalSnap; }

  // The image as one quad: corners in the order top left, top right, bottom right,
  // bottom left, their colours and texture coordinates. The corners are rewritten
  // with their positions mapped onto the viewport being drawn.
  void DrawQuad(ZQGL::COORD4* corners, ZQGL::Colour* colours, COORD2* uvs);
  // The image over a polygon of `count` vertices of the primitive type.
  void DrawPoly(_spritepolyvert* vertices, int count, EPolyPrimType type);
  // An untextured polygon; texture coordinates are ignored.
  static void DrawPolyNoTex(_spritepolyvert* vertices, int count, EPolyPrimType type);

  // ---- The steps of a draw, each alone ----
  // The GPU primitive of a polygon type; false for a value outside the table.
  static bool GpuPrimitive(EPolyPrimType type, uint8_t& primitive);
  // The index of the vertex sent at `position` of a polygon of `count` vertices: the
  // convex polygon's alternate ends (0, n-1, 1, n-2, ...), the position itself for the
  // other types.
  static int PolygonVertexAt(EPolyPrimType type, int count, int position);
  // A position taken relative to the viewport being drawn and scaled from it to the
  // screen (unchanged when the viewport has no size).
  static void MapToViewport(float& x, float& y);
  // Whether the first and third corners span exactly the whole screen.
  static bool IsWholeScreen(float x0, float y0, float x2, float y2);
  // The position rounded through the 2D layer's scale and displacement, on each axis
  // whose snap flag is set.
  void Snap(float& x, float& y) const;

 private:
  // The file's first image becomes the texture; empty when the file holds none.
  void InitFromFile(ShapeFile* file, bool owned);
  void NoteDrawn();

  ShapeFile* m_shapeFile = nullptr;
  ZQGL::TAR* m_texture = nullptr;
  int32_t m_width = 0;
  int32_t m_height = 0;
  float m_uScale = 1.0f;
  float m_vScale = 1.0f;
  bool m_ownsTexture = false;
  bool m_ownsShapeFile = false;
  bool m_verticalSnap = false;
  bool m_horizontalSnap = false;
  // The frame the texture was last drawn in: the GPU may still read it for a frame
  // after, so the destructor waits for the draws before it frees a texture drawn
  // that recently.
  bool m_drawn = false;
  uint32_t m_lastDrawFrame = 0;
};
