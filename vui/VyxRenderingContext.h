#pragma once
// The rendering context: the current 2D vertex matrix and colour transform with a
// stack of saved values for each, told to the host (slots 30 and 31) whenever they
// change by composition. The stacks are 16 deep; a push beyond that is refused, and
// the caller leaves out the subtree it was about to draw. Main thread only.

#include <cstdint>

#include "vui/Vyx2D.h"

class VyxRenderingContext {
 public:
  static constexpr int32_t kStackDepth = 16;

  // out = a after b (b applies first); out may be a or b.
  static void multMatrix(const VyxMatrix* a, const VyxMatrix* b, VyxMatrix* out);

  bool pushColourTransform();
  void popColourTransform();
  // Multipliers multiply and additions add, component by component; the host is told.
  void appendColourTransform(const VyxCXForm* cx);
  bool pushVertexMatrix();
  void popVertexMatrix();  // tells the host the restored matrix
  // current = current after m; the host is told.
  void appendVertexMatrix(const VyxMatrix* m);
  // The current matrix, or the identity when nothing is pushed.
  void getVertexMatrix(VyxMatrix* out) const;
  const VyxMatrix& currentMatrix() const { return matrix_; }
  const VyxCXForm& currentColourTransform() const { return colour_; }
  // Grows rect by r's four corners as the current matrix maps them.
  void expandBoundingRect(VyxRect* rect, const VyxRect* r) const;
  void reset();

 private:
  VyxCXForm colour_;
  VyxMatrix matrix_;
  VyxCXForm colourStack_[kStackDepth];
  VyxMatrix matrixStack_[kStackDepth];
  int32_t colourDepth_ = 0;
  int32_t matrixDepth_ = 0;
};

extern VyxRenderingContext* gpRenderingContext;
