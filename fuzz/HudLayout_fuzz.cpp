// Arbitrary bytes as a HUD layout or art file: the first byte chooses the layout type a
// display reads (0 to 5), the rest is the XML the reader parses into a display, as its
// Initialize reads the layout files. Whatever the file holds, the reader refuses what it
// cannot use with a message and never crashes; the display built from it then takes a
// frame's update and is emptied for the next input.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "ui/hud/HudReadChecks.h"

namespace {

SCoreGameSettings g_hudLayoutCore;

bool StartHudLayoutFuzz() {
  VOP_startmemory();
  std::memset(static_cast<void*>(&g_hudLayoutCore), 0, sizeof g_hudLayoutCore);
  g_GameSettings.AttachCoreSettings(&g_hudLayoutCore);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = StartHudLayoutFuzz();
  if (!started || size < 1 || size > (1u << 16)) return 0;
  hud::ReadLayoutBytes(reinterpret_cast<const char*>(data + 1), size - 1, data[0]);
  return 0;
}
