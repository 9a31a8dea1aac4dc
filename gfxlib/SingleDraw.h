#pragma once
// What the single-draw drawers (DrawGouraud, DrawTextured) share: vertex buffers of
// 192 vertices filled by the CPU and drawn through a one-primitive run-time model
// whose render method copies them into the volatile buffer on every draw. A strip
// that outgrows the buffers continues in the next fill: its last two vertices (one
// for a line strip) start the next fill again.
//
// The buffers are console data the GPU path reads: positions and texture coordinates
// big-endian floats, colours the bytes red, green, blue, alpha.
//
// Threads: the render thread.

#include <cstdint>

#include "core/Matrix4.h"
#include "gfxlib/Colour.h"
#include "gfxlib/DrawArray.h"
#include "gfxlib/GeoPrimState.h"

namespace ZQGL {
class TAR;
}

namespace ZQGLInternal {

struct SingleDrawRecord;

class SingleDraw {
 public:
  static constexpr int kMaxVertices = 192;

  struct Labels {
    const char* coordinates;
    const char* colours;
    const char* uv;  // null: no texture coordinates
  };

  // `methodName` names the render method that draws the primitive.
  SingleDraw(const char* methodName, const Labels& labels);
  ~SingleDraw();
  SingleDraw(const SingleDraw&) = delete;
  SingleDraw& operator=(const SingleDraw&) = delete;

  // Allocates the buffers and binds the primitive (first call only). False, with a
  // message, when the method is not linked in, the matrices are not published or
  // memory runs out; nothing is drawn then.
  bool Init();
  void Begin(int32_t type);
  void AddVertex(const COORD3& position, ZQGL::Colour colour, const COORD2* uv);
  void End();
  // Draws the pending vertices unless the buffers are locked.
  void InternalFlush();
  ZQGL::GeoPrimState& GetState() { return mState; }
  void SetTexture(ZQGL::TAR* texture);

 private:
  bool AllocateBuffers();
  void FreeBuffers();
  bool BindPrimitive();
  void SwitchType(int32_t type);
  void StartNextFill();

  const char* mMethodName;
  Labels mLabels;
  uint8_t* mpCoordinates = nullptr;  // 12 bytes a vertex
  uint8_t* mpColours = nullptr;      // 4 bytes a vertex
  uint8_t* mpUVs = nullptr;          // 8 bytes a vertex, textured drawers only
  int mCount = 0;
  ZQGL::DrawArray mArray;
  int32_t mPrimitiveType = ZQGL::PT_POINTLIST;
  // The primitive, its parameters record and the copy of mState its State field
  // points at, in console memory.
  SingleDrawRecord* mpRecord = nullptr;
  uint32_t mRecordBytes = 0;
  ZQGL::GeoPrimState mState;
  ZQGL::TAR* mpTexture = nullptr;
  bool mInitialised = false;
};

}  // namespace ZQGLInternal
