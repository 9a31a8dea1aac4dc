#pragma once
// The global matrices that model files bind to by name (the viewport and model
// drawing write them; render methods read them). Render methods read published
// variables as big-endian console data, so the names point at big-endian copies that
// PublishGlobalMatrices refreshes whenever the library changes a global matrix.

#include "core/BigEndian.h"

namespace ZQGLInternal {

// A 4x4 matrix as render methods read it: big-endian floats, row by row.
struct PublishedMatrix4 {
  kestrel::be_f32 m[4][4];
};
static_assert(sizeof(PublishedMatrix4) == 64);

// Copies the six global matrices into their published forms.
void PublishGlobalMatrices();

}  // namespace ZQGLInternal

namespace ZQGL {

// Publishes the six matrices in the loader's symbol pool.
void SymbolInit();
// Withdraws them.
void SymbolShutdown();

}  // namespace ZQGL
