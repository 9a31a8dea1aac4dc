#pragma once
// The render state of one geometry primitive (primitive type, depth test, blending,
// alpha test, transparency) and the GPU extras: a custom blend, depth-write and cull
// overrides, alpha writes. Render methods apply a state with Use, which sends only
// what differs from the state applied last. The extension part also owns the
// library-wide current vertex format and the coplanar depth mode.
//
// Model files hold states as text; GeoPrimStateText.h builds them.
//
// Threads: every state, the last applied state and the vertex format belong to the
// render thread.

#include <cstddef>
#include <cstdint>

#include "platform/gx/GX.h"

namespace ZQGL {

// The positive codes are the GPU's primitive codes; the negative ones have no GPU
// primitive and are refused by SetPrimitiveType.
enum PrimitiveType : int32_t {
  PT_POINTLIST = 184, PT_LINELIST = 168, PT_LINESTRIP = 176, PT_LINELOOP = -1,
  PT_TRIANGLELIST = 144, PT_TRIANGLESTRIP = 152, PT_TRIANGLEFAN = 160, PT_QUADLIST = 128,
  PT_QUADSTRIP = -2, PT_POLYGON = -3, PT_SPRITE = -4,
};
enum Shading : int32_t { S_FLAT = 0, S_GOURAUD = 1, S_SPECULAR = 2 };
enum AlphaBlendMode : int32_t {
  ABM_OFF = 0, ABM_BLEND = 1, ABM_ADD = 2, ABM_ATTENUATE = 3, ABM_MODULATE = 4,
  ABM_SUBTRACT = 5, ABM_CUSTOM = 6,
};
// Alpha and depth test methods are the GPU's compare codes.
enum AlphaTestMethod : int32_t {
  ATM_NEVER = 0, ATM_LESS = 1, ATM_EQUAL = 2, ATM_LEQUAL = 3, ATM_GREATER = 4,
  ATM_NOTEQUAL = 5, ATM_GEQUAL = 6, ATM_ALWAYS = 7,
};
enum TransparencyMethod : int32_t { TM_OPAQUE = 0, TM_ALPHA = 1, TM_CHROMAKEY = 2 };
enum DepthTestMethod : int32_t {
  DTM_NEVER = 0, DTM_LESS = 1, DTM_EQUAL = 2, DTM_LEQUAL = 3, DTM_GREATER = 4,
  DTM_NOTEQUAL = 5, DTM_GEQUAL = 6, DTM_ALWAYS = 7,
};
enum TextureCoordType : int32_t { TCT_STQ = 0, TCT_UV = 1 };
enum CullDirection : int32_t { CD_CLOCKWISE = 0, CD_COUNTERCLOCKWISE = 1 };
enum DepthBufferType : int32_t { DBT_NONE = 0, DBT_Z = 1, DBT_W = 2 };

class GeoPrimState;

// The GPU side of a state. Every GeoPrimState is one; the class has no data of its
// own, so a state keeps its 15 words.
class GeoPrimStateExtension {
 public:
  // Depth writes on (true) or off (false) whatever the render context says.
  void SetZWritesEnable(bool enable);
  // A custom blend: the GPU blend mode, factors and logic operation as the GPU takes
  // them. The alpha blend mode becomes ABM_CUSTOM.
  void SetBlendMode(uint32_t mode, uint32_t source, uint32_t destination, uint32_t logic);
  // The GPU blend the state's alpha blend mode stands for. An alpha blend mode outside
  // the enumeration leaves the outputs as they are.
  void GetBlendMode(uint32_t& mode, uint32_t& source, uint32_t& destination,
                    uint32_t& logic) const;

  // Applies the state: the cull mode (always none) and the depth mode every time,
  // blending, alpha compare and alpha writes when they differ from the last applied
  // state. False when the transparency became chroma key, which the GPU cannot do.
  bool Use() const;

  // Sends the depth mode and colour writes of the last applied state again after the
  // render context changed gZWritesEnable or gColourWritesEnable.
  static void SetRenderContextStates();

  // The current vertex format: bits 0-8 the matrix-index attributes (always direct),
  // bit 9 position, 10 normal, 11 normal-binormal-tangent, 12 and 13 colours 0 and 1,
  // 14-21 texture coordinates 0-7; type the GPU descriptor type of the others. A type
  // of -1 only records the pair. Nothing is sent when the pair is the current one.
  static void SetCurrentVertex(uint32_t format, int32_t type);
  static void GetCurrentVertex(uint32_t& format, int32_t& type);
  static void SetAttributeFormat(GXVtxFmt format, GXAttr attribute, GXCompCnt count,
                                 GXCompType type, uint8_t fraction);

  // Primes the GPU's coplanar reference plane with an invisible triangle through the
  // three points (x, y, z each, in the current matrix's space) and turns coplanar
  // mode on; the vertex set-up and cull mode are left as they were.
  static void EnableCoPlanarZMode(const float points[9]);
  static void DisableCoPlanarZMode();

  static GeoPrimState gCurrentState;     // the state Use sent last
  static bool gStateInitialized;         // false: the next Use sends everything
  static bool gZWritesEnable;            // the render context's depth writes
  static bool gColourWritesEnable;       // the render context's colour writes
  static bool gCullClockwise;            // set by the render contexts; culling stays off
  static bool gCoPlanarZModeEnabled;
  static uint32_t gVertexFormat;         // current vertex format word
  static int32_t gVertexDataType;        // its descriptor type (-1: only recorded)


 protected:
  constexpr GeoPrimStateExtension() = default;

 private:
  GeoPrimState& State();
  const GeoPrimState& State() const;
};

class GeoPrimState : public GeoPrimStateExtension {
 public:
  // Triangle list, depth test LEQUAL, no blending, alpha test on (GREATER than 16),
  // opaque, no custom blend (NONE, ONE, ZERO, COPY), depth writes as the render
  // context says, no cull override, alpha writes on.
  constexpr GeoPrimState() = default;

  // Setters return true when the value is taken. A value outside its enumeration is
  // refused and the field keeps its value; the primitive types without a GPU
  // primitive make a point list and give false.
  bool SetPrimitiveType(PrimitiveType type);
  bool SetDepthTestMethod(DepthTestMethod method);
  bool SetAlphaBlendMode(AlphaBlendMode mode);
  bool SetAlphaTestEnable(bool enable);
  bool SetAlphaCompareValue(int32_t value);  // low 8 bits used
  bool SetAlphaTestMethod(AlphaTestMethod method);
  bool SetTransparencyMethod(TransparencyMethod method);
  bool SetCullEnable(bool enable);
  // Not supported by this GPU path: nothing is stored, the result is false.
  bool SetShading(Shading shading);
  bool SetTextureEnable(bool enable);
  bool SetTextureCoordType(TextureCoordType type);
  bool SetChromaColour(uint32_t colour);

  bool GetPrimitiveType(PrimitiveType& type) const;
  bool GetAlphaBlendMode(AlphaBlendMode& mode) const;
  bool GetAlphaTestEnable(bool& enable) const;
  bool GetAlphaCompareValue(int32_t& value) const;
  bool GetAlphaTestMethod(AlphaTestMethod& method) const;
  bool GetTransparencyMethod(TransparencyMethod& method) const;

  // Run-time states come from the graphics library's allocator and go back to it.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  // The 15 words, in this order.
  int32_t mPrimitiveType = PT_TRIANGLELIST;
  int32_t mDepthTestMethod = DTM_LEQUAL;
  int32_t mAlphaBlendMode = ABM_OFF;
  int32_t mAlphaCompareValue = 16;
  int32_t mAlphaTestMethod = ATM_GREATER;
  int32_t mTransparencyMethod = TM_OPAQUE;
  int32_t mCustomBlendMode = GX_BM_NONE;
  int32_t mCustomSourceFactor = GX_BL_ONE;
  int32_t mCustomDestinationFactor = GX_BL_ZERO;
  int32_t mCustomLogicOp = GX_LO_COPY;
  int32_t mCullDirection = 0;  // 0 not set, 1 counter-clockwise, 2 clockwise
  int32_t mZWrites = 0;        // 0 follow the render context, 1 on, 2 off
  int32_t mAlphaTestEnable = 1;
  int32_t mCullEnable = 0;
  int32_t mAlphaWrites = 1;
};
static_assert(sizeof(GeoPrimState) == 15 * 4);

}  // namespace ZQGL
