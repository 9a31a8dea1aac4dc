#pragma once
// Ids of layout objects that more than one HUD widget finds in the display's layer: the
// compass's rose (which two map variations also hide) and the point at the compass's
// centre that the beads count from, the tutorial box sits above and the stop watch
// comes to rest beside.

#include <cstdint>

namespace hud {

inline constexpr uint32_t kCompassRoseId = 0xB12036BF;
inline constexpr uint32_t kCompassCentreId = 0x4BCB2BEE;

}  // namespace hud
