// kestrel-pack compartment SOURCE FILE: builds a compartment image from its readable
// source; see CompartmentWriter.h for the source's lines.

#include <cstdio>
#include <filesystem>

#include "tools/writers/CompartmentWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunCompartment(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("compartment", input, text)) return 1;
  const CompartmentFileLoader load = CompartmentFilesIn(std::filesystem::path(input).parent_path().string());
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
