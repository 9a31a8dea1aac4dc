// kestrel-pack movie SOURCE MOVIE: a MAD or VP6 movie of generated pictures from a
// readable source ("mad WIDTH HEIGHT" or "vp6 WIDTH HEIGHT", "rate FPS", "scale Q",
// "frames N", "pattern KMEE...", "tone HZ").

#include <cstdio>
#include <string>

#include "tools/writers/MovieWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunMovie(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("movie", input, text)) return 1;
  MovieSource source;
  std::string error;
  if (!ParseMovieSource(text, source, error)) {
    std::fprintf(stderr, "kestrel-pack movie: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("movie", output, WriteMovie(source)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_movieCommand, "movie", "movie source -> MAD or VP6 movie file (.vp6)", RunMovie);

}  // namespace kestrel::tools
