// kestrel-pack loc SOURCE IMAGE: builds a locale string image (".loc") from its
// readable source; see LocaleWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/LocaleWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunLocale(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("loc", input, text)) return 1;
  LocaleSource source;
  std::vector<uint8_t> image;
  std::string error;
  if (!ParseLocaleSource(text, source, error) || !WriteLocaleImage(source, image, error)) {
    std::fprintf(stderr, "kestrel-pack loc: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("loc", output, image) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_localeCommand, "loc", "locale text source -> locale string image (.loc)", RunLocale);

}  // namespace kestrel::tools
