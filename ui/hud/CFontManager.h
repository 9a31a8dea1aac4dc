#pragma once
// The HUD's and menus' fonts. Class lifecycle steps of start-up, the level load and
// shutdown.

class CFontManager {
 public:
  static void InitClass();
  // Never null.
  static CFontManager* GetInstance();
  void Init();
  void Shutdown();
};
