/*
 * Names two vertex buffers; the null third is DrawTextured's UV slot.
 */
#include "gfxlib/DrawGouraud.h"

namespace ZQGL {

DrawGouraud::DrawGouraud()
    : mDraw("SingleDrawGouraud", {"ZQGL::SingleDraw Coord Buf", "ZQGL::SingleDraw Colour Buf", nullptr}) {}

}  // namespace ZQGL
