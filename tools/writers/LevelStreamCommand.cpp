// kestrel-pack levelstream DESCRIPTION level_a.str: builds a level resource stream from
// its text description (the form is described in LevelStreamWriter.h).

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunLevelStream(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("levelstream", input, text)) return 1;
  LevelStreamDescription description;
  std::string error;
  const std::string folder = std::filesystem::path(input).parent_path().string();
  if (!ParseLevelStreamText(text, input, folder, &description, &error)) {
    std::fprintf(stderr, "kestrel-pack levelstream: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> stream = BuildLevelStream(description);
  return WriteBinaryFile("levelstream", output, stream) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_levelStreamCommand, "levelstream",
                     "level description (text) -> level resource stream (level_a.str)",
                     RunLevelStream);

}  // namespace kestrel::tools
