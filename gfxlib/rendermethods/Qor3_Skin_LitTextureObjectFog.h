#pragma once
// The skinned character methods: Qor3_Skin_LitTextureObjectFog (block 0) and
// Qor3_PlayerSkin_LitTextureObjectFog (block 0, and block 1 with four hardware
// lights). Positions are skinned on the GPU by up to ten palette-blended matrices a
// vertex selects by its matrix index; every lit vertex's colour is computed on the
// CPU from the irradiance block through its slot's world normal matrix. Both draw
// the primitive's own display list. The fog texture is bound but not sampled;
// hardware fog is off before and after.
//
// Threads: the render thread, inside a model draw.

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

ZQGL_DECLARE_RENDER_METHOD(Qor3_Skin_LitTextureObjectFog, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_PlayerSkin_LitTextureObjectFog, 0);

void CompBlock000Qor3_Skin_LitTextureObjectFog(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock000Qor3_PlayerSkin_LitTextureObjectFog(ZQGLInternal::PCodeData& run,
                                                     ZQGLInternal::StaticData& statics);
void CompBlock001Qor3_PlayerSkin_LitTextureObjectFog(ZQGLInternal::PCodeData& run,
                                                     ZQGLInternal::StaticData& statics);
