// Seeds of FontFile_fuzz: fonts the font writer makes, of 12- and of 16-byte character
// records, with kerning, over a small glyph sheet.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/FontWriter.h"
#include "tools/writers/ShapeWriter.h"

namespace {

void MakeFontFileSeeds(const std::string& folder) {
  kestrel::tools::ShapeEntry sheet;
  sheet.type = 24;
  sheet.width = sheet.height = 16;
  sheet.tiled = true;
  // 16 x 16 is 256 pixels in 128 bytes, so a pixel takes four bits and each 0x11 byte holds two
  // pixels of index 1. The 32 palette bytes likewise give two to each of the 16 entries.
  sheet.pixels.assign(128, 0x11);
  sheet.paletteType = 50;
  sheet.paletteEntries = 16;
  sheet.palette.assign(32, 0xFF);
  // Both fonts share the sheet, the four glyphs and the kerning pair, and differ in the record
  // flag and one extra glyph.
  for (const bool wide : {false, true}) {
    kestrel::tools::FontSource source;
    source.wideRecords = wide;
    for (uint16_t code : {uint16_t{'A'}, uint16_t{'V'}, uint16_t{'a'}, uint16_t{' '}})
      source.glyphs.push_back(kestrel::tools::FontGlyph{code, 4, 4, 4, 0, 5, -1, 1});
    // This code needs more than one byte, and only the font with wide records gets it.
    if (wide) source.glyphs.push_back(kestrel::tools::FontGlyph{0x3042, 8, 8, 0, 8, 9, 0, 0});
    // Both characters of the pair are among the glyphs added above, in either font.
    source.kerning.push_back(kestrel::tools::FontKerning{'A', 'V', -2});
    source.sheet = kestrel::tools::WriteShapeFile({sheet});
    std::vector<uint8_t> file;
    std::string error;
    if (kestrel::tools::WriteFontFile(source, file, error))
      kestrel::fuzz::WriteSeed(folder, wide ? "wide_records" : "narrow_records", file.data(), file.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_fontFileSeeds, "FontFile", MakeFontFileSeeds);
