// Seeds of HudLayout_fuzz and RichText_fuzz: the demo disc's HUD layout and art files
// (written from their sources by the HUD file writer) behind the byte of each layout
// type, and rich texts with icons, buttons, bars and markup left open.

#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/HudXmlWriter.h"

namespace {

void WriteHudFile(const std::string& folder, const std::string& name, char type, const char* source) {
  std::ifstream in(std::string(KESTREL_SOURCE_DIR "/demo/data/hud/") + source, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string xml, error;
  if (text.empty() || !kestrel::tools::WriteHudXml(text, xml, error)) return;
  const std::string input = type + xml;
  kestrel::fuzz::WriteSeed(folder, name, input.data(), input.size());
}

void MakeHudLayoutSeeds(const std::string& folder) {
  WriteHudFile(folder, "shared_art", 0, "shared/hudart2.src.xml");
  WriteHudFile(folder, "shared_layout", 0, "shared/hud2.src.xml");
  WriteHudFile(folder, "single_player", 0, "SP/hud2.src.xml");
  WriteHudFile(folder, "multiplayer_two", 1, "MP/hudMP.src.xml");
  WriteHudFile(folder, "multiplayer_quarters", 5, "MP/hudMP.src.xml");
}

void MakeRichTextSeeds(const std::string& folder) {
  const char* texts[] = {
      "\x60Press [>0x406089A4] to use|then [$tutorial_icons] look around",
      "\x20" "a very long sentence whose words fill more than the width of the box they are in ",
      "\x40[unclosed tag and | a bar",
      "\x30[$aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa] too long",
  };
  int index = 0;
  for (const char* text : texts) {
    const std::string input(text);
    kestrel::fuzz::WriteSeed(folder, "text" + std::to_string(index++), input.data(), input.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_hudLayoutSeeds, "HudLayout", MakeHudLayoutSeeds);
KESTREL_FUZZ_SEEDS(g_richTextSeeds, "RichText", MakeRichTextSeeds);
