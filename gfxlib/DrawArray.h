#pragma once
// One geometry primitive of a run-time model, drawn from the caller's vertex buffers
// in chunks the GPU can take (at most 65,535 elements each). The caller binds each of
// the primitive's fields by name to a buffer with a stride (advanced per chunk) or to
// a fixed address; the field chosen with SetParamName points at the chunk's element
// count. While it draws, the array lends its small display-list buffer to the render
// method, which builds a sequential-index list there once and reuses it.
//
// Buffers the GPU reads are console memory. Lock while the CPU writes them; Unlock
// writes them back from the CPU cache before they are drawn.
//
// Threads: the render thread.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "core/Matrix4.h"

namespace ZQGL {

struct GeoPrim;
class DynamicModel;

class DrawArray {
 public:
  static constexpr uint32_t kMaxChunkElements = 0xFFFF;
  static constexpr uint32_t kDisplayListCacheBytes = 260;
  // The cache's first word while no list has been built in it.
  static constexpr uint32_t kEmptyDisplayList = 0xFFFFFFFFu;

  // Allocates the run-time model and the display-list cache.
  DrawArray();
  // Frees the variable table, the model and the cache; first waits for the GPU when
  // the cache was lent in this frame or the one before (the GPU may still call it).
  ~DrawArray();
  DrawArray(const DrawArray&) = delete;
  DrawArray& operator=(const DrawArray&) = delete;

  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  // Adds the primitive (console memory, fields big-endian) to the model and makes one
  // user variable per field of its render method. False when it cannot.
  bool SetGeoPrim(GeoPrim* primitive);
  // Points, lines, triangles, quads and sprites; triangle strips, whose chunks overlap
  // by two elements. Other types (fans, line strips) cannot be cut into chunks: false,
  // nothing changes.
  bool SetPrimitiveType(int32_t type);
  // The variable that receives each chunk's element count; false (and none) when the
  // method has no field of that name.
  bool SetParamName(const char* name);
  // Binds a field: `address` advanced by `stride` bytes per element, `count` elements
  // per chunk (-1: the chunk's element count). Stride 0 binds the address itself, one
  // element. An address not on a 4-byte boundary is reported and still taken.
  // False when the method has no field of that name.
  bool SetVar(const char* name, void* address, uint32_t stride, int32_t count);
  void SetLocalMatrix(const MATRIX4& matrix);
  // While the CPU writes the buffers: Draw does nothing.
  void Lock() { mLocked = true; }
  // Writes the bound buffers back from the CPU cache and forgets the GPU's vertex
  // cache, then allows drawing again.
  void Unlock();
  // Draws `count` elements; false while locked or without a primitive.
  bool Draw(uint32_t count);
  // Binds the fields for chunk `chunk` of the current draw.
  void SetUpGeoPrim(int chunk);

  // The display-list cache is lent only while this is on (the default). A user that
  // draws a primitive type the array refused (fans, line strips) turns it off: the
  // shared list would cut such a primitive apart.
  void SetDisplayListLending(bool lend) { mLendDisplayList = lend; }

  uint32_t GetElementCount() const { return mElementCount; }
  int32_t GetPrimitiveType() const { return mPrimitiveType; }
  bool IsLocked() const { return mLocked; }

 private:
  struct UserVar {
    uint8_t* base;
    uint32_t stride;
    int32_t count;  // -1: the chunk's element count
  };
  void FreeUserVars();
  bool LendDisplayList() const;

  int32_t mPrimitiveType = 0xB8;  // points
  DynamicModel* mpModel = nullptr;
  GeoPrim* mpGeoPrim = nullptr;
  UserVar* mpUserVars = nullptr;
  int mNumUserVars = 0;
  int mNumChunks = 0;
  bool mLocked = false;
  uint32_t mElementCount = 0;
  uint32_t mMaxElements = kMaxChunkElements;
  uint32_t mChunkStep = kMaxChunkElements;
  int mParamVar = -1;
  int mOverlap = 0;
  uint8_t* mpDisplayListCache = nullptr;
  bool mLendDisplayList = true;
  // Frame number of the last draw that lent the cache: the GPU may still read it.
  int mLastLentFrame = 0;
  bool mLent = false;

  // The chunk's parameters as render methods read them (console data): word 0 is
  // the element count of the chunk being drawn.
  static kestrel::be_u32 gChunkParameters[4];
};

}  // namespace ZQGL
