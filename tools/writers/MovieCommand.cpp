// kestrel-pack movie SOURCE MOVIE: a MAD movie of generated pictures from a readable
// source ("mad WIDTH HEIGHT", "rate FPS", "scale Q", "frames N", "pattern KMEE...").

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
  MadMovieSource source;
  std::string error;
  if (!ParseMadMovieSource(text, source, error)) {
    std::fprintf(stderr, "kestrel-pack movie: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("movie", output, WriteMadMovie(source)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_movieCommand, "movie", "movie source -> MAD movie file (.vp6)", RunMovie);

}  // namespace kestrel::tools
