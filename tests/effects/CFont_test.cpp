// The game's font module: its start-up step leaves the console driver installed and
// the built-in standard font created.

#include <gtest/gtest.h>

#include "core/VOP.h"
#include "effects/CFont.h"
#include "gfxlib/Font.h"
#include "gfxlib/ZQGLFont.h"

namespace {

TEST(CFont, InitClassInstallsTheConsoleDriverAndCreatesTheStandardFont) {
  VOP_startmemory();
  CFont::InitClass(nullptr);
  EXPECT_EQ(FONTcurrentdriver, &ZQGL::ZQGLFont::kDriver);
  ASSERT_NE(FONTstand, nullptr);
  EXPECT_TRUE(static_cast<bool>(FONTstand->state));  // the driver made its per-font state
  FONT_restore();
  FONT_installdriver(nullptr);
  FONT_installdriverextensions(nullptr);
}

}  // namespace
