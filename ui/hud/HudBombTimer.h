#pragma once
// The display's objective timer: the time left on a bomb, a flag or a hill, shown in
// the colour of the side it counts for, hidden until a mode shows it. The display has
// no art: the timer keeps its time, colour and visibility and draws nothing. Main
// thread.

#include "render/CColor.h"
#include "ui/hud/HudObject.h"

namespace hud {

struct HudBombTimer : HudObject {
  HudBombTimer() { visible = false; }
  // Ticks left (1/59.94 s); below 0 reads as 0.
  void SetNumTicks(float ticks) { numTicks = ticks > 0.0f ? ticks : 0.0f; }
  // The colour, marked changed for the next draw.
  void SetColour(CColor newColour) {
    colour = newColour;
    colourChanged = true;
  }

  float numTicks = 0.0f;
  CColor colour{255, 255, 255, 255};
  bool colourChanged = false;
};

}  // namespace hud
