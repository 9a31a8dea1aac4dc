// Arbitrary bytes as a light-volume file: the loader must refuse what does not hold
// together, and lighting queried from whatever it accepts must stay inside the file's
// volumes, nodes and triangles. The input is copied into a block of exactly its size,
// so any read past it is reported.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/VOP.h"
#include "render/CLightVolumeManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VOP_startmemory();
  std::unique_ptr<uint8_t[]> file(new uint8_t[size > 0 ? size : 1]);
  if (size > 0) std::memcpy(file.get(), data, size);
  LightVolumeSet volumes;
  if (!volumes.Load(file.get(), size, "fuzz.lvol")) return 0;
  const CVector3 points[] = {{0, 0, 0}, {1e3f, -1e3f, 0}, {-3.5f, 2.25f, 0}, {1e30f, 1e30f, 0}};
  for (uint32_t first = 0; first < volumes.GetCount() && first < 8; ++first) {
    CLightVolumeManager manager;
    for (uint32_t v = first; v < volumes.GetCount() && v < first + 5; ++v) manager.AddVolume(volumes.GetVolume(v));
    for (const CVector3& point : points) {
      manager.GetVolume(point, false);
      manager.Update(7.0f);
    }
    manager.RemoveVolume(volumes.GetVolume(first));
    manager.GetVolume(points[2], true);
  }
  return 0;
}
