#pragma once
// The platform-neutral half of saving (g_hMemoryCard), and the save banner and icons.
// No save device is used: the start-up after a console restart reads nothing
// (false) and there is no icon data to load.

class CMemoryCard {
 public:
  // The save system's start-up after a console restart; true when it read the save.
  bool OnStartup_RebootVersion();
};

extern CMemoryCard* g_hMemoryCard;

// Loads the save banner and icon data once at start-up.
void LoadStaticRevIconData();
