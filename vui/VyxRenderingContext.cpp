/*
 * Keeps the matrix and colour transform under which drawing takes place. A push copies the current
 * value onto its own stack, an append composes into the current value and hands the result to the
 * host, and a pop copies the saved value back. A pop belongs only to a push that returned true;
 * after a refused push it would restore an outer level's value too early.
 */
#include "vui/VyxRenderingContext.h"

#include <algorithm>

#include "vui/VyxHost.h"

VyxRenderingContext* gpRenderingContext = nullptr;

void VyxRenderingContext::multMatrix(const VyxMatrix* a, const VyxMatrix* b, VyxMatrix* out) {
  // Copied first because appendVertexMatrix passes matrix_ as both a and out: writing out->a would
  // otherwise spoil the term A.a * B.c below.
  const VyxMatrix A = *a, B = *b;
  out->a = A.a * B.a + A.c * B.b;
  out->b = A.b * B.a + A.d * B.b;
  out->c = A.a * B.c + A.c * B.d;
  out->d = A.b * B.c + A.d * B.d;
  // b's offset runs through a's axes: with A.a = 2, A.c = 0, A.tx = 10 and B.tx = 5, tx is 2 * 5 +
  // 10 = 20.
  out->tx = A.a * B.tx + A.c * B.ty + A.tx;
  out->ty = A.b * B.tx + A.d * B.ty + A.ty;
}

bool VyxRenderingContext::pushColourTransform() {
  if (colourDepth_ >= kStackDepth) return false;
  colourStack_[colourDepth_++] = colour_;
  return true;
}

void VyxRenderingContext::popColourTransform() {
  if (colourDepth_ > 0) colour_ = colourStack_[--colourDepth_];
}

void VyxRenderingContext::appendColourTransform(const VyxCXForm* cx) {
  for (int i = 0; i < 4; ++i) {
    colour_.multiply[i] *= cx->multiply[i];
    colour_.add[i] += cx->add[i];
  }
  if (gVyxFuncs.setColourTransform != nullptr) gVyxFuncs.setColourTransform(&colour_.multiply[0]);
}

bool VyxRenderingContext::pushVertexMatrix() {
  if (matrixDepth_ >= kStackDepth) return false;
  matrixStack_[matrixDepth_++] = matrix_;
  return true;
}

void VyxRenderingContext::popVertexMatrix() {
  // With nothing saved the matrix stays as it is, yet the host is still told.
  if (matrixDepth_ > 0) matrix_ = matrixStack_[--matrixDepth_];
  if (gVyxFuncs.setVertexMatrix != nullptr) gVyxFuncs.setVertexMatrix(&matrix_.a);
}

void VyxRenderingContext::appendVertexMatrix(const VyxMatrix* m) {
  multMatrix(&matrix_, m, &matrix_);
  if (gVyxFuncs.setVertexMatrix != nullptr) gVyxFuncs.setVertexMatrix(&matrix_.a);
}

void VyxRenderingContext::getVertexMatrix(VyxMatrix* out) const { *out = matrixDepth_ == 0 ? VyxMatrix{} : matrix_; }

// A rotation can make any corner the extreme one, so all four are mapped. Under a = 0, b = 1, c =
// -1, d = 0, a rectangle 10 wide and 4 high at the origin spans x from -4 to 0 and y from 0 to 10.
void VyxRenderingContext::expandBoundingRect(VyxRect* rect, const VyxRect* r) const {
  const float xs[4] = {r->left, r->right, r->right, r->left};
  const float ys[4] = {r->top, r->top, r->bottom, r->bottom};
  for (int i = 0; i < 4; ++i) {
    const float x = matrix_.a * xs[i] + matrix_.c * ys[i] + matrix_.tx;
    const float y = matrix_.b * xs[i] + matrix_.d * ys[i] + matrix_.ty;
    rect->left = std::min(rect->left, x);
    rect->top = std::min(rect->top, y);
    rect->right = std::max(rect->right, x);
    rect->bottom = std::max(rect->bottom, y);
  }
}

void VyxRenderingContext::reset() { *this = VyxRenderingContext(); }
