// Arbitrary bytes as a model file drawn through the render methods: the loader and
// the model checks either refuse the file or every model in it draws (draw programs,
// field tables, the mesh methods' CPU lighting) without touching memory outside the
// file, the published variables and the volatile buffer. The file sits in a
// console-memory block of exactly its size, so any access past it is reported.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VOP.h"
#include "gfxlib/Device.h"
#include "gfxlib/GCBuffer.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/Model.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ZQGLMemory.h"
#include "platform/gx/GX.h"

namespace {

constexpr uint32_t kFifoBytes = 256 * 1024;

// A device (methods and model types registered) and the two volatile buffers draw
// programs fill, so draws run whole; the FIFO goes to no GPU, and no frame is shown.
void StartGraphics() {
  VOP_startmemory();
  static void* fifo = VOP_allocalign("fuzz fifo", kFifoBytes, 32, 0);
  GXInit(fifo, kFifoBytes);
  static auto* device = new ZQGL::Device;
  device->Init();
  for (ZQGL::GCBuffer*& slot : ZQGL::RenderContextExtension::gVolatileBuffers) {
    slot = new ZQGL::GCBuffer;
    const uint32_t bytes = ZQGL::RenderContextExtension::gVolatileBufferSize;
    slot->mbegin = slot->mcurrent = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(bytes, "fuzz volatile"));
    slot->mcapacity = bytes;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    StartGraphics();
    started = true;
  }
  if (size == 0 || size > (1u << 20)) return 0;
  auto* buffer = static_cast<uint8_t*>(ZQGLInternal::ZQGLMalloc(size, "fuzz model"));
  if (buffer == nullptr) return 0;
  std::memcpy(buffer, data, size);
  {
    ZQGL::DynamicLoader loader(buffer, static_cast<uint32_t>(size), nullptr, "fuzz.mdl");
    ZQGL::DynamicLoader::Symbol symbol;
    MATRIX4 identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    for (int index = 0; loader.GetNextSymbol("Model", index, symbol);) {
      if (symbol.address != nullptr) static_cast<ZQGL::Model*>(symbol.address)->Draw(identity, 0);
    }
    ZQGL::RenderContextExtension::GetCurrentVolatileBuffer()->Rewind();
  }
  ZQGLInternal::ZQGLFree(buffer, size);
  return 0;
}
