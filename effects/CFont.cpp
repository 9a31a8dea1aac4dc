#include "effects/CFont.h"

#include "gfxlib/Font.h"
#include "gfxlib/ZQGLFont.h"

void CFont::InitClass(CScreen*) {
  FONT_installdriver(&ZQGL::ZQGLFont::kDriver);
  FONT_installdriverextensions(&ZQGL::ZQGLFont::kExtensions);
  FONT_init();
}

void CFont::Startup() {}
void CFont::Reset() {}
void CFont::Shutdown() {}
