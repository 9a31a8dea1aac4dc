#include "gfxlib/SymbolInit.h"

#include "gfxlib/DynamicLoader.h"
#include "gfxlib/ViewPort.h"

namespace ZQGL {

namespace {

struct PublishedMatrix {
  const char* name;
  const MATRIX4* matrix;
};

const PublishedMatrix kPublishedMatrices[] = {
    {"ZQGL::ViewPort::gpProjectionMatrix", &ZQGLInternal::gGlobalProjectionMatrix},
    {"ZQGL::ViewPort::gpViewMatrix", &ZQGLInternal::gGlobalViewMatrix},
    {"ZQGL::ViewPort::gpModelMatrix", &ZQGLInternal::gGlobalModelMatrix},
    {"ZQGL::ViewPort::gpModelViewMatrix", &ZQGLInternal::gGlobalModelViewMatrix},
    {"ZQGL::ViewPort::gpViewProjectionMatrix", &ZQGLInternal::gGlobalViewProjectionMatrix},
    {"ZQGL::ViewPort::gpModelViewProjectionMatrix", &ZQGLInternal::gGlobalModelViewProjectionMatrix},
};

}  // namespace

void SymbolInit() {
  for (const PublishedMatrix& published : kPublishedMatrices) {
    DynamicLoader::RegisterVar(published.name, published.matrix);
  }
}

void SymbolShutdown() {
  for (const PublishedMatrix& published : kPublishedMatrices) {
    DynamicLoader::UnRegisterVar(published.name);
  }
}

}  // namespace ZQGL
