// The XML data layer beside a bare expat parse of the same document in the same run.
// The layer adds the game allocator under expat, a CRC-32 of every upper-cased
// element name, the root table lookup and the reader dispatch; the bare parse uses
// the C library's allocator and a start callback that only counts.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/Services.h"
#include "core/XmlParser.h"
#include "core/XmlReader.h"

namespace {

// A HUD-layout-shaped document: a few hundred objects, each with attributes and a
// couple of child elements, about 200 KB.
const std::string& Document() {
  static const std::string document = [] {
    std::string text = "<?xml version=\"1.0\"?>\n<HUD>\n";
    char line[512];
    for (int i = 0; i < 600; ++i) {
      std::snprintf(
          line, sizeof line,
          "  <Object Name=\"hud_object_%d\" Parent=\"hud_root\" Layer=\"%d\" "
          "Width=\"%d.5\" Height=\"%d.25\" Visible=\"1\">\n"
          "    <Sprite Texture=\"hudart_%d\" U0=\"0.0\" V0=\"0.0\" U1=\"1.0\" V1=\"1.0\"/>\n"
          "    <Colour R=\"255\" G=\"%d\" B=\"%d\" A=\"200\"/>\n"
          "    <Align Horizontal=\"centre\" Vertical=\"top\" X=\"%d\" Y=\"%d\"/>\n"
          "  </Object>\n",
          i, i % 8, 32 + i % 64, 16 + i % 32, i % 40, i % 256, (i * 7) % 256, i % 640, i % 448);
      text += line;
    }
    text += "</HUD>\n";
    return text;
  }();
  return document;
}

uint64_t g_elements = 0;

bool CountStart(const Xml::Parser&, uint32_t, const char*, const char**) {
  ++g_elements;
  return true;
}
bool CountEnd(const Xml::Parser&, uint32_t, const char*) { return true; }

void XMLCALL BareStart(void* user, const XML_Char*, const XML_Char**) {
  ++*static_cast<uint64_t*>(user);
}
void XMLCALL BareEnd(void*, const XML_Char*) {}

void BM_XmlBufferReader(benchmark::State& state) {
  const std::string& document = Document();
  const kestrel::core::Services saved = kestrel::core::g_services;
  kestrel::core::g_services.xmlHudHandler = {CountStart, CountEnd};
  for (auto _ : state) {
    g_elements = 0;
    const bool parsed = Xml::BufferReader(document.data(), static_cast<uint32_t>(document.size()),
                                          Xml::kParseModeFinal, "bench.xml");
    if (!parsed) state.SkipWithError("the document did not parse");
    benchmark::DoNotOptimize(g_elements);
  }
  kestrel::core::g_services = saved;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_XmlBufferReader);

void BM_BareExpat(benchmark::State& state) {
  const std::string& document = Document();
  for (auto _ : state) {
    uint64_t elements = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &elements);
    XML_SetElementHandler(parser, BareStart, BareEnd);
    if (XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) !=
        XML_STATUS_OK)
      state.SkipWithError("the document did not parse");
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(elements);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}
BENCHMARK(BM_BareExpat);

}  // namespace
