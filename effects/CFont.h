#pragma once
// Fonts drawn in the scene. InitClass installs the graphics library's console font
// driver (glyphs as textured quads through the GPU) and creates the built-in standard
// font; the platform's exit chain destroys it. The level steps keep nothing.

class CScreen;

class CFont {
 public:
  static void InitClass(CScreen* screen);
  static void Startup();
  static void Reset();
  static void Shutdown();
};
