#pragma once
// The compartment render methods' registered members and their blocks (see
// CompartmentBlocks.h for what the blocks do).
//
// Threads: the render thread, inside a model draw.

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

#define ZQGL_DECLARE_COMPARTMENT_BLOCKS(Name)                                               \
  void CompBlock003##Name(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics); \
  void CompBlock004##Name(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics); \
  void CompBlock005##Name(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics)

ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Color, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_DetailBillboard, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Texture1, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Texture1OneBitAlpha, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Texture1AnimUV, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Texture1Lightmap, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Texture1LightmapAnimUV, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Texture1Envmap, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Texture2, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Texture2AnimUV, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Texture2Lightmap, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Texture2Envmap, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Falloff_Texture1, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Falloff_Texture2, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Falloff_Texture1Envmap, 0);

ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Color);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Texture1);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Texture1OneBitAlpha);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Texture1AnimUV);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Texture1Lightmap);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Texture1LightmapAnimUV);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Texture1Envmap);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Texture2);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Texture2AnimUV);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Texture2Lightmap);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Texture2Envmap);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Falloff_Texture1);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Falloff_Texture2);
ZQGL_DECLARE_COMPARTMENT_BLOCKS(Qor3_Cpt_Falloff_Texture1Envmap);
void CompBlock003Qor3_Cpt_DetailBillboard(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock004Qor3_Cpt_DetailBillboard(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
