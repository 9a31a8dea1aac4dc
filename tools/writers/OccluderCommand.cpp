// kestrel-pack occluders SOURCE FILE: builds a level resource stream of spherical card
// occluder records from their readable source; see OccluderWriter.h for its lines.

#include <cstdio>

#include "tools/writers/OccluderWriter.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunOccluders(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("occluders", input, text)) return 1;
  std::vector<OccluderSource> occluders;
  std::string error;
  if (!ParseOccluderSource(text, occluders, error)) {
    std::fprintf(stderr, "kestrel-pack occluders: %s: %s\n", input, error.c_str());
    return 1;
  }
  LevelStreamDescription description;
  for (const OccluderSource& occluder : occluders) description.resources.push_back(MakeOccluderResource(occluder));
  return WriteBinaryFile("occluders", output, BuildLevelStream(description)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_occludersCommand, "occluders", "occluder source -> level resource stream of occluder records",
                     RunOccluders);

}  // namespace kestrel::tools
