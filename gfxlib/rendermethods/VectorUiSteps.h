#pragma once
// The vector-UI methods TextureVyx and GouraudVyx, and what they share: the colour transform in TEV colour registers
// and the co-planar depth of the plane a model's shapes are drawn in.
//
// Threads: the render thread, inside a model draw.

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"
#include "platform/gx/GX.h"

namespace ZQGLInternal {

// The plane depth that matches no shape's: after a change of method or block the
// first shape primes the co-planar mode.
inline constexpr float kVectorUiDepthSentinel = 1234.5677490234375f;

// A float colour field as register bytes: each component x 255, fraction dropped,
// saturated to 0..255.
GXColor VectorUiColour(const PCodeData& run, int field);

// Register 0 = the modulator, register 2 = the offset; the co-planar mode's switch
// off as the method's clean-up; the frame's register colour channels, overbright off.
void SetVectorUiRunState(const PCodeData& run, int modulatorField, int translateField, const StaticData& statics);

// The plane of this shape: 1/8 of the first vertex's z plus the model-view z
// translation; primes the co-planar mode when it differs from `lastDepth`. A shape
// without vertices keeps the last plane.
void PrimeVectorUiPlane(const PCodeData& run, int mvField, int coordinatesField, float& lastDepth);

// Register 1 = the material colour bytes as they are.
void SetMaterialColour(const PCodeData& run, int field);

}  // namespace ZQGLInternal

ZQGL_DECLARE_RENDER_METHOD(TextureVyx, 0);
ZQGL_DECLARE_RENDER_METHOD(GouraudVyx, 0);
