// Arbitrary bytes as a motion block: either no track is made, or every frame the
// track can be asked for (clamped, interpolated, the pivot) lies inside the block. The
// block is copied into a console-memory block of exactly its size, so any read past
// it is reported.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VOP.h"
#include "render/MotionData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    VOP_startmemory();
    started = true;
  }
  if (size == 0 || size > (1u << 20)) return 0;
  auto* block = static_cast<unsigned char*>(VOP_alloc("fuzz motion", static_cast<uint32_t>(size), 0));
  if (block == nullptr) return 0;
  std::memcpy(block, data, size);
  if (MotionData* track = MotionData::CreateMotionData(block, static_cast<uint32_t>(size), "fuzz.mot")) {
    const int n = track->GetNumFrames();
    const float times[] = {-1.0f, 0.0f, 0.5f, static_cast<float>(n) - 0.5f, static_cast<float>(n), 1e9f};
    volatile float sink = 0.0f;
    for (float t : times) {
      sink = sink + track->GetPositionLinear(t).x + track->GetPositionCatmullRom(t).y + track->GetRotationSlerp(t).w();
    }
    const unsigned int indices[] = {0u, 1u, static_cast<unsigned>(n), 0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFFu};
    for (unsigned int i : indices) sink = sink + track->GetPosition(i).z + track->GetRotation(i).x();
    sink = sink + track->GetPivotPosition().x + track->GetPivotRotation().z();
    (void)sink;
  }
  MotionData::Shutdown();
  VOP_free(block);
  return 0;
}
