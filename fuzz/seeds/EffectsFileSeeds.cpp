// Seeds of EffectsFile_fuzz: definitions the effects writer makes (a one-channel chain
// of every filter kind, splitters and a mixer over two and four channels) and the demo
// level's audiofx0.fx from its source.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/FxFileWriter.h"
#include "tools/writers/PackFiles.h"

namespace {

// Builds one effects image from its text and saves it as a seed. When the writer rejects the text,
// the error is dropped and no seed appears under that name, while the other seeds are still made.
void WriteSource(const std::string& folder, const std::string& name, const std::string& source) {
  std::vector<uint8_t> image;
  std::string error;
  if (kestrel::tools::BuildFxFile(source, image, error)) kestrel::fuzz::WriteSeed(folder, name, image.data(), image.size());
}

void MakeEffectsFileSeeds(const std::string& folder) {
  // The connect lines set the signal path, w through a to g in one line, and g carries out=1 as
  // the end of the chain.
  WriteSource(folder, "chain",
              "graph 1\nmodule w source\nmodule a lowpass1 cutoff=3000 gain=256\nmodule b lowpass cutoff=5000\n"
              "module c highpass cutoff=200\nmodule d bandpass low=300 high=3000\n"
              "module e resonator centre=800 bandwidth=200 gain=256\nmodule f allpass feedback=100 delay=30\n"
              "module g amplifier gain=200 out=1\nconnect w a\nconnect a b\nconnect b c\nconnect c d\nconnect d e\n"
              "connect e f\nconnect f g\n");
  // The first graph splits w into s:1 and s:2, which meet again at inputs 1 and 2 of the mixer.
  // The second reuses the names w and s, so module names belong to their own graph, and it ends at
  // the splitter itself with out=1,2.
  WriteSource(folder, "split_mix",
              "graph 1\nmodule w source\nmodule s splitter\nmodule a amplifier gain=128\nmodule b allpass feedback=90 "
              "delay=20\nmodule m mixer out=1\nconnect w s\nconnect s:1 a\nconnect s:2 b\nconnect a m:1\nconnect b m:2\n"
              "graph 4\nmodule w source\nmodule s splitter out=1,2\nconnect w s\n");
  std::string text;
  const std::string source = std::string(KESTREL_SOURCE_DIR) + "/demo/data/2/2_1/sound/audiofx0.fx.txt";
  // If the demo source can't be read, only this seed is left out.
  if (kestrel::tools::ReadTextFile("fx", source.c_str(), text)) WriteSource(folder, "demo", text);
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_effectsFileSeeds, "EffectsFile", MakeEffectsFileSeeds);
