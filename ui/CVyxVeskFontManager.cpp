/*
 * Start-up work done in one pass: the two arrays get their neutral values before their addresses
 * are registered, then a small name table drives the second registration of the render methods.
 */
#include "ui/CVyxVeskFontManager.h"

#include "gfxlib/DynamicLoader.h"
#include "gfxlib/RenderMethod.h"

kestrel::be_f32 CVyxVeskFontManager::gfColourModulator[4];
kestrel::be_f32 CVyxVeskFontManager::gfColourTranslate[4];

void CVyxVeskFontManager::Startup() {
  for (int i = 0; i < 4; ++i) {
    gfColourModulator[i] = 1.0f;
    gfColourTranslate[i] = 0.0f;
  }
  ZQGL::DynamicLoader::RegisterVar("ColourModulator", &gfColourModulator);
  ZQGL::DynamicLoader::RegisterVar("ColourTranslate", &gfColourTranslate);
  const struct {
    const char* method;
    const char* published;
  } methods[] = {{"TextureVyx", "rm_TextureVyx"}, {"GouraudVyx", "rm_GouraudVyx"}};
  for (const auto& m : methods) {
    // A method the lookup does not find is passed over, and its published name is not registered
    // here.
    if (ZQGL::RenderMethod* method = ZQGLInternal::FindRenderMethod(m.method))
      ZQGL::DynamicLoader::RegisterVar(m.published, method);
  }
}
