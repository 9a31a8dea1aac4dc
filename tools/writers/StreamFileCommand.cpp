// kestrel-pack stream SOURCE FILE: builds a streamed-sound file ("SCHl"/"SCDl" chunks)
// from its readable source and the WAV file it names; see StreamFileWriter.h.

#include <cstdio>
#include <filesystem>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/StreamFileWriter.h"

namespace kestrel::tools {

namespace {

int RunStreamFile(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("stream", input, text)) return 1;
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildStreamFile(text, std::filesystem::path(input).parent_path(), image, error)) {
    std::fprintf(stderr, "kestrel-pack stream: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("stream", output, image) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_streamFileCommand, "stream", "stream source and WAV file -> streamed sound (SCHl/SCDl)",
                     RunStreamFile);

}  // namespace kestrel::tools
