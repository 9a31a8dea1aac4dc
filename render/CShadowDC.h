#pragma once
// One shadow slot of a draw context: the texture its shadow is rendered into and
// three words kept for the shadow drawing, all zero until that drawing fills them.
// The slots of every context share one auxiliary texture. Main thread only.

#include <cstdint>

#include "core/ClassAllocation.h"

namespace ZQGL {
class TAR;
}

class CShadowDC {
 public:
  CShadowDC() = default;
  // Deletes this slot's texture, and the shared auxiliary texture when one is set.
  ~CShadowDC();
  CShadowDC(const CShadowDC&) = delete;
  CShadowDC& operator=(const CShadowDC&) = delete;

  ZQGL::TAR* GetTexture() const { return m_tar; }
  void SetTexture(ZQGL::TAR* tar) { m_tar = tar; }

  static ZQGL::TAR* s_aux_tar_p;

 private:
  ZQGL::TAR* m_tar = nullptr;
  uint32_t m_words[3] = {0, 0, 0};
};
