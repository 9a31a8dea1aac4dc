// kestrel-pack staticmesh SOURCE FILE: builds a static-mesh image from its readable
// source; see StaticMeshWriter.h for the source's lines.

#include <cstdio>
#include <filesystem>

#include "tools/writers/ModelWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/StaticMeshWriter.h"

namespace kestrel::tools {

namespace {

// Turns a static-mesh source into an image file in two steps: the parser fills a mesh description,
// calling back for the file on each model line, and the image writer then lays that description
// out. The callback looks files up beside the source, not in the working directory, and builds the
// model bytes in memory. A read, parse or layout failure returns 1 before the output is written.
int RunStaticMesh(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("staticmesh", input, text)) return 1;
  const std::filesystem::path folder = std::filesystem::path(input).parent_path();
  const StaticMeshModelLoader loadModel = [&](const std::string& file, std::vector<uint8_t>& model,
                                              std::string& error) {
    std::string source;
    const std::string path = (folder / file).string();
    if (!ReadTextFile("staticmesh", path.c_str(), source)) return error = "cannot read " + path, false;
    ModelSource parsed;
    if (!ParseModelSource(source, parsed, error)) return error = path + ": " + error, false;
    // An empty result counts as failure; the parser puts the line number in front of the reason
    // left in error.
    model = WriteModelFile(parsed, nullptr, &error);
    return !model.empty();
  };
  StaticMeshSource mesh;
  std::vector<uint8_t> image;
  std::string error;
  if (!ParseStaticMeshSource(text, loadModel, mesh, error) || !WriteStaticMeshImage(mesh, image, error)) {
    std::fprintf(stderr, "kestrel-pack staticmesh: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("staticmesh", output, image) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_staticMeshCommand, "staticmesh", "static-mesh source -> static-mesh image", RunStaticMesh);

}  // namespace kestrel::tools
