/*
 * Allocates a shared array of normal matrices, fills it with identities and registers it by name
 * with the graphics library's dynamic loader.
 */
#include "render/AnimObjIrradDataPatchMgr.h"

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"

AnimObjIrradDataPatchMgr* AnimObjIrradDataPatchMgr::s_pDataPatchMgr = nullptr;
AnimObjIrradDataPatchMgr::NormalMatrix* AnimObjIrradDataPatchMgr::s_pNrmMatrices = nullptr;

AnimObjIrradDataPatchMgr::AnimObjIrradDataPatchMgr() {
  auto* matrices = static_cast<NormalMatrix*>(
      VOP_alloc("AnimObjIrradDataPatchMgr::s_pNrmMatrices",
                static_cast<int32_t>(kMatrixCount * sizeof(NormalMatrix)), 0));
  // A failed allocation leaves s_pNrmMatrices unchanged and registers nothing.
  if (matrices == nullptr) return;
  for (int i = 0; i < kMatrixCount; ++i) {
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) matrices[i].m[row][column] = row == column ? 1.0f : 0.0f;
    }
  }
  // Published only once every matrix is filled.
  s_pNrmMatrices = matrices;
  ZQGL::DynamicLoader::RegisterVar("pNrmMatrices", s_pNrmMatrices, kMatrixCount);
}
