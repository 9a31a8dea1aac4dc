// kestrel-pack skeleton SOURCE FILE: builds a skeleton data image from its readable
// source; see SkeletonWriter.h for the source's lines.

#include <cstdio>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/SkeletonWriter.h"

namespace kestrel::tools {

namespace {

int RunSkeleton(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("skeleton", input, text)) return 1;
  SkeletonSource source;
  std::string error;
  if (!ParseSkeletonSource(text, source, error)) {
    std::fprintf(stderr, "kestrel-pack skeleton: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("skeleton", output, WriteSkeletonImage(source)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_skeletonCommand, "skeleton", "skeleton source -> skeleton data image", RunSkeleton);

}  // namespace kestrel::tools
