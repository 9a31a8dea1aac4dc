// Bitmap font files from a FontSource.

#include "tools/writers/FontWriter.h"

#include <algorithm>
#include <cstring>

#include "core/BigEndian.h"
#include "gfxlib/Font.h"

namespace kestrel::tools {

namespace {

constexpr uint32_t kHeaderBytes = 128;

// Rounds up to a multiple: 33 to 32 gives 64, while 64 stays 64.
uint32_t RoundUp(uint32_t v, uint32_t to) { return (v + to - 1) / to * to; }

// The first shape of a shape file: where it starts and its bytes.
bool FirstShape(const std::vector<uint8_t>& sheet, uint32_t& start, uint32_t& end, std::string& error) {
  // 24 bytes are the least that hold the shape count at byte 8 and the first shape's offset at
  // byte 20. The comma form here and below sets the error and returns false.
  if (sheet.size() < 24 || LoadBE32(sheet.data() + 8) == 0) return error = "glyph sheet holds no shape", false;
  const uint32_t count = LoadBE32(sheet.data() + 8);
  start = LoadBE32(sheet.data() + 20);
  end = static_cast<uint32_t>(sheet.size());
  // The first shape ends where the second begins, as given by the offset at byte 28; a lone shape
  // runs to the end of the sheet.
  if (count > 1 && sheet.size() >= 32) end = LoadBE32(sheet.data() + 28);
  // WriteFontFile copies this range without further checks, so it must be non-empty and inside the
  // sheet.
  if (start >= end || end > sheet.size()) return error = "glyph sheet directory is damaged", false;
  return true;
}

// Refuses whatever the records can't hold. The glyphs must already be sorted by code, as only
// neighbours are compared to find repeats.
bool CheckSource(const FontSource& s, const std::vector<FontGlyph>& glyphs, std::string& error) {
  for (size_t i = 1; i < glyphs.size(); ++i)
    if (glyphs[i].code == glyphs[i - 1].code) return error = "character " + std::to_string(glyphs[i].code) + " given twice", false;
  for (const FontGlyph& g : glyphs)
    if (!s.wideRecords && (g.advance < -128 || g.advance > 127))
      return error = "advance of character " + std::to_string(g.code) + " needs 16-byte records", false;
  for (const FontKerning& k : s.kerning) {
    const bool known = std::any_of(glyphs.begin(), glyphs.end(), [&](const FontGlyph& g) { return g.code == k.code; });
    if (!known) return error = "kerning for missing character " + std::to_string(k.code), false;
    // A record keeps its pair count in one byte.
    if (std::count_if(s.kerning.begin(), s.kerning.end(), [&](const FontKerning& o) { return o.code == k.code; }) > 255)
      return error = "more than 255 kerning pairs for character " + std::to_string(k.code), false;
    // A kerning entry stores only the low byte of the code, so 300 would become 44. Wide records
    // also carry the index of their first pair.
    if (!s.wideRecords && k.code > 255) return error = "kerning of character " + std::to_string(k.code) + " needs 16-byte records", false;
  }
  return true;
}

// Bytes not set here keep the zeros the file was filled with.
void WriteHeader(const FontSource& s, uint8_t* f, uint32_t count, uint32_t kern, uint32_t image, uint32_t size) {
  StoreBE32(f + 0, FONT_MAGIC);
  // The file size is little-endian, unlike the other numbers in the header.
  StoreLE32(f + 4, size);
  StoreBE16(f + 8, 0x0161);
  StoreBE16(f + 10, static_cast<uint16_t>(count));
  StoreBE32(f + 12, s.wideRecords ? FONT_FLAG_WIDERECORDS : 0);
  f[18] = s.lineHeight[0];
  f[19] = s.lineHeight[1];
  StoreBE32(f + 20, kHeaderBytes);
  StoreBE32(f + 24, kern);
  StoreBE32(f + 28, image);
  StoreBE32(f + 32, s.colour);
  StoreBEFloat(f + 56, 1.0f);
  StoreBEFloat(f + 60, 1.0f);
  StoreBE32(f + 72, s.filter);
  StoreBE32(f + 76, s.depthMode);
}

// Kerning entries (previous, kerning, character) grouped by character in table order;
// each record gets its pair count and first index.
void WriteKerning(const FontSource& s, const std::vector<FontGlyph>& glyphs, uint32_t recordSize, uint8_t* f,
                  uint32_t kern) {
  // Runs on across all glyphs. If the first glyph has two pairs and the next has one, they get
  // first index 0 with count 2, and first index 2 with count 1.
  uint32_t pairs = 0;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    uint8_t* r = f + kHeaderBytes + i * recordSize;
    const uint32_t first = pairs;
    for (const FontKerning& k : s.kerning) {
      if (k.code != glyphs[i].code) continue;
      // Entries begin 4 bytes into the table, after the word that holds the total.
      uint8_t* e = f + kern + 4 + 4 * pairs++;
      StoreBE16(e, k.previous);
      e[2] = static_cast<uint8_t>(k.kerning);
      e[3] = static_cast<uint8_t>(k.code);
    }
    r[11] = static_cast<uint8_t>(pairs - first);
    if (recordSize == 16) StoreBE16(r + 12, static_cast<uint16_t>(first));
  }
  StoreBE32(f + kern, pairs);
}

}  // namespace

// Checks everything before touching the file, then works out all the offsets and fills in the
// parts. It sorts a copy, so the source keeps its order.
bool WriteFontFile(const FontSource& source, std::vector<uint8_t>& file, std::string& error) {
  std::vector<FontGlyph> glyphs = source.glyphs;
  std::sort(glyphs.begin(), glyphs.end(), [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
  uint32_t shapeStart = 0, shapeEnd = 0;
  if (!CheckSource(source, glyphs, error) || !FirstShape(source.sheet, shapeStart, shapeEnd, error)) return false;
  const uint32_t recordSize = source.wideRecords ? 16 : 12;
  const uint32_t tableEnd = kHeaderBytes + static_cast<uint32_t>(glyphs.size()) * recordSize;
  // Offset 0 in the header stands for no kerning table.
  const uint32_t kern = source.kerning.empty() ? 0 : RoundUp(tableEnd, 4);
  const uint32_t kernEnd = kern == 0 ? tableEnd : kern + 4 + 4 * static_cast<uint32_t>(source.kerning.size());
  // The shape keeps its place modulo 32, so pixels and palette stay aligned.
  const uint32_t image = RoundUp(kernEnd, 32) + shapeStart % 32;
  file.assign(image + (shapeEnd - shapeStart), 0);
  uint8_t* f = file.data();
  WriteHeader(source, f, static_cast<uint32_t>(glyphs.size()), kern, image, static_cast<uint32_t>(file.size()));
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const FontGlyph& g = glyphs[i];
    uint8_t* r = f + kHeaderBytes + i * recordSize;
    StoreBE16(r, g.code);
    r[2] = g.width;
    r[3] = g.height;
    StoreBE16(r + 4, g.x);
    StoreBE16(r + 6, g.y);
    // Only the low byte goes here. CheckSource has made sure that it is enough for 12-byte
    // records; wide ones hold the full advance at byte 14.
    r[8] = static_cast<uint8_t>(g.advance);
    r[9] = static_cast<uint8_t>(g.xOffset);
    r[10] = static_cast<uint8_t>(g.yOffset);
    if (recordSize == 16) StoreBE16(r + 14, static_cast<uint16_t>(g.advance));
  }
  // Fills in the pair counts and first indices, which stay zero in a font without kerning.
  if (kern != 0) WriteKerning(source, glyphs, recordSize, f, kern);
  std::memcpy(f + image, source.sheet.data() + shapeStart, shapeEnd - shapeStart);
  return true;
}

}  // namespace kestrel::tools
