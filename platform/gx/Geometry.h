#pragma once
// The geometry stage between the vertex loader and the fragments: loaded vertices
// through the transform unit, then primitive assembly, culling and clipping in the
// rasteriser, with the rasteriser settings the register state gave the primitive.
// Drawing on one thread runs it on the command processor's thread; with pixel
// workers (TileWorkers) the workers run it on whole batches of primitives, each
// primitive with the settings and transform-unit state it was given with, so the
// triangles are the same either way.

#include <cstdint>
#include <vector>

#include "platform/gx/Clipper.h"
#include "platform/gx/PrimitiveAssembler.h"
#include "platform/gx/Rasteriser.h"
#include "platform/gx/RegisterState.h"
#include "platform/gx/TransformUnit.h"
#include "platform/gx/VertexLoader.h"

namespace kestrel::gx {

// XF viewport, scissor, cull mode and interpolated counts from the register state;
// `derivatives` says whether the textures sampled need levels of detail.
RasterSettings RasterSettingsFromRegisters(const RegisterState& state, bool derivatives);

// Transforms `count` loaded vertices into `clip` (grown to fit); the caller then
// assembles clip's first `count` vertices into the rasteriser holding the settings.
void TransformVertices(const TransformUnit& transform, const HostVertex* vertices, uint32_t count,
                       std::vector<ClipVertex>& clip);

}  // namespace kestrel::gx
