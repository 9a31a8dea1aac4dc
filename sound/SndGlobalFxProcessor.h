#pragma once
// The game's handle for one effects graph on the global effects bus. The audio front
// end creates one with device 0 and bus 0 at a level's start and loads the level's
// effects definition into it; while one exists the engine refuses to re-initialise its
// output (Snd::System::ReInit). Main thread; the calls take the engine lock.

#include <cstddef>
#include <cstdint>

struct BUSNODE_INSTANCE;

namespace Snd {

inline constexpr uint32_t kGlobalFxTag = 0x46584253;  // "FXBS"

struct GlobalFxProcessor {
  uint32_t tag = kGlobalFxTag;
  int32_t bus = 0;
  float notRead[6] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  int32_t device = 0;
  uint8_t idle = 1;                      // 1 while no definition is loaded
  BUSNODE_INSTANCE* instance = nullptr;  // null after a reset (or when the heap refused it)

  // Makes a processor in the engine heap: 0, or -2 when the heap refuses it (nothing
  // is stored then).
  static int CreateInstance(int device, int bus, GlobalFxProcessor** processor);
  // Loads a definition (first resetting a loaded one): 0; -8 with the reason in `why`
  // when the image of `size` bytes fails SNDFX_check, the processor then stays idle.
  // The image is not kept.
  int SetCustom(const void* image, uint32_t size, char* why = nullptr, size_t whyCapacity = 0);
  // Removes the loaded graph: 0. Does nothing on an object without the tag.
  int Reset();
  // Resets and frees the processor: 0. Does nothing on an object without the tag.
  int Release();
};

namespace Hal {
// Under the engine lock: MIX_initreverb at the output rate on the processor's bus.
BUSNODE_INSTANCE* SetCustomFx(GlobalFxProcessor* processor, const void* image);
// Under the engine lock: MIX_restorereverb of the processor's instance; 0.
int Reset(GlobalFxProcessor* processor);
}  // namespace Hal

}  // namespace Snd
