// kestrel-pack vyxpackage SOURCE MOVIE.big: assembles a vector-UI movie from its
// readable source (VyxWriter.h) into the package the front end loads (VyxPackageWriter.h),
// its members named after the package's file name: the movie, its constants and its
// shapes' models (VyxShapeModels.h).

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/VyxPackageWriter.h"
#include "tools/writers/VyxShapeModels.h"
#include "tools/writers/VyxWriter.h"

namespace kestrel::tools {

namespace {

int RunVyxPackage(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("vyxpackage", input, text)) return 1;
  VyxPackage package;
  package.baseName = std::filesystem::path(output).stem().string();
  std::string error;
  std::vector<uint8_t> archive;
  VyxMovieOutput movie;
  bool written = AssembleVyx(text, movie, error);
  if (written) {
    package.data = std::move(movie.data);
    package.constants = std::move(movie.constants);
    written = WriteVyxShapeModels(movie.shapes, package.models, error) && WriteVyxPackage(package, archive, error);
  }
  if (!written) {
    std::fprintf(stderr, "kestrel-pack vyxpackage: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("vyxpackage", output, archive) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_vyxPackageCommand, "vyxpackage",
                     "movie assembly source -> vector-UI movie package (.big with the movie's members)",
                     RunVyxPackage);

}  // namespace kestrel::tools
