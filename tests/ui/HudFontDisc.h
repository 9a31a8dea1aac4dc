#pragma once
// A disc holding the HUD's font archive (data/shared/ui/fe/veskfont.viv) as kestrel-pack
// builds it: fonts of the built-in font's glyphs at the sizes asked for, each member
// named "type_size.fnt"; and the font manager loaded from it, emptied again after.
// The font library is readied once, as start-up readies it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/CFont.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tools/writers/BigWriter.h"
#include "tools/writers/HudFontWriter.h"
#include "tools/writers/RomFontWriter.h"
#include "ui/hud/CFontManager.h"

namespace hudtest {

inline constexpr const char* kFontType = "Futura Std Condensed ExtBd";

// The archive of the fonts; members given by name are added as they are.
inline std::vector<uint8_t> FontArchive(const std::vector<kestrel::tools::FontArchiveEntry>& fonts,
                                        const std::vector<kestrel::tools::BigMember>& extra = {}) {
  std::ifstream file(KESTREL_SOURCE_DIR "/tools/romfont/RomFont.txt");
  std::stringstream text;
  text << file.rdbuf();
  kestrel::tools::RomFontSource rom;
  std::string error;
  EXPECT_TRUE(kestrel::tools::ParseRomFontSource(text.str(), rom, error)) << error;
  std::vector<kestrel::tools::BigMember> members;
  EXPECT_TRUE(kestrel::tools::BuildFontArchiveMembers(rom, fonts, members, error)) << error;
  members.insert(members.end(), extra.begin(), extra.end());
  kestrel::tools::BigLayout layout;
  layout.alignment = 32;
  std::vector<uint8_t> archive;
  EXPECT_TRUE(kestrel::tools::WriteBigArchive(members, layout, archive, error)) << error;
  return archive;
}

// The disc with the archive; the font manager loads it and is emptied at the end.
class HudFontDisc {
 public:
  explicit HudFontDisc(const std::vector<kestrel::tools::FontArchiveEntry>& fonts,
                       const std::vector<kestrel::tools::BigMember>& extra = {}) {
    disc_.Write("data/shared/ui/fe/veskfont.viv", FontArchive(fonts, extra));
    // The font library as start-up readies it, without a screen to draw on.
    if (!CFontModule::g_bReady) CFont::InitClass(nullptr);
    CFontManager::GetInstance()->Shutdown();
    CFontManager::GetInstance()->LoadAllFonts();
  }
  ~HudFontDisc() { CFontManager::GetInstance()->Shutdown(); }
  HudFontDisc(const HudFontDisc&) = delete;
  HudFontDisc& operator=(const HudFontDisc&) = delete;

  const kestrel::test::TestDisc& Disc() const { return disc_; }

 private:
  kestrel::test::TestDisc disc_;
};

}  // namespace hudtest
