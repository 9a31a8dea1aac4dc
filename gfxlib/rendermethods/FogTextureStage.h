#pragma once
// Distance fog by a texture stage, for the lit mesh methods: texture map 6 holds the
// fog ramp (fog colour, and in alpha the fog amount along s); a 2x4 texture matrix at
// GX_TEXMTX6 makes s = f0 x view depth + f1 and t = f2 from each placed vertex, and a
// stage blends the colour towards the ramp's colour by its alpha (or towards black).
//
// Fog parameters f0..f3 are the published fog block: depth scale, depth bias, the
// ramp row's t, enable (the stage is used only when f3 > 0).
//
// Threads: the render thread.

#include <cstdint>

#include "gfxlib/TevStage.h"
#include "platform/gx/GX.h"

namespace ZQGLInternal {

// True when a method draws the fog stage: its fog render flag, truncated toward
// zero, is not 0 and the fog block is enabled.
bool FogStageWanted(float renderFlag, float fogEnable);

// The two matrix rows: with m the model-view matrix (row-vector form), o the offset
// added to every position and f the fog block,
//   row 0 = (f0 m02, f0 m12, f0 m22, f0 (o.x m02 + o.y m12 + o.z m22 + m32) + f1)
//   row 1 = (0, 0, 0, f2).
void FogTextureMatrixRows(const float modelView[4][4], const float offset[3], const float fog[4],
                          float rows[2][4]);

// Loads the rows at GX_TEXMTX6 and makes `coordinate` a 2x4 generator from the
// vertex position through it.
void LoadFogTextureStage(GXTexCoordID coordinate, const float rows[2][4]);
// The same through texture matrix `slot` (a fade ramp's GX_TEXMTX7).
void LoadDepthRampRows(GXTexCoordID coordinate, const float rows[2][4], uint32_t slot);

// The stage: colour lerps CPREV towards the ramp's colour by its alpha, or fades it
// towards black by that alpha (`darken`); alpha passes unchanged.
ZQGL::TevStage FogStage(GXTexCoordID coordinate, bool darken);

}  // namespace ZQGLInternal
