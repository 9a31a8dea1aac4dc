#pragma once
// The level's navigation drawn over a picture of the level: the edges of every area of
// the area network (walls grey, link edges green, switched-off areas' edges red) and a
// path the path finder finds from the view's place to a destination (yellow), each
// projected through the camera that took the picture. Main thread.

#include <cstdint>
#include <vector>

#include "core/CMatrix.h"
#include "core/CVector3.h"

namespace gfxview {

// Draws the overlay into an RGB picture (three bytes a pixel) that the camera with the
// world-to-clip matrix took. With a destination, the path from `from` to it is drawn
// too; false when there was no network or no path.
bool DrawNavigationOverlay(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, const CMatrix& worldToClip,
                           const CVector3& from, const CVector3* destination);

}  // namespace gfxview
