// Arbitrary bytes as a HUD layout or art file: the first byte chooses the layout type a
// display reads (0 to 5), the rest is the XML the reader parses into a display, as its
// Initialize reads the layout files. Whatever the file holds, the reader refuses what it
// cannot use with a message and never crashes; the display built from it then takes a
// frame's update and is emptied for the next input.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VOP.h"
#include "core/XmlReader.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/HudHandler.h"

namespace {

SCoreGameSettings g_core;

bool Start() {
  VOP_startmemory();
  std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
  g_GameSettings.AttachCoreSettings(&g_core);
  Xml::InstallHudHandler();
  return true;
}

void Empty(CHeadsUpDisplay& display) {
  display.ReleaseSprites();
  for (int layer = 0; layer < CHeadsUpDisplay::kLayerCount; ++layer) {
    display.GetManager(static_cast<CHeadsUpDisplay::Layer>(layer)).ClearObjects();
  }
  CHeadsUpDisplay::ClearSprites();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = Start();
  if (!started || size < 1 || size > (1u << 16)) return 0;
  static CHeadsUpDisplay* display = new CHeadsUpDisplay;
  CHeadsUpDisplay::sm_pActiveHUD = display;
  Xml::HudHandler::BeginLayout(data[0] % 6);
  Xml::BufferReader(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1), Xml::kParseModeFinal,
                    "fuzz/hud.xml");
  Xml::HudHandler::EndLayout();
  display->Update(1.0f);
  display->UpdatePauseHud(1.0f);
  Empty(*display);
  return 0;
}
