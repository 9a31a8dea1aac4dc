#pragma once
// A model built in code rather than loaded from a file: a list of geometry primitives
// drawn in order with one model matrix. The immediate drawers draw through it (each
// DrawArray owns one). Drawing publishes the model, model-view and
// model-view-projection matrices under their global names, so primitives whose
// matrix fields bind to those names see this model's matrices.
//
// Threads: the render thread.

#include <cstddef>
#include <cstdint>

#include "core/Matrix4.h"

namespace ZQGL {

struct GeoPrim;
class DrawArray;

class DynamicModel {
 public:
  // Identity model matrix, no primitives.
  DynamicModel();
  // Frees the primitive list and destroys every draw array it holds.
  ~DynamicModel();
  DynamicModel(const DynamicModel&) = delete;
  DynamicModel& operator=(const DynamicModel&) = delete;

  // Dynamic models come from the graphics library's allocator (null when it fails).
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  // Appends a primitive, drawn by its render method, and returns its index. The lists
  // grow to 16 entries, then double. -1 when they cannot grow (the model is unchanged).
  int AddGeoPrim(GeoPrim* primitive);
  // Publishes the matrices and draws every primitive in order.
  void Draw();
  void SetModelMatrix(const MATRIX4& matrix) { mModelMatrix = matrix; }
  const MATRIX4& GetModelMatrix() const { return mModelMatrix; }

  int GetCapacity() const { return mCapacity; }
  int GetCount() const { return mCount; }

 private:
  bool Grow();

  MATRIX4 mModelMatrix;
  uint32_t mReserved = 0;
  int mCapacity = 0;
  int mCount = 0;
  GeoPrim** mpGeoPrims = nullptr;
  // One per primitive: the draw array that draws it, or null for its render method.
  DrawArray** mpDrawArrays = nullptr;
};

}  // namespace ZQGL
