/*
 * Names three vertex buffers, so each vertex carries UVs besides position and colour.
 */
#include "gfxlib/DrawTextured.h"

namespace ZQGL {

DrawTextured::DrawTextured()
    : mDraw("SingleDrawTexture", {"ZQGL::SingleDraw Coord  Buf", "ZQGL::SingleDraw Colour Buf",
                                  "ZQGL::SingleDraw UV     Buf"}) {}

}  // namespace ZQGL
