#pragma once
// Gives a heads-up display one widget the layout would have built: made with the id,
// added to the display's main layer (which owns it) and handed to the display through
// its setter, as the layout's reader does; and empties a display after a test.
//
//   hud::Compass& compass = kestrel::test::AddHudWidget<hud::Compass>(display, &CHeadsUpDisplay::SetCompass);

#include <utility>

#include "ui/hud/CHeadsUpDisplay.h"

namespace kestrel::test {

template <class Widget, class... Args>
Widget& AddHudWidget(CHeadsUpDisplay& display, void (CHeadsUpDisplay::*set)(Widget*), int id = 1, Args&&... args) {
  auto* widget = new Widget(id, std::forward<Args>(args)...);
  display.GetMainManager().Add(widget, HudManager::kModeNormal);
  (display.*set)(widget);
  return *widget;
}

// Deletes every object of the display's layers and forgets its widgets: a display that
// lives as long as the program (a static view's) is left empty after a test, so
// nothing is freed after the memory system has gone.
inline void EmptyHud(CHeadsUpDisplay& display) {
  display.ReleaseSprites();
  for (int layer = 0; layer < CHeadsUpDisplay::kLayerCount; ++layer) {
    display.GetManager(static_cast<CHeadsUpDisplay::Layer>(layer)).ClearObjects();
  }
}

}  // namespace kestrel::test
