// kestrel-pack bpd SOURCE FILE and kestrel-pack pbsp SOURCE FILE: build a level's
// property-data block and its proximity tree from one readable source; see
// PropertyDataWriter.h for the source's lines. Without tree lines the tree is built
// over the records' volumes.

#include <cstdio>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/PropertyDataWriter.h"

namespace kestrel::tools {

namespace {

int Run(const char* command, const char* input, const char* output, bool tree) {
  std::string text;
  if (!ReadTextFile(command, input, text)) return 1;
  PropertyDataSource source;
  std::vector<uint8_t> file;
  std::string error;
  bool written = ParsePropertyDataSource(text, source, error) && DerivePropertyClasses(source, error);
  if (written && tree) written = BuildProximityTree(source, error) && WriteProximityTreeBlock(source, file, error);
  else if (written) written = WritePropertyBlock(source, file, error);
  if (!written) {
    std::fprintf(stderr, "kestrel-pack %s: %s: %s\n", command, input, error.c_str());
    return 1;
  }
  return WriteBinaryFile(command, output, file) ? 0 : 1;
}

int RunPropertyBlock(const char* input, const char* output) { return Run("bpd", input, output, false); }
int RunProximityTree(const char* input, const char* output) { return Run("pbsp", input, output, true); }

}  // namespace

KESTREL_PACK_COMMAND(g_propertyBlockCommand, "bpd", "property-data source -> level property-data block", RunPropertyBlock);
KESTREL_PACK_COMMAND(g_proximityTreeCommand, "pbsp", "property-data source -> level proximity tree", RunProximityTree);

}  // namespace kestrel::tools
