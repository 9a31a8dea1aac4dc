// Qor3_Msh_Refractive_Falloff: drawn exactly as Qor3_Msh_Refractive, with the same
// fields, on its own statics.

#include "gfxlib/rendermethods/RefractiveSteps.h"

using namespace ZQGLInternal;

// Registers a second method on the plain refractive body: both blocks forward to
// PlainRefractiveBlock, and the attributes and array set-up are shared too. That body reads fields
// by its own fixed indices, so the names and sizes here must keep exactly the order used by
// Qor3_Msh_Refractive.
const char* const Qor3_Msh_Refractive_Falloff_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "LightSources", "Coordinates", "Colours", "Normals", "UV", "State",
    "RefractiveTexture", "ProjTextureMatrix", "RefractiveParams", "RefractiveIndexParams", "RenderFlags",
    "ComputationIndex", "GeomName_MatAnim0", nullptr,
};
const int32_t Qor3_Msh_Refractive_Falloff_FieldSizes[] = {16, 64, 64, 112, 6, 4, 3, 4, 60, 88, 64, 16, 16, 16, 4, 64};

void CompBlock003Qor3_Msh_Refractive_Falloff(PCodeData& run, StaticData& statics) {
  PlainRefractiveBlock(run, statics, 3);
}
void CompBlock004Qor3_Msh_Refractive_Falloff(PCodeData& run, StaticData& statics) {
  // The number matters: the shared body tests it against 4 and passes the result to
  // BeginRefractiveBlock.
  PlainRefractiveBlock(run, statics, 4);
}

namespace {

const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Refractive_Falloff},
                              {4, CompBlock004Qor3_Msh_Refractive_Falloff}};

// The shared computation index is asserted only against the enum of Qor3_Msh_Refractive;
// ComputationIndex must therefore stay entry 14 in the lists above.
const MemberLayout kLayout = {kPlainRefractiveAttributes, 4, 0x5600, kPlainRefractiveComputationIndex, 1, true,
                              false, kBlocks, 2, SetPlainRefractiveArrays};

}  // namespace

// Default program: upload MVMatrix (64 bytes an element), ViewMatrix (64) and
// RefractiveTexture (88); end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Refractive_Falloff, 3, kLayout, 0x03, 0x01, 0x40, 0x02, 0x40, 0x09, 0x58, 0xFF,
                          0xFF, 0x00, 0x00);
