// kestrel-pack levelstream DESCRIPTION level_a.str: builds a level resource stream from
// its text description (the form is described in LevelStreamWriter.h).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PackCommand.h"

namespace kestrel::tools {

namespace {

int RunLevelStream(const char* input, const char* output) {
  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kestrel-pack levelstream: cannot open %s\n", input);
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  LevelStreamDescription description;
  std::string error;
  const std::string folder = std::filesystem::path(input).parent_path().string();
  if (!ParseLevelStreamText(text, input, folder, &description, &error)) {
    std::fprintf(stderr, "kestrel-pack levelstream: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> stream = BuildLevelStream(description);
  std::ofstream out(output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(stream.data()),
            static_cast<std::streamsize>(stream.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "kestrel-pack levelstream: cannot write %s\n", output);
    return 1;
  }
  return 0;
}

}  // namespace

KESTREL_PACK_COMMAND(g_levelStreamCommand, "levelstream",
                     "level description (text) -> level resource stream (level_a.str)",
                     RunLevelStream);

}  // namespace kestrel::tools
