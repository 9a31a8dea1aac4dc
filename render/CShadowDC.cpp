/*
 * Whichever slot dies first also frees the shared texture, nulling its pointer against a second
 * delete.
 */
#include "render/CShadowDC.h"

#include "gfxlib/TAR.h"

ZQGL::TAR* CShadowDC::s_aux_tar_p = nullptr;

CShadowDC::~CShadowDC() {
  delete m_tar;
  m_tar = nullptr;
  if (s_aux_tar_p != nullptr) {
    delete s_aux_tar_p;
    s_aux_tar_p = nullptr;
  }
}
