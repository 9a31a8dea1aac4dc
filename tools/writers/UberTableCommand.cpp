// kestrel-pack ubr SOURCE FILE and kestrel-pack bus SOURCE FILE: build a level's
// alias table (audio.ubr) and bus table (audio.bus) from their readable sources; see
// UberTableWriter.h for the lines.

#include <cstdio>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/UberTableWriter.h"

namespace kestrel::tools {

namespace {

int RunUberTable(const char* command, UberTableKind kind, const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile(command, input, text)) return 1;
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildUberTable(text, kind, image, error)) {
    std::fprintf(stderr, "kestrel-pack %s: %s: %s\n", command, input, error.c_str());
    return 1;
  }
  return WriteBinaryFile(command, output, image) ? 0 : 1;
}

int RunAliasTable(const char* input, const char* output) {
  return RunUberTable("ubr", UberTableKind::kAlias, input, output);
}

int RunBusTable(const char* input, const char* output) { return RunUberTable("bus", UberTableKind::kBus, input, output); }

}  // namespace

KESTREL_PACK_COMMAND(g_aliasTableCommand, "ubr", "alias source -> alias table (audio.ubr)", RunAliasTable);
KESTREL_PACK_COMMAND(g_busTableCommand, "bus", "bus source -> bus table (audio.bus)", RunBusTable);

}  // namespace kestrel::tools
