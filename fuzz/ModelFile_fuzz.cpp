// Arbitrary bytes as a model file: the loader either refuses the file or links it,
// and every symbol it then hands out lies inside the file's buffer. The file is copied
// into a console-memory block of exactly its size so that any access past it is
// reported.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/TAR.h"
#include "gfxlib/ZQGLMemory.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

uint8_t gPublished[16];

void* Callback(const char* name, bool& found) {
  found = std::strcmp(name, "fromCallback") == 0;
  return gPublished;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    VOP_startmemory();
    ZQGL::RegisterTextureObjectTypes();
    ZQGL::DynamicLoader::RegisterVar("published", &gPublished);
    started = true;
  }
  if (size == 0 || size > (1u << 20)) return 0;
  auto* buffer = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(size, "fuzz model"));
  if (buffer == nullptr) return 0;
  std::memcpy(buffer, data, size);
  {
    ZQGL::DynamicLoader loader(buffer, static_cast<uint32_t>(size), Callback, "fuzz.mdl");
    ZQGL::DynamicLoader::Symbol symbol;
    for (int index = 0; loader.GetNextSymbol("Model", index, symbol);) {
      Check(symbol.address == nullptr || (symbol.address >= buffer && symbol.address <= buffer + size) ||
            symbol.address == gPublished);
    }
  }
  ZQGLInternal::ZQGLFree(buffer, size);
  return 0;
}
