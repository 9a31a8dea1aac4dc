// Seeds of VyxMovie_fuzz: the display-side fixtures of the vui tests (a menu movie
// with shapes, text, a sprite, a mask and buttons, and the movie it imports from),
// assembled by kestrel-pack vyx's writer.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "platform/arena/ByteSwap.h"
#include "tools/writers/VyxWriter.h"

namespace {

void MakeVyxMovieSeeds(const std::string& folder) {
  for (const char* name : {"menu", "shared"}) {
    std::ifstream in(std::string(KESTREL_SOURCE_DIR "/tests/vui/fixtures/") + name + ".vyxs");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> data, constants;
    std::string error;
    if (!kestrel::tools::AssembleVyx(text.str(), data, constants, error)) continue;
    std::vector<uint8_t> movie(4);
    kestrel::StoreBE32(movie.data(), static_cast<uint32_t>(data.size()));
    movie.insert(movie.end(), data.begin(), data.end());
    movie.insert(movie.end(), constants.begin(), constants.end());
    kestrel::fuzz::WriteSeed(folder, name, movie.data(), movie.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_vyxMovieSeeds, "VyxMovie", MakeVyxMovieSeeds);
