#pragma once
// The HUD layout reader's widget elements (ui/hud/HudHandler.h): crosshairs,
// indicators, meters with their bars, timers, texts and menus, each built with the
// shared steps of ui/hud/HudHandlerSteps.h. Main thread.

#include <cstdint>

#include "ui/hud/HudHandlerSteps.h"

namespace Xml::hudread {

// Reads a widget element: `known` tells whether the id is a widget element at all;
// the result is the reader's answer (false for a refused element).
bool ReadWidgetElement(const Element& element, uint32_t id, bool& known);
// The end of a meter holder forgets the holder; true for those ends.
bool EndWidgetElement(uint32_t id);

}  // namespace Xml::hudread
