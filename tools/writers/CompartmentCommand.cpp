// kestrel-pack compartment SOURCE FILE: builds a compartment image from its readable
// source; see CompartmentWriter.h for the source's lines.

#include <cstdio>
#include <filesystem>

#include "tools/writers/CompartmentWriter.h"
#include "tools/writers/ModelWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunCompartment(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("compartment", input, text)) return 1;
  const std::filesystem::path folder = std::filesystem::path(input).parent_path();
  const CompartmentFileLoader load = [&](const std::string& file, bool model, std::vector<uint8_t>& bytes,
                                         std::string& error) {
    const std::string path = (folder / file).string();
    if (!model) return ReadFileBytes(path, bytes) || (error = "cannot read " + path, false);
    std::string source;
    if (!ReadTextFile("compartment", path.c_str(), source)) return error = "cannot read " + path, false;
    ModelSource parsed;
    if (!ParseModelSource(source, parsed, error)) return error = path + ": " + error, false;
    bytes = WriteModelFile(parsed, nullptr, &error);
    return !bytes.empty();
  };
  CompartmentSource source;
  std::vector<uint8_t> image;
  std::string error;
  if (!ParseCompartmentSource(text, load, source, error) || !WriteCompartmentImage(source, image, error)) {
    std::fprintf(stderr, "kestrel-pack compartment: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("compartment", output, image) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_compartmentCommand, "compartment", "compartment source -> compartment image", RunCompartment);

}  // namespace kestrel::tools
