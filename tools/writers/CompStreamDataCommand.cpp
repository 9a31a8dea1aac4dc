// kestrel-pack compstream SOURCE comp_stream_data.xml: writes the world's streaming
// table from its readable source; see CompStreamDataWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/CompStreamDataWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunCompStream(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("compstream", input, text)) return 1;
  CompStreamDataSource source;
  std::string error;
  if (!ParseCompStreamSource(text, source, error)) {
    std::fprintf(stderr, "kestrel-pack compstream: %s: %s\n", input, error.c_str());
    return 1;
  }
  const std::string xml = WriteCompStreamData(source);
  return WriteBinaryFile("compstream", output, std::vector<uint8_t>(xml.begin(), xml.end())) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_compStreamCommand, "compstream", "streaming table source -> comp_stream_data.xml",
                     RunCompStream);

}  // namespace kestrel::tools
