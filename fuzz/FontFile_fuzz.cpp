// Arbitrary bytes as a bitmap font file, copied into console memory of exactly its
// size as the HUD's font manager loads one: a file the check accepts is made a font
// and every character code, a wide text and a text of every byte are measured and
// drawn (the default driver walks the records, kerning and placement and draws
// nothing). Nothing may read outside the file.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/VOP.h"
#include "gfxlib/Font.h"

namespace {

void DrawTexts(FONT* font) {
  char bytes[256];
  for (int i = 0; i < 255; ++i) bytes[i] = static_cast<char>(i + 1);
  bytes[255] = '\0';
  uint16_t wide[130];
  for (int i = 0; i < 129; ++i) wide[i] = static_cast<uint16_t>(i * 509 + 1);
  wide[129] = 0;
  float x = 0, y = 0, w = 0, h = 0;
  FONT_getrecta(font, bytes, &x, &y, &w, &h);
  FONT_getrecta(font, "AV To\tWa\n", &x, &y, &w, &h);
  FONT_getrectw(font, wide, &x, &y, &w, &h);
  FONT_drawtexta(font, 10.0f, 20.0f, bytes);
  FONT_drawtextw(font, 10.0f, 20.0f, wide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (VOP_startmemory(), FONT_init(), true);
  (void)started;
  if (size == 0 || size > (1u << 20)) return 0;
  void* file = VOP_allocalign("fuzz font", static_cast<int32_t>(size), 32, 0);
  if (file == nullptr) return 0;
  std::memcpy(file, data, size);
  if (FONT_check(file, static_cast<uint32_t>(size), "fuzz/font.fnt")) {
    FONT* font = FONT_create(file);
    if (font != nullptr) {
      DrawTexts(font);
      FONT_destroy(font);
    }
  }
  VOP_free(file);
  return 0;
}
