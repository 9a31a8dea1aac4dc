// Validation of font files: every offset, count and size against the file's bytes,
// so that drawing and measuring never read outside the file.

#include <cstdint>

#include "core/BigEndian.h"
#include "core/Print.h"
#include "gfxlib/Font.h"
#include "gfxlib/Shape.h"

namespace {

using kestrel::LoadBE16;
using kestrel::LoadBE32;

// What the checks below share: the file's bytes and the name to print. Fail returns false so that
// a check can report and give up in one statement. Holds subtracts only after offset <= bytes is
// known, so the difference cannot wrap.
struct FontCheck {
  const uint8_t* file;
  uint32_t bytes;
  const char* name;
  bool Fail(const char* what) const {
    PRINT_string(PRINT_CHANNEL_ALERT, "font file %s: %s\n", name ? name : "?", what);
    return false;
  }
  // True when [offset, offset + size) lies inside the file.
  bool Holds(uint64_t offset, uint64_t size) const { return offset <= bytes && size <= bytes - offset; }
};

// Codes must rise strictly, so a duplicate code fails as well as a wrong order. The table's extent
// is tested before the loop reads from it.
bool CheckCharacters(const FontCheck& c, const FONT& font, uint32_t recordSize) {
  const uint32_t table = font.charTable, count = font.count;
  if (table < FONT_HEADER_BYTES) return c.Fail("character table overlaps the header");
  if (!c.Holds(table, uint64_t{count} * recordSize)) return c.Fail("character table past the end of the file");
  for (uint32_t i = 1; i < count; ++i)
    if (LoadBE16(c.file + table + i * recordSize) <= LoadBE16(c.file + table + (i - 1) * recordSize))
      return c.Fail("character table not sorted by code");
  return true;
}

bool CheckKerning(const FontCheck& c, const FONT& font, uint32_t recordSize) {
  const uint32_t table = font.kernTable;
  if (table == 0) return true;
  if (table < FONT_HEADER_BYTES || !c.Holds(table, 4)) return c.Fail("kerning table offset outside the file");
  const uint32_t pairs = LoadBE32(c.file + table);
  // The product is taken in 64 bits: 0x40000000 pairs of 4 bytes would wrap to 0 in 32 bits and
  // pass.
  if (!c.Holds(uint64_t{table} + 4, uint64_t{pairs} * 4)) return c.Fail("kerning pair count past the end of the file");
  // 12-byte records end before firstKern, so they hold no pair range to test.
  if (recordSize == 12) return true;
  for (uint32_t i = 0; i < font.count; ++i) {
    const uint8_t* r = c.file + font.charTable + i * recordSize;
    // firstKern plus kernCount: a record starting at pair 10 with 3 pairs needs a table of at
    // least 13.
    if (uint64_t{LoadBE16(r + 12)} + r[11] > pairs) return c.Fail("a character's kerning pairs lie past the kerning table");
  }
  return true;
}

// The second range, C4 to 0x1A, is the one CheckImage treats as needing a palette.
bool GpuReadable(uint8_t type) {
  return (type >= SHAPE_TYPE_I4 && type <= SHAPE_TYPE_RGBA8) || (type >= SHAPE_TYPE_C4 && type <= 0x1A) ||
         type == SHAPE_TYPE_CMPR;
}

// The glyph shape: an uncompressed image with its pixels in its block, of a type the
// GPU reads, followed (when the type needs one) by a palette; every block inside the
// file.
bool CheckImage(const FontCheck& c, const FONT& font, int* width, int* height) {
  const uint32_t at = font.image;
  if (at < FONT_HEADER_BYTES || !c.Holds(at, 16)) return c.Fail("glyph image offset outside the file");
  const uint8_t* image = c.file + at;
  if (image[0] & 0x80) return c.Fail("glyph image is compressed");
  if (LoadBE32(image + 12) & SHAPE_FLAG_PIXELSELSEWHERE) return c.Fail("glyph image pixels lie outside the image");
  if (!GpuReadable(image[0])) return c.Fail("glyph image of a type the GPU cannot read");
  if (!(LoadBE32(image + 12) & SHAPE_FLAG_TILED)) return c.Fail("glyph image not in the GPU's tiled layout");
  *width = static_cast<int16_t>(LoadBE16(image + 4));
  *height = static_cast<int16_t>(LoadBE16(image + 6));
  // Both sizes are read as signed 16-bit values, so 0x8000 and above come out negative and fail
  // here too.
  if (*width < 1 || *height < 1) return c.Fail("glyph image width or height below 1");
  const uint32_t size = SHAPE_size(image);
  if (size == 0 || !c.Holds(at, size)) return c.Fail("glyph image pixels past the end of the file");
  if (image[0] < SHAPE_TYPE_C4 || image[0] > 0x1A) return true;  // no palette
  // The low 24 bits are a signed distance from the image's start; the shifts drop the type byte
  // and extend the sign. 0x09000420 gives 0x420, and low bits of 0xFFFFFF give -1.
  const int32_t next = static_cast<int32_t>(LoadBE32(image) << 8) >> 8;
  // The first test also refuses zero and negative distances, so next is positive when it is added
  // to the unsigned offset.
  if (next < static_cast<int32_t>(size) || !c.Holds(uint64_t{at} + next, 16)) return c.Fail("glyph image palette missing or outside the file");
  const uint8_t* palette = image + next;
  if (!SHAPE_isclut(palette[0])) return c.Fail("glyph image palette missing or outside the file");
  const uint32_t paletteSize = SHAPE_size(palette);
  if (paletteSize == 0 || !c.Holds(uint64_t{at} + next, paletteSize)) return c.Fail("glyph image palette past the end of the file");
  // Every index of the image must have a palette entry.
  const int depth = SHAPE_typedepth(image[0]);
  // The palette's width is its entry count. An 8-bit image needs 256 entries; depths above 14 are
  // capped, so 16 needs 16384.
  if (LoadBE16(palette + 4) < (1 << (depth < 14 ? depth : 14))) return c.Fail("glyph image palette has too few entries");
  return true;
}

// A glyph may touch the image's edge: x 250 with width 6 fits an image 256 wide, width 7 does not.
bool CheckGlyphPlaces(const FontCheck& c, const FONT& font, uint32_t recordSize, int width, int height) {
  for (uint32_t i = 0; i < font.count; ++i) {
    const uint8_t* r = c.file + font.charTable + i * recordSize;
    if (LoadBE16(r + 4) + r[2] > width || LoadBE16(r + 6) + r[3] > height)
      return c.Fail("a glyph lies outside the glyph image");
  }
  return true;
}

}  // namespace

// The order matters: CheckCharacters proves the table that the kerning and glyph checks walk
// without testing its bounds again, and CheckImage supplies the size CheckGlyphPlaces compares
// with. The chain stops at the first fault, so one message is printed.
bool FONT_check(const void* file, uint32_t bytes, const char* fileName) {
  const FontCheck c{static_cast<const uint8_t*>(file), bytes, fileName};
  // Must come first, since the header fields are read in place through the FONT reference below.
  if (file == nullptr || bytes < FONT_HEADER_BYTES) return c.Fail("file shorter than its 128-byte header");
  const FONT& font = *static_cast<const FONT*>(file);
  const uint32_t recordSize = (font.flags & FONT_FLAG_WIDERECORDS) ? 16 : 12;
  int width = 0, height = 0;
  return CheckCharacters(c, font, recordSize) && CheckKerning(c, font, recordSize) &&
         CheckImage(c, font, &width, &height) && CheckGlyphPlaces(c, font, recordSize, width, height);
}
