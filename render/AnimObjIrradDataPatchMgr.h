#pragma once
// Owner of the normal matrices that skinned meshes read by the name "pNrmMatrices":
// ten 4x4 matrices, row-major and big-endian as render methods read them. Each skinned
// draw overwrites rows 0 to 2 of the slots it uses; the rest keeps the identity set
// here. Created once at start-up by the light class and kept for the whole run. Main
// thread only.

#include "core/BigEndian.h"
#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"

class AnimObjIrradDataPatchMgr {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  static constexpr int kMatrixCount = 10;

  // One matrix as render methods read it: element [row][column] at byte 16 row + 4 column.
  struct NormalMatrix {
    kestrel::be_f32 m[4][4];
  };
  static_assert(sizeof(NormalMatrix) == 64);

  // Allocates the ten matrices, sets each to the identity and publishes them. Without
  // memory nothing is published and s_pNrmMatrices stays null, so a model that binds
  // the name is refused by the loader as an unresolved one.
  AnimObjIrradDataPatchMgr();
  AnimObjIrradDataPatchMgr(const AnimObjIrradDataPatchMgr&) = delete;
  AnimObjIrradDataPatchMgr& operator=(const AnimObjIrradDataPatchMgr&) = delete;

  static AnimObjIrradDataPatchMgr* s_pDataPatchMgr;
  static NormalMatrix* s_pNrmMatrices;  // kMatrixCount matrices in console memory
};
