// kestrel-pack vyx SOURCE MOVIE.vyx: assembles a vector-UI movie from its readable
// source (VyxWriter.h) into MOVIE.vyx and, beside it, MOVIE.const.

#include <cstdio>
#include <string>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/VyxWriter.h"

namespace kestrel::tools {

namespace {

int RunVyx(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("vyx", input, text)) return 1;
  std::vector<uint8_t> data;
  std::vector<uint8_t> constants;
  std::string error;
  if (!AssembleVyx(text, data, constants, error)) {
    std::fprintf(stderr, "kestrel-pack vyx: %s: %s\n", input, error.c_str());
    return 1;
  }
  std::string constantsPath = output;
  const size_t dot = constantsPath.rfind('.');
  if (dot != std::string::npos && constantsPath.find('/', dot) == std::string::npos) constantsPath.resize(dot);
  constantsPath += ".const";
  return WriteBinaryFile("vyx", output, data) && WriteBinaryFile("vyx", constantsPath.c_str(), constants) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_vyxCommand, "vyx", "movie assembly source -> vector-UI movie (.vyx and .const beside it)",
                     RunVyx);

}  // namespace kestrel::tools
