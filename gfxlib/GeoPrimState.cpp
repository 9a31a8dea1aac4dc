/*
 * Stores drawing state for primitives, with setters that filter what may be kept. A setter returns
 * true once its value is in the member and false when it refuses it. A refusal leaves the member
 * as it was, except that SetPrimitiveType can fall back to point lists. The getters copy the
 * members out without checking them and return true.
 */
#include "gfxlib/GeoPrimState.h"

#include "gfxlib/ZQGLMemory.h"

namespace ZQGL {

namespace {

// Shared by the depth and alpha tests, whose methods are codes from 0 to 7; -1 and 8 are refused.
bool IsCompareCode(int32_t value) { return value >= 0 && value <= 7; }

}  // namespace

// Because this is noexcept, a null result makes the new expression yield null without running a
// constructor.
void* GeoPrimState::operator new(std::size_t size) noexcept {
  return ZQGLInternal::ZQGLMalloc(size, "ZQGL::GeoPrimState");
}

void GeoPrimState::operator delete(void* block, std::size_t size) noexcept {
  if (block) ZQGLInternal::ZQGLFree(block, size);
}

bool GeoPrimState::SetPrimitiveType(PrimitiveType type) {
  switch (type) {
    case PT_POINTLIST: case PT_LINELIST: case PT_LINESTRIP: case PT_TRIANGLELIST:
    case PT_TRIANGLESTRIP: case PT_TRIANGLEFAN: case PT_QUADLIST:
      mPrimitiveType = type;
      return true;
    // Known types that are not accepted still change the state: the previous type is lost and
    // points take its place, although the result is false.
    case PT_LINELOOP: case PT_QUADSTRIP: case PT_POLYGON: case PT_SPRITE:
      mPrimitiveType = PT_POINTLIST;
      return false;
  }
  return false;  // not a primitive type at all: kept
}

bool GeoPrimState::SetDepthTestMethod(DepthTestMethod method) {
  if (!IsCompareCode(method)) return false;
  mDepthTestMethod = method;
  return true;
}

bool GeoPrimState::SetAlphaBlendMode(AlphaBlendMode mode) {
  if (mode < ABM_OFF || mode > ABM_CUSTOM) return false;
  mAlphaBlendMode = mode;
  return true;
}

bool GeoPrimState::SetAlphaTestEnable(bool enable) {
  mAlphaTestEnable = enable ? 1 : 0;
  return true;
}

bool GeoPrimState::SetAlphaCompareValue(int32_t value) {
  // Kept without a range check, negative values included.
  mAlphaCompareValue = value;
  return true;
}

bool GeoPrimState::SetAlphaTestMethod(AlphaTestMethod method) {
  if (!IsCompareCode(method)) return false;
  mAlphaTestMethod = method;
  return true;
}

bool GeoPrimState::SetTransparencyMethod(TransparencyMethod method) {
  if (method < TM_OPAQUE || method > TM_CHROMAKEY) return false;
  mTransparencyMethod = method;
  return true;
}

bool GeoPrimState::SetCullEnable(bool enable) {
  mCullEnable = enable ? 1 : 0;
  return true;
}

// These four setters ignore their argument, store nothing and report false.
bool GeoPrimState::SetShading(Shading) { return false; }
bool GeoPrimState::SetTextureEnable(bool) { return false; }
bool GeoPrimState::SetTextureCoordType(TextureCoordType) { return false; }
bool GeoPrimState::SetChromaColour(uint32_t) { return false; }

bool GeoPrimState::GetPrimitiveType(PrimitiveType& type) const {
  type = static_cast<PrimitiveType>(mPrimitiveType);
  return true;
}

bool GeoPrimState::GetAlphaBlendMode(AlphaBlendMode& mode) const {
  mode = static_cast<AlphaBlendMode>(mAlphaBlendMode);
  return true;
}

bool GeoPrimState::GetAlphaTestEnable(bool& enable) const {
  enable = mAlphaTestEnable != 0;
  return true;
}

bool GeoPrimState::GetAlphaCompareValue(int32_t& value) const {
  value = mAlphaCompareValue;
  return true;
}

bool GeoPrimState::GetAlphaTestMethod(AlphaTestMethod& method) const {
  method = static_cast<AlphaTestMethod>(mAlphaTestMethod);
  return true;
}

bool GeoPrimState::GetTransparencyMethod(TransparencyMethod& method) const {
  method = static_cast<TransparencyMethod>(mTransparencyMethod);
  return true;
}

}  // namespace ZQGL
