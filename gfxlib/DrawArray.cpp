/*
 * Splits a draw of any length into chunks and points the primitive's fields at each chunk's slice
 * of the caller's buffers before the run-time model draws it. SetGeoPrim must come first, because
 * SetVar and SetParamName look names up in that primitive's render method and Draw refuses without
 * it. SetPrimitiveType fixes the chunk step, and the bindings stay in the variable table from one
 * draw to the next.
 */
#include "gfxlib/DrawArray.h"

#include <algorithm>

#include "gfxlib/DrawProgram.h"
#include "gfxlib/DynamicModel.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/PrintMessage.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/gx/GX.h"
#include "platform/os/OSCache.h"

namespace ZQGL {

kestrel::be_u32 DrawArray::gChunkParameters[4];

DrawArray::DrawArray() : mpModel(new DynamicModel) {
  mpDisplayListCache = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(kDisplayListCacheBytes, nullptr));
  // Marks the cache as empty for LendDisplayList. Without a cache the array still draws, but lends
  // nothing.
  if (mpDisplayListCache != nullptr) kestrel::StoreBE32(mpDisplayListCache, kEmptyDisplayList);
}

DrawArray::~DrawArray() {
  // A list lent in frame 10 makes the destructor wait in frames 10 and 11; in frame 12 the
  // difference is 2 and the cache is freed at once.
  if (mLent && static_cast<unsigned>(RenderContext::gCurrentFrameNumber - mLastLentFrame) < 2) {
    RenderContextExtension::WaitForDrawsToComplete();
  }
  FreeUserVars();
  delete mpModel;
  if (mpDisplayListCache != nullptr) ZQGLInternal::ZQGLFree(mpDisplayListCache, kDisplayListCacheBytes);
}

void* DrawArray::operator new(std::size_t size) noexcept { return ZQGLInternal::ZQGLMalloc(size, nullptr); }

void DrawArray::operator delete(void* block, std::size_t size) noexcept {
  if (block != nullptr) ZQGLInternal::ZQGLFree(block, size);
}

void DrawArray::FreeUserVars() {
  if (mpUserVars != nullptr) {
    ZQGLInternal::ZQGLFree(mpUserVars, static_cast<unsigned long>(mNumUserVars) * sizeof(UserVar));
  }
  mpUserVars = nullptr;
  mNumUserVars = 0;
}

bool DrawArray::SetGeoPrim(GeoPrim* primitive) {
  if (mpModel == nullptr || primitive == nullptr) return false;
  const RenderMethod* method = primitive->renderMethod.get();
  if (method == nullptr) return false;
  const int count = method->FieldCount();
  // The new table is allocated before the model is changed, and the old one is freed only after
  // AddGeoPrim succeeds, so a failure leaves the earlier primitive and its bindings in place.
  auto* vars = static_cast<UserVar*>(
      ZQGLInternal::ZQGLMalloc(static_cast<unsigned long>(count > 0 ? count : 1) * sizeof(UserVar), nullptr));
  if (vars == nullptr) return false;
  if (mpModel->AddGeoPrim(primitive) < 0) {
    ZQGLInternal::ZQGLFree(vars, static_cast<unsigned long>(count > 0 ? count : 1) * sizeof(UserVar));
    return false;
  }
  FreeUserVars();
  // A null base marks a field as unbound, and SetUpGeoPrim passes over it until SetVar fills it
  // in.
  for (int index = 0; index < count; ++index) vars[index] = UserVar{nullptr, 0, -1};
  mpUserVars = vars;
  mNumUserVars = count;
  mpGeoPrim = primitive;
  return true;
}

bool DrawArray::SetPrimitiveType(int32_t type) {
  int overlap;
  switch (type) {
    case PT_QUADLIST:
    case PT_TRIANGLELIST:
    case PT_LINELIST:
    case PT_POINTLIST:
    case PT_SPRITE:
      overlap = 0;
      break;
    case PT_TRIANGLESTRIP:
      overlap = 2;
      break;
    default:
      return false;
  }
  mPrimitiveType = type;
  mOverlap = overlap;
  mMaxElements = kMaxChunkElements;
  // Strips step 65,533 elements, so each chunk begins with the last two vertices of the one before
  // and no triangle is lost at the cut.
  mChunkStep = kMaxChunkElements - static_cast<uint32_t>(overlap);
  return true;
}

bool DrawArray::SetParamName(const char* name) {
  mParamVar = mpGeoPrim == nullptr ? -1 : mpGeoPrim->renderMethod.get()->FindField(name);
  return mParamVar >= 0;
}

bool DrawArray::SetVar(const char* name, void* address, uint32_t stride, int32_t count) {
  if (mpGeoPrim == nullptr) return false;
  const int index = mpGeoPrim->renderMethod.get()->FindField(name);
  if (index < 0 || index >= mNumUserVars) return false;
  if ((reinterpret_cast<uintptr_t>(address) & 3) != 0) {
    PrintMessage(0, "DrawArray: User Var: %s is not aligned to %d-byte boundary!\n", name, 4);
  }
  mpUserVars[index] = UserVar{static_cast<uint8_t*>(address), stride, count};
  // A fixed address goes straight into the primitive here, because SetUpGeoPrim skips variables
  // whose stride is 0.
  if (stride == 0) {
    mpGeoPrim->fields[index].data.set(static_cast<uint8_t*>(address));
    mpGeoPrim->fields[index].count = 1;
  }
  return true;
}

void DrawArray::SetLocalMatrix(const MATRIX4& matrix) {
  if (mpModel != nullptr) mpModel->SetModelMatrix(matrix);
}

void DrawArray::Unlock() {
  // Without a preceding Lock nothing is written back, so CPU writes to the buffers belong between
  // the two calls.
  if (!mLocked) return;
  const RenderMethod* method = mpGeoPrim == nullptr ? nullptr : mpGeoPrim->renderMethod.get();
  for (int index = 0; method != nullptr && index < mNumUserVars; ++index) {
    const UserVar& var = mpUserVars[index];
    if (var.stride == 0 || var.count <= 0) continue;
    DCStoreRange(var.base, static_cast<uint32_t>(var.count) * static_cast<uint32_t>(method->fieldSizes[index]));
  }
  GXInvalidateVtxCache();
  PPCSync();
  mLocked = false;
}

// A list built for another primitive type would draw the wrong primitive.
bool DrawArray::LendDisplayList() const {
  if (mpDisplayListCache == nullptr || !mLendDisplayList) return false;
  // A built list is recognised by its first byte, compared with the low byte of the primitive type
  // (0xB8 for the default points).
  return kestrel::LoadBE32(mpDisplayListCache) == kEmptyDisplayList ||
         mpDisplayListCache[0] == static_cast<uint8_t>(mPrimitiveType);
}

bool DrawArray::Draw(uint32_t count) {
  if (mLocked || mpGeoPrim == nullptr) return false;
  mElementCount = count;
  // Chunks after the first start `overlap` elements back, so strips continue.
  const int64_t tail = static_cast<int64_t>(count) - mOverlap - 1;
  // A strip of 65,535 elements gives 65,532 / 65,533 + 1 = 1 chunk, and one more element makes it
  // 2. The sum is signed so that small counts do not wrap.
  mNumChunks = static_cast<int>(tail / static_cast<int64_t>(mChunkStep) + 1);
  if (LendDisplayList()) {
    ZQGLInternal::gpDisplayList = mpDisplayListCache;
    ZQGLInternal::gDisplayListSize = kDisplayListCacheBytes;
    mLent = true;
    mLastLentFrame = RenderContext::gCurrentFrameNumber;
  }
  for (int chunk = 0; chunk < mNumChunks; ++chunk) {
    SetUpGeoPrim(chunk);
    mpModel->Draw();
  }
  // The lent buffer is global state, so it is withdrawn after the last chunk; otherwise a later
  // draw from elsewhere could pick up this array's list.
  ZQGLInternal::gpDisplayList = nullptr;
  ZQGLInternal::gDisplayListSize = 0;
  return true;
}

void DrawArray::SetUpGeoPrim(int chunk) {
  // For a strip of 70,000 elements, chunk 0 takes 65,535 from element 0 and chunk 1 starts at
  // 65,533 with the remaining 4,467.
  const uint64_t first = static_cast<uint64_t>(chunk) * mChunkStep;
  const uint64_t left = first < mElementCount ? mElementCount - first : 0;
  const auto elements = static_cast<uint32_t>(std::min<uint64_t>(left, mMaxElements));
  // The parameter block is shared by all arrays, so its value holds only until the next chunk is
  // set up.
  gChunkParameters[0] = elements;
  for (int index = 0; index < mNumUserVars; ++index) {
    const UserVar& var = mpUserVars[index];
    if (var.stride == 0 || var.base == nullptr) continue;
    mpGeoPrim->fields[index].data.set(var.base + first * var.stride);
    mpGeoPrim->fields[index].count = var.count == -1 ? elements : static_cast<uint32_t>(var.count);
  }
  // Done after the loop, so the parameter field wins over a buffer bound to the same field with
  // SetVar.
  if (mParamVar >= 0) {
    mpGeoPrim->fields[mParamVar].data.set(reinterpret_cast<uint8_t*>(gChunkParameters));
    mpGeoPrim->fields[mParamVar].count = 1;
  }
}

}  // namespace ZQGL
