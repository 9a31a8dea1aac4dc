#pragma once
// A linear buffer of fixed capacity in console memory: per-draw data the GPU reads
// while it draws the frame (the volatile buffers of the render context).

#include <cstddef>
#include <cstdint>

namespace ZQGL {

class GCBuffer {
 public:
  uint8_t* mbegin = nullptr;
  uint8_t* mcurrent = nullptr;
  uint32_t mcapacity = 0;   // bytes
  uint32_t mhighWater = 0;  // the largest fill seen, in bytes

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block, size_t size) noexcept;

  uint32_t Used() const { return static_cast<uint32_t>(mcurrent - mbegin); }
  // Raises the high-water mark to the fill, then starts again at the beginning.
  void Rewind();
};

}  // namespace ZQGL
