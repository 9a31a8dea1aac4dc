#pragma once
// Detail billboards: small upright squares scattered along the edges of a
// primitive's triangle strips, read from its own display list (strip commands whose
// vertices carry four 8-bit indices: position, normal, colour, texture coordinate).
// Each edge from the strip's previous vertex to the next gets two, at places drawn
// from the edge by a sum of two random bytes (so they gather at its middle); the
// random sequence starts afresh for every primitive, so every frame places them the
// same. A billboard's colour is the mean of the strip's first vertex colour and the
// edge's end colour, opaque. The sequence is a private one of the game's generator
// (seeded with 0), so no other user of random numbers is disturbed.
//
// Threads: the render thread, inside a model draw.

#include <cstdint>

#include "gfxlib/DrawProgram.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

namespace ZQGLInternal {

// The fields the billboards read.
struct DetailBillboardFields {
  int coordinates, colours, offset, viewMatrix, params;  // params z: the billboard size
};

// The mean of two RGBA8 colours as the billboards take it: each byte of both halved
// (no carry between bytes) and added; the alpha then 255.
uint32_t BillboardColour(uint32_t first, uint32_t current);

// Draws the billboards of a primitive with its own display list. Strips of fewer
// than two vertices, strips that run past the list, indices past the primitive's
// arrays and lists whose indices are not all 8-bit give no billboards. Afterwards
// the next primitive sets up its vertices afresh.
void DrawDetailBillboards(const PCodeData& run, const DetailBillboardFields& fields);

}  // namespace ZQGLInternal
