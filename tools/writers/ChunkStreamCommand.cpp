// kestrel-pack chunks SOURCE FILE: builds chunk-stream data from its readable source;
// see ChunkStreamWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/ChunkStreamWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunChunks(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("chunks", input, text)) return 1;
  std::vector<uint8_t> stream;
  std::string error;
  if (!ParseChunkSource(text, stream, error)) {
    std::fprintf(stderr, "kestrel-pack chunks: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("chunks", output, stream) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_chunksCommand, "chunks", "chunk source -> chunk-stream data (little-endian chunks)", RunChunks);

}  // namespace kestrel::tools
