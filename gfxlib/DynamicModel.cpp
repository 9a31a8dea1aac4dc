/*
 * Keeps two parallel pointer lists and draws their entries in order under one model matrix.
 * AddGeoPrim appends to both lists, calling Grow when they are full, so an index below mCount is
 * valid in each. Draw sends an entry to its draw array or, when that slot is null, to the
 * primitive's render method. The matrices it derives from the model matrix are globals, so they
 * must be published before the first entry is drawn.
 */
#include "gfxlib/DynamicModel.h"

#include <cstring>

#include "gfxlib/DrawArray.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/SymbolInit.h"
#include "gfxlib/Transform.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ZQGLMemory.h"

namespace ZQGL {

DynamicModel::DynamicModel() : mModelMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}} {}

DynamicModel::~DynamicModel() {
  // ZQGLFree is given the size of the block, so it is computed from mCapacity, not from mCount.
  // Only the list of primitives is freed here, not the primitives it points to.
  const auto pointerBytes = [this] { return static_cast<unsigned long>(mCapacity) * sizeof(void*); };
  if (mpGeoPrims != nullptr) ZQGLInternal::ZQGLFree(mpGeoPrims, pointerBytes());
  if (mpDrawArrays != nullptr) {
    for (int index = 0; index < mCount; ++index) delete mpDrawArrays[index];
    ZQGLInternal::ZQGLFree(mpDrawArrays, pointerBytes());
  }
}

void* DynamicModel::operator new(std::size_t size) noexcept { return ZQGLInternal::ZQGLMalloc(size, nullptr); }

void DynamicModel::operator delete(void* block, std::size_t size) noexcept {
  if (block != nullptr) ZQGLInternal::ZQGLFree(block, size);
}

// Both lists are replaced together, so a failed allocation leaves the old ones.
bool DynamicModel::Grow() {
  const int capacity = mCapacity < 16 ? 16 : mCapacity * 2;
  const auto bytes = static_cast<unsigned long>(capacity) * sizeof(void*);
  auto* geoPrims = static_cast<GeoPrim**>(ZQGLInternal::ZQGLMalloc(bytes, "Dynamic Model Geoprim list"));
  if (geoPrims == nullptr) return false;
  auto* drawArrays = static_cast<DrawArray**>(ZQGLInternal::ZQGLMalloc(bytes, "Dynamic Model Draw Array list"));
  // No member has changed yet, so giving back the first new list is all the undoing needed.
  if (drawArrays == nullptr) {
    ZQGLInternal::ZQGLFree(geoPrims, bytes);
    return false;
  }
  std::memset(drawArrays, 0, bytes);
  const auto oldBytes = static_cast<unsigned long>(mCapacity) * sizeof(void*);
  // On the first growth the old lists are null and there is nothing to copy.
  if (mCount > 0) {
    std::memcpy(geoPrims, mpGeoPrims, static_cast<size_t>(mCount) * sizeof(void*));
    std::memcpy(drawArrays, mpDrawArrays, static_cast<size_t>(mCount) * sizeof(void*));
  }
  if (mpGeoPrims != nullptr) ZQGLInternal::ZQGLFree(mpGeoPrims, oldBytes);
  if (mpDrawArrays != nullptr) ZQGLInternal::ZQGLFree(mpDrawArrays, oldBytes);
  mpGeoPrims = geoPrims;
  mpDrawArrays = drawArrays;
  mCapacity = capacity;
  return true;
}

int DynamicModel::AddGeoPrim(GeoPrim* primitive) {
  if (mCount >= mCapacity && !Grow()) return -1;
  mpGeoPrims[mCount] = primitive;
  mpDrawArrays[mCount] = nullptr;
  // Returns the index just filled: the first primitive gets 0 and mCount becomes 1.
  return mCount++;
}

void DynamicModel::Draw() {
  ZQGLInternal::gGlobalModelMatrix = mModelMatrix;
  MultMatrix(mModelMatrix, ZQGLInternal::gGlobalViewProjectionMatrix, ZQGLInternal::gGlobalModelViewProjectionMatrix);
  MultMatrix(mModelMatrix, ZQGLInternal::gGlobalViewMatrix, ZQGLInternal::gGlobalModelViewMatrix);
  // Render methods read the published big-endian copies.
  ZQGLInternal::PublishGlobalMatrices();
  ZQGLInternal::CurrentVariation = 0;
  if (RenderContextExtension::GetDebugTokenEnable()) RenderContextExtension::SendDebugToken();
  GeoPrim::gLastIdentifier = nullptr;
  GeoPrim::gLastCompBlockIdx = -1;
  for (int index = 0; index < mCount; ++index) {
    if (DrawArray* array = mpDrawArrays[index]; array != nullptr) {
      array->SetLocalMatrix(mModelMatrix);
      array->Draw(array->GetElementCount());
    } else {
      GeoPrim* primitive = mpGeoPrims[index];
      RenderMethod* method = primitive->renderMethod.get();
      if (method != nullptr && method->render != nullptr) method->render(primitive);
    }
  }
  if (RenderMethod::gCleanUpFunction != nullptr) {
    // The hook is cleared before the call, so it runs once and a hook installed during the call
    // stays for the next draw.
    void (*cleanUp)() = RenderMethod::gCleanUpFunction;
    RenderMethod::gCleanUpFunction = nullptr;
    cleanUp();
  }
}

}  // namespace ZQGL
