// kestrel-pack staticobjects SOURCE level_a.str: builds a level resource stream holding
// static-object types and their mesh images; see StaticObjectWriter.h for the source.

#include <cstdio>
#include <filesystem>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/StaticObjectWriter.h"

namespace kestrel::tools {

namespace {

// Parses a static-object source into a level stream description and writes the stream built from
// it. For each mesh line the parser calls back for the image, which is read as raw bytes from the
// source's own folder. The stream is built only after the whole source has parsed, so a bad line
// returns 1 and leaves the output untouched.
int RunStaticObjects(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("staticobjects", input, text)) return 1;
  const std::filesystem::path folder = std::filesystem::path(input).parent_path();
  const StaticObjectFileLoader loadFile = [&](const std::string& file, std::vector<uint8_t>& bytes,
                                              std::string& error) {
    const std::filesystem::path path = folder / file;
    // The path has to be in this message, because the parser adds only the source line to it.
    if (!ReadFileBytes(path, bytes)) return error = "cannot read " + path.string(), false;
    return true;
  };
  LevelStreamDescription description;
  std::string error;
  if (!AppendStaticObjectRecords(text, loadFile, description, error)) {
    std::fprintf(stderr, "kestrel-pack staticobjects: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("staticobjects", output, BuildLevelStream(description)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_staticObjectsCommand, "staticobjects",
                     "static-object types (text) -> level resource stream with their records and meshes",
                     RunStaticObjects);

}  // namespace kestrel::tools
