#pragma once
// The falloff of the falloff mesh methods: colour channel 1 holds the start colour
// and its alpha the falloff factor f, from E.a where a surface is seen edge-on to S.a
// where it faces the eye (an eye light at the view origin, lit by the angle between
// the normal and the line of sight); stages then take the colour toward
// E.rgb (1 - f) + S.rgb f and the alpha times f.
//
// Threads: the render thread, inside a model draw.

#include "gfxlib/DrawProgram.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

namespace ZQGLInternal {

// Start (S) and end (E) colours: four floats each, 0..1.
struct FalloffColours {
  float start[4];
  float end[4];
};
FalloffColours LoadFalloffColours(const PCodeData& run, int startField, int endField);

// Two channels; channel 1's material colour S, ambient alpha E.a, and the eye light
// (GX_LIGHT7, alpha S.a - E.a, 0 when negative) lighting its alpha.
void SetFalloffChannel(const FalloffColours& colours);

// The texture stages before the falloff: layer 0 (its fixed alpha when bit 0 of
// `fixedBits` is set) and, with two layers, layer 1 (bit 1) combined onto it by
// `mode1`. Gives the stage number of layer 1's stage (0 with one layer).
int AppendFalloffLayers(MeshStagePlan& plan, bool twoLayers, int32_t mode0, int32_t mode1, uint32_t fixedBits,
                        uint8_t fixedAlpha0, uint8_t fixedAlpha1);

// The ramp and apply stages (a konst claimed for E), or one stage when S.rgb equals
// E.rgb.
void AppendFalloffStages(MeshStagePlan& plan, const FalloffColours& colours);

}  // namespace ZQGLInternal
