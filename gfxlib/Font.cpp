// The bitmap font library: character lookup, kerning, and the walk along a text that
// both drawing and measuring share. Drawing goes through the installed driver.

#include "gfxlib/Font.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Vesk.h"

namespace {

// Stands in for a missing driver, so FONTcurrentdriver can be dereferenced without a null test.
// Its hooks are null, and callers test each hook before using it.
const FONTDRIVER kNullDriver{};  // draws nothing

bool WideRecords(const FONT* font) { return (font->flags & FONT_FLAG_WIDERECORDS) != 0; }
int RecordSize(const FONT* font) { return WideRecords(font) ? 16 : 12; }
const uint8_t* Bytes(const FONT* font) { return reinterpret_cast<const uint8_t*>(font); }
const uint8_t* CharTable(const FONT* font) { return Bytes(font) + font->charTable; }

// The record size depends on the font's flag, so the address is computed in bytes. In a font of
// 12-byte records, index 33 lies 396 bytes into the table.
const FONTCHAR* Record(const FONT* font, int index) {
  return reinterpret_cast<const FONTCHAR*>(CharTable(font) + index * RecordSize(font));
}

// The record of exactly `code`: the record at index code - 32 when it holds the code,
// else a binary search.
const FONTCHAR* Lookup(const FONT* font, uint32_t code) {
  const uint32_t count = font->count;
  // Codes below 32 have no direct slot (the index would wrap).
  if (code >= 32 && code - 32 < count) {
    // In a font whose records run without gaps from code 32, 'A' (65) is found at index 33 at
    // once. The code is compared because a font with gaps holds another character there.
    const FONTCHAR* r = Record(font, static_cast<int>(code - 32));
    if (r->code == code) return r;
  }
  return FONT_bsearch(code, CharTable(font), static_cast<int>(count), RecordSize(font));
}

// Code 127 sits at index 95 when the table has no gaps, so that slot is tried before searching.
// Null when the font has no such record.
const FONTCHAR* Fallback(const FONT* font) {
  if (font->count >= 96) {
    const FONTCHAR* r = Record(font, 95);
    if (r->code == 127) return r;
  }
  return FONT_bsearch(127, CharTable(font), font->count, RecordSize(font));
}

// The record drawn for `code`: its own, its other case's, or code 127's.
const FONTCHAR* FindRecord(const FONT* font, uint32_t code) {
  const FONTCHAR* r = Lookup(font, code);
  if (r == nullptr) {
    const uint32_t other = FONT_switchcase(code);
    if (other != 0) r = Lookup(font, other);
  }
  return r != nullptr ? r : Fallback(font);
}

int Advance(const FONT* font, const FONTCHAR* record) {
  return WideRecords(font) ? static_cast<int>(record->wideAdvance) : record->advance;
}

// One pass along a text. `Glyph` receives each record with its pen position.
template <typename Char, typename Glyph>
void Walk(const FONT* font, float x, float y, const Char* text, Glyph&& glyph) {
  // Kerning moves the pen before the glyph and the advance moves it after. With scale 2, an
  // advance of 10 and a kerning of -2, the first glyph is at x = 0 and the second at 20 - 4 = 16.
  const float startX = x;
  const float scaleX = font->scaleX, scaleY = font->scaleY;
  uint32_t previous = 0;
  for (; *text != 0; ++text) {
    const uint32_t c = static_cast<uint32_t>(*text);
    const FONTCHAR* r = Lookup(font, c);
    // Code 10 breaks the line only when the font has no record for it; otherwise it is drawn like
    // another character.
    if (r == nullptr && c == 10) {
      x = startX;
      // Whole pixels down, truncated as a float: no scale can overflow a conversion.
      y += std::trunc(static_cast<float>(font->lineHeight[0] + font->lineHeight[1]) * scaleY);
      // Zero means no previous character, so the first glyph of a line is not kerned against the
      // end of the last one.
      previous = 0;
      continue;
    }
    if (r == nullptr) r = FindRecord(font, c);
    if (r == nullptr) continue;  // neither the code, its other case nor 127
    x += static_cast<float>(FONT_getkern(font, r, previous)) * scaleX;
    glyph(r, x, y);
    x += static_cast<float>(Advance(font, r)) * scaleX;
    // Kerning goes by the code in the text, even when another record was drawn for it. A skipped
    // character does not get here and leaves the previous code as it was.
    previous = c;
  }
}

// Uses the extension's batch hook when there is one, otherwise the driver's hook for single
// glyphs. Both paths lie between startdraw and enddraw.
template <typename Char>
void DrawText(FONT* font, float x, float y, const Char* text) {
  const FONTDRIVER* driver = FONTcurrentdriver;
  const auto drawarray = FONTcurrentdriverext.drawarray;
  if (driver->startdraw) driver->startdraw(font);
  FONTDRAWENTRY batch[FONT_DRAW_BATCH];
  int used = 0;
  Walk(font, x, y, text, [&](const FONTCHAR* r, float px, float py) {
    if (drawarray == nullptr) {
      if (driver->draw) driver->draw(font, r, px, py);
      return;
    }
    batch[used++] = FONTDRAWENTRY{r, px, py};
    if (used == FONT_DRAW_BATCH) {
      drawarray(font, batch, used);
      used = 0;
    }
  });
  // Sends the last, partly filled batch; it must go out before enddraw.
  if (used > 0) drawarray(font, batch, used);
  if (driver->enddraw) driver->enddraw(font);
}

// Measures the box around the glyph rectangles, relative to a pen starting at 0, 0. Advances count
// only as far as they place later glyphs. Each output pointer may be null.
template <typename Char>
void GetRect(FONT* font, const Char* text, float* x, float* y, float* w, float* h) {
  float minX = 1e7f, minY = 1e7f, maxX = -1e7f, maxY = -1e7f;
  const float scaleX = font->scaleX, scaleY = font->scaleY;
  bool any = false;
  Walk(font, 0.0f, 0.0f, text, [&](const FONTCHAR* r, float px, float py) {
    const float x0 = px + static_cast<float>(r->xOffset) * scaleX;
    const float y0 = py + static_cast<float>(r->yOffset) * scaleY;
    const float x1 = x0 + static_cast<float>(r->width) * scaleX;
    const float y1 = y0 + static_cast<float>(r->height) * scaleY;
    minX = x0 < minX ? x0 : minX;
    minY = y0 < minY ? y0 : minY;
    maxX = x1 > maxX ? x1 : maxX;
    maxY = y1 > maxY ? y1 : maxY;
    any = true;
  });
  // When no glyph was visited the limits still hold their starting values, so zeros are returned
  // instead of a width of -2e7.
  if (x) *x = any ? minX : 0.0f;
  if (y) *y = any ? minY : 0.0f;
  if (w) *w = any ? maxX - minX : 0.0f;
  if (h) *h = any ? maxY - minY : 0.0f;
}

}  // namespace

const FONTDRIVER* FONTcurrentdriver = &kNullDriver;
FONTDRIVEREXT FONTcurrentdriverext{};
FONT* FONTstand = nullptr;

void FONT_installdriver(const FONTDRIVER* driver) { FONTcurrentdriver = driver ? driver : &kNullDriver; }

void FONT_installdriverextensions(const FONTDRIVEREXT* extensions) {
  // Cleared first, so entries beyond the size given by the caller stay null instead of keeping the
  // previous driver's hooks.
  FONTcurrentdriverext = FONTDRIVEREXT{};
  if (extensions == nullptr) return;
  // The size word says how much the caller has; never copy more than the table holds.
  size_t bytes = extensions->size;
  if (bytes > sizeof(FONTDRIVEREXT)) bytes = sizeof(FONTDRIVEREXT);
  std::memcpy(&FONTcurrentdriverext, extensions, bytes);
}

void FONT_init() {
  if (FONTstand != nullptr) return;
  FONTstand = FONT_create(FONTstandfile());
  VESK_addexit(FONT_restore);
}

// Also removes itself from the exit list, so a later FONT_init can register it afresh.
void FONT_restore() {
  if (FONTstand != nullptr) FONT_destroy(FONTstand);
  FONTstand = nullptr;
  VESK_removeexit(FONT_restore);
}

// The font is the file's own memory, used in place and not copied, so the file must outlive the
// font. FONT_destroy likewise only tells the driver and frees nothing itself.
FONT* FONT_create(void* file) {
  FONT* font = static_cast<FONT*>(file);
  if (font != nullptr && FONTcurrentdriver->createfont) FONTcurrentdriver->createfont(font);
  return font;
}

void FONT_destroy(FONT* font) {
  if (font != nullptr && FONTcurrentdriver->destroyfont) FONTcurrentdriver->destroyfont(font);
}

void FONT_drawtexta(FONT* font, float x, float y, const char* text) {
  // The cast to unsigned char keeps codes from 128 to 255 positive. A signed 0xE9 would widen to
  // 0xFFFFFFE9 and match no record.
  DrawText(font, x, y, reinterpret_cast<const unsigned char*>(text));
}

void FONT_drawtextw(FONT* font, float x, float y, const uint16_t* text) { DrawText(font, x, y, text); }

void FONT_drawtextfa(FONT* font, float x, float y, const char* format, ...) {
  char buffer[FONT_FORMAT_BUFFER_BYTES];
  va_list arguments;
  va_start(arguments, format);
  // Longer results are cut to fit the buffer and still end with a zero.
  std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  FONT_drawtexta(font, x, y, buffer);
}

void FONT_getrecta(FONT* font, const char* text, float* x, float* y, float* w, float* h) {
  GetRect(font, reinterpret_cast<const unsigned char*>(text), x, y, w, h);
}

void FONT_getrectw(FONT* font, const uint16_t* text, float* x, float* y, float* w, float* h) {
  GetRect(font, text, x, y, w, h);
}

int FONT_getkern(const FONT* font, const FONTCHAR* record, uint32_t previous) {
  const uint32_t table = font->kernTable;
  if (table == 0 || previous == 0) return 0;
  const uint8_t* kern = Bytes(font) + table;
  if (WideRecords(font)) {
    // Wide records each own a run of four-byte pairs after the table's first word. A firstKern of
    // 5 starts at byte 4 + 20 = 24.
    const uint8_t* pair = kern + 4 + 4 * uint32_t{record->firstKern};
    for (int i = 0; i < record->kernCount; ++i, pair += 4)
      if (kestrel::LoadBE16(pair) == previous) return static_cast<int8_t>(pair[2]);
    return 0;
  }
  // 12-byte records: one table of (previous, kerning, character) entries.
  const uint32_t entries = kestrel::LoadBE32(kern);
  const uint32_t code = record->code;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint8_t* e = kern + 4 + 4 * i;
    // The character is stored in one byte, so only codes up to 255 can match here. The kerning
    // byte is signed: 0xFE means -2.
    if (e[3] == code && kestrel::LoadBE16(e) == previous) return static_cast<int8_t>(e[2]);
  }
  return 0;
}

uint32_t FONT_switchcase(uint32_t code) {
  if (code >= 'A' && code <= 'Z') return code + 32;
  if (code >= 'a' && code <= 'z') return code - 32;
  // Latin-1 letters also differ by 32, so 0xC9 pairs with 0xE9. The multiplication and division
  // signs, 0xD7 and 0xF7, are left out because they are not letters; they return 0, as do 0xDF and
  // 0xFF.
  if ((code >= 0xC0 && code <= 0xD6) || (code >= 0xD8 && code <= 0xDE)) return code + 32;
  if ((code >= 0xE0 && code <= 0xF6) || (code >= 0xF8 && code <= 0xFE)) return code - 32;
  return 0;
}

// Records must be in ascending order of code. Among 32, 65, 66 and 127, a search for 66 looks at
// index 1, moves low to 2 and finds it there. A count of zero makes high -1, so the loop is
// skipped and null is returned.
const FONTCHAR* FONT_bsearch(uint32_t code, const void* table, int count, int recordSize) {
  const uint8_t* base = static_cast<const uint8_t*>(table);
  int low = 0, high = count - 1;
  while (low <= high) {
    const int middle = low + (high - low) / 2;
    const FONTCHAR* r = reinterpret_cast<const FONTCHAR*>(base + middle * recordSize);
    const uint32_t here = r->code;
    if (here == code) return r;
    if (here < code) low = middle + 1;
    else high = middle - 1;
  }
  return nullptr;
}

