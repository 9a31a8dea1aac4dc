#pragma once
// The vector-UI font manager's start-up: what the vector-UI render methods need of
// the vector-UI host. It publishes the colour transform the vector-UI renderer writes
// before each shape ("ColourModulator", four floats set to 1; "ColourTranslate",
// four floats set to 0; big-endian, as render methods read them) and registers the
// two vector-UI methods a second time as "rm_TextureVyx" and "rm_GouraudVyx".
// Main thread only.

#include "core/BigEndian.h"

class CVyxVeskFontManager {
 public:
  static void Startup();

  static kestrel::be_f32 gfColourModulator[4];
  static kestrel::be_f32 gfColourTranslate[4];
};
