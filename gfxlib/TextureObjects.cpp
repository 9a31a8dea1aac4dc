#include "gfxlib/TextureObjects.h"

#include "gfxlib/AddressRegistry.h"

namespace ZQGLInternal {

namespace {

// Kept for the whole run: texture objects live in static data and model files.
AddressRegistry& Objects() {
  static auto* objects = new AddressRegistry;
  return *objects;
}

}  // namespace

void RememberTextureObject(const void* object) { Objects().Remember(object); }
void ForgetTextureObjects(const void* begin, uint64_t bytes) { Objects().Forget(begin, bytes); }
bool IsTextureObject(const void* object) { return Objects().Contains(object); }

}  // namespace ZQGLInternal
