// kestrel-pack streamarchive SOURCE ARCHIVE: builds a level stream archive (a BIG
// archive of streamed sounds played by entry number) from its list of entries and
// their stream sources; see StreamFileWriter.h.

#include <cstdio>
#include <filesystem>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/StreamFileWriter.h"

namespace kestrel::tools {

namespace {

int RunStreamArchive(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("streamarchive", input, text)) return 1;
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildStreamArchive(text, std::filesystem::path(input).parent_path(), image, error)) {
    std::fprintf(stderr, "kestrel-pack streamarchive: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("streamarchive", output, image) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_streamArchiveCommand, "streamarchive",
                     "entry list and stream sources -> level stream archive (Str.ast)", RunStreamArchive);

}  // namespace kestrel::tools
