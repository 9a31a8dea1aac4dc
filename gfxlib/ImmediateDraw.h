#pragma once
// The GPU set-up shared by the immediate batches (DrawGouraudShared and
// DrawTexturedShared): they program the GPU themselves and stream their vertices
// straight into the command FIFO, outside the render methods' state tracking.
//
// Threads: the render thread, like every GX call.

#include "core/Matrix4.h"

namespace ZQGLInternal {

// Forgets the render state and vertex format the render methods think the GPU holds,
// so the next model draw sends them again.
void ForgetModelRenderState();

// Model-view-projection = model x the global view-projection matrix and model-view =
// model x the global view matrix, into the global matrices; the first is loaded
// (in the GPU's column-vector form) as position matrix 0 and made current.
void LoadImmediateModelMatrix(const MATRIX4& model);

// Opaque white ambient and material colour on channel 0, the default TEV table, no
// texture coordinate generators, one unlit colour channel taking ambient and
// material from the vertex colour, overbright off.
void ResetImmediateLighting();

// One TEV stage, no texture: the rasterised colour and alpha as they are (the caller
// sends the TEV table with TevStage::SetHardware).
void UseVertexColourStage();

}  // namespace ZQGLInternal
