// kestrel-pack lvol SOURCE FILE: builds a light-volume file from its readable source;
// see LightVolumeWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/LightVolumeWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunLightVolumes(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("lvol", input, text)) return 1;
  std::vector<LightVolumeSource> volumes;
  std::vector<uint8_t> file;
  std::string error;
  if (!ParseLightVolumeSource(text, volumes, error) || !WriteLightVolumeFile(volumes, file, error)) {
    std::fprintf(stderr, "kestrel-pack lvol: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("lvol", output, file) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_lightVolumeCommand, "lvol", "light-volume source -> light-volume file", RunLightVolumes);

}  // namespace kestrel::tools
