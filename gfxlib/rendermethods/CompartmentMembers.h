/*
 * Declares the compartment members' render methods and block functions, and supplies the macro
 * that builds a member from a kind, a field map, a number of texture-coordinate sets and program
 * bytes. In a member so built, the three block functions are thin: each passes the member's one
 * constant to the shared code, CompartmentBlock for 3 and 4 and CompartmentProjectorBlock for 5.
 * The block table and the array function go into a MemberLayout, and ZQGL_DEFINE_RENDER_METHOD
 * takes that layout together with the program bytes. The constant, table and layout are const, so
 * a member made this way keeps no state between draws.
 */
#pragma once
// The compartment render methods' registered members and their blocks (see
// CompartmentBlocks.h for what the blocks do).
//
// Threads: the render thread, inside a model draw.

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

// The name is pasted onto a fixed prefix, so Qor3_Cpt_Color gives CompBlock003Qor3_Cpt_Color and
// its 004 and 005 companions. ZQGL_DEFINE_COMPARTMENT_MEMBER pastes the same prefixes and puts the
// results in its block table, so prefix and signature have to change in both macros together. The
// last declaration has no semicolon; the line that uses the macro supplies it.
#define ZQGL_DECLARE_COMPARTMENT_BLOCKS(Name)                                               \
  void CompBlock003##Name(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics); \
  void CompBlock004##Name(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics); \
  void CompBlock005##Name(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics)

// The 0 is the same second argument that ZQGL_DEFINE_COMPARTMENT_MEMBER hands to
// ZQGL_DEFINE_RENDER_METHOD for a member. The layout follows from `uvSets`: two sets give 3 + 2 =
// 5 attributes and the mask 0x1600 | 0x4000 | 0x8000 = 0xD600. kCompartmentAttributes has six
// entries, so three sets are the most a member can have.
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
// CompartmentKind has no values named after these three, so a definition through
// ZQGL_DEFINE_COMPARTMENT_MEMBER has to give one of the kinds that exist, and the stages of blocks
// 3 and 4 then follow that kind.
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Falloff_Texture1, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Falloff_Texture2, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Cpt_Falloff_Texture1Envmap, 0);

// A member's field map must be a constant expression, as it initialises a constexpr, and best a
// named constant: the commas of a bare braced list would split it into several macro arguments.
// Its first UV field must lie at `coordinates` + 3, straight after positions, colours and normals,
// because the array function computes that place instead of looking it up. Name_FieldSizes must be
// a true array, not a pointer, since sizeof counts its entries; with N entries the layout receives
// N - 1.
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
// This member is declared by hand with blocks 3 and 4 alone: the block macro would also declare a
// block 5, and ZQGL_DEFINE_COMPARTMENT_MEMBER would put one in the table.
void CompBlock003Qor3_Cpt_DetailBillboard(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);
void CompBlock004Qor3_Cpt_DetailBillboard(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics);

// Defines compartment member Name (not the detail-billboard member) of kind `kind`
// whose Name_FieldNames and Name_FieldSizes are defined before it and whose fields
// lie as `fields` (a ZQGLInternal::CompartmentFields) says, with `uvSets` texture
// coordinate sets: its blocks 3, 4 and 5, its arrays and layout, its render entry and
// RenderMethod. The remaining arguments are the bytes of its default draw program.
#define ZQGL_DEFINE_COMPARTMENT_MEMBER(Name, kind, fields, uvSets, ...)                                          \
  namespace {                                                                                                    \
  constexpr ZQGLInternal::CompartmentMember k##Name##Compartment = {kind, fields};                                    \
  }                                                                                                              \
  void CompBlock003##Name(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics) {                     \
    ZQGLInternal::CompartmentBlock(run, statics, k##Name##Compartment, 3);                                            \
  }                                                                                                              \
  void CompBlock004##Name(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics) {                     \
    ZQGLInternal::CompartmentBlock(run, statics, k##Name##Compartment, 4);                                            \
  }                                                                                                              \
  void CompBlock005##Name(ZQGLInternal::PCodeData& run, ZQGLInternal::StaticData& statics) {                     \
    ZQGLInternal::CompartmentProjectorBlock(run, statics, k##Name##Compartment);                                      \
  }                                                                                                              \
  namespace {                                                                                                    \
  const ZQGLInternal::BlockEntry k##Name##Blocks[] = {                                                           \
      {3, CompBlock003##Name}, {4, CompBlock004##Name}, {5, CompBlock005##Name}};                                \
  void Name##Arrays(const ZQGLInternal::PCodeData& run, ZQGLInternal::ArrayBases& bases,                         \
                    ZQGLInternal::ArrayStrides& strides) {                                                       \
    ZQGLInternal::SetCompartmentArrays(run, (fields).coordinates, (fields).coordinates + 3, uvSets, bases,       \
                                       strides);                                                                 \
  }                                                                                                              \
  const ZQGLInternal::MemberLayout k##Name##Layout = {                                                           \
      ZQGLInternal::kCompartmentAttributes,                                                                      \
      3 + (uvSets),                                                                                              \
      ZQGLInternal::CompartmentAttributeMask(uvSets),                                                            \
      static_cast<int>(sizeof(Name##_FieldSizes) / sizeof(Name##_FieldSizes[0])) - 1,                            \
      1,                                                                                                         \
      true,                                                                                                      \
      false,                                                                                                     \
      k##Name##Blocks,                                                                                           \
      3,                                                                                                         \
      Name##Arrays};                                                                                             \
  }                                                                                                              \
  ZQGL_DEFINE_RENDER_METHOD(Name, 0, k##Name##Layout, __VA_ARGS__)
