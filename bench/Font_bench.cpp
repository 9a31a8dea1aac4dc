// Glyphs per second through the font library and the console driver, CPU side: the
// walk along a text (lookup, kerning, batching) handing batches to a driver that
// keeps nothing, and the console driver writing each batch's quads into the FIFO.

#include <benchmark/benchmark.h>

#include <string>

#include "core/VOP.h"
#include "gfxlib/Font.h"
#include "gfxlib/ZQGLFont.h"
#include "platform/gx/GX.h"

namespace {

constexpr int kGlyphs = 1000;

std::string Text() {
  std::string text;
  while (text.size() < kGlyphs) text += "The quick brown fox jumps over the lazy dog 0123456789! ";
  text.resize(kGlyphs);
  return text;
}

void Discard(FONT*, const FONTDRAWENTRY* entries, int count) { benchmark::DoNotOptimize(entries[count - 1].x); }

void Font_LibraryWalk(benchmark::State& state) {
  VOP_startmemory();
  FONT_installdriver(nullptr);
  const FONTDRIVEREXT discard{sizeof(FONTDRIVEREXT), &Discard, nullptr, nullptr};
  FONT_installdriverextensions(&discard);
  FONT* font = FONT_create(FONTstandfile());
  const std::string text = Text();
  for (auto _ : state) FONT_drawtexta(font, 10, 10, text.c_str());
  state.SetItemsProcessed(state.iterations() * kGlyphs);
  FONT_installdriverextensions(nullptr);
}
BENCHMARK(Font_LibraryWalk);

void Font_ConsoleDriverQuads(benchmark::State& state) {
  VOP_startmemory();
  static void* fifo = VOP_allocalign("bench fifo", 1 << 20, 32, 0);
  GXInit(fifo, 1 << 20);
  FONT_installdriver(&ZQGL::ZQGLFont::kDriver);
  FONT* font = FONT_create(FONTstandfile());
  FONTDRAWENTRY batch[FONT_DRAW_BATCH];
  const std::string text = Text();
  for (int i = 0; i < FONT_DRAW_BATCH; ++i) {
    FONTDRAWENTRY& e = batch[i];
    e.record = reinterpret_cast<const FONTCHAR*>(reinterpret_cast<uint8_t*>(font) + font->charTable +
                                                 12 * (static_cast<uint8_t>(text[i]) - 32));
    e.x = static_cast<float>(8 * i);
    e.y = 10;
  }
  ZQGL::ZQGLFont::startdraw(font);  // vertex format 7 for the command processor
  for (auto _ : state) ZQGL::ZQGLFont::drawarray(font, batch, FONT_DRAW_BATCH);
  ZQGL::ZQGLFont::enddraw(font);
  GXDrawDone();
  FONT_destroy(font);
  FONT_installdriver(nullptr);
  state.SetItemsProcessed(state.iterations() * FONT_DRAW_BATCH);
}
BENCHMARK(Font_ConsoleDriverQuads);

}  // namespace
