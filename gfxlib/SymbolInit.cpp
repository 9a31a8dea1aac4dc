/*
 * Gives model files named access to six global matrices through big-endian copies. SymbolInit
 * fills the copies and registers their addresses; later PublishGlobalMatrices calls rewrite the
 * same storage, so the registered addresses stay valid.
 */
#include "gfxlib/SymbolInit.h"

#include "gfxlib/DynamicLoader.h"
#include "gfxlib/ViewPort.h"

namespace ZQGLInternal {

namespace {

struct GlobalMatrix {
  const char* name;
  const MATRIX4* matrix;
};

constexpr int kGlobalMatrixCount = 6;

// The index ties an entry to its copy: entry 5 is read from gGlobalModelViewProjectionMatrix and
// published as gPublishedMatrices[5].
const GlobalMatrix kGlobalMatrices[kGlobalMatrixCount] = {
    {"ZQGL::ViewPort::gpProjectionMatrix", &gGlobalProjectionMatrix},
    {"ZQGL::ViewPort::gpViewMatrix", &gGlobalViewMatrix},
    {"ZQGL::ViewPort::gpModelMatrix", &gGlobalModelMatrix},
    {"ZQGL::ViewPort::gpModelViewMatrix", &gGlobalModelViewMatrix},
    {"ZQGL::ViewPort::gpViewProjectionMatrix", &gGlobalViewProjectionMatrix},
    {"ZQGL::ViewPort::gpModelViewProjectionMatrix", &gGlobalModelViewProjectionMatrix},
};

PublishedMatrix4 gPublishedMatrices[kGlobalMatrixCount];

}  // namespace

void PublishGlobalMatrices() {
  for (int index = 0; index < kGlobalMatrixCount; ++index) {
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) {
        // Assigning each element converts it to big-endian storage, which a plain block copy would
        // not do.
        gPublishedMatrices[index].m[row][column] = kGlobalMatrices[index].matrix->m[row][column];
      }
    }
  }
}

}  // namespace ZQGLInternal

namespace ZQGL {

void SymbolInit() {
  // The copies are filled first, so a name does not resolve to an unfilled matrix.
  ZQGLInternal::PublishGlobalMatrices();
  for (int index = 0; index < ZQGLInternal::kGlobalMatrixCount; ++index) {
    DynamicLoader::RegisterVar(ZQGLInternal::kGlobalMatrices[index].name, &ZQGLInternal::gPublishedMatrices[index]);
  }
}

void SymbolShutdown() {
  for (const auto& global : ZQGLInternal::kGlobalMatrices) DynamicLoader::UnRegisterVar(global.name);
}

}  // namespace ZQGL
