// kestrel-pack sharedtex SOURCE FILE: builds the shared-texture block from the shape
// files its source names; see SharedTextureWriter.h.

#include <cstdio>
#include <filesystem>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/SharedTextureWriter.h"

namespace kestrel::tools {

namespace {

int RunSharedTextures(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("sharedtex", input, text)) return 1;
  // A source given without a folder has an empty parent path, so its entries resolve against the
  // working directory. An absolute entry replaces the folder altogether, as operator/ does for
  // paths.
  const std::filesystem::path folder = std::filesystem::path(input).parent_path();
  const SharedTextureFileLoader loadFile = [&](const std::string& file, std::vector<uint8_t>& bytes,
                                               std::string& error) {
    const std::filesystem::path path = folder / file;
    // The comma expression sets the message and yields false; ParseSharedTextureSource then passes
    // that message through lines.Error to tie it to the source line.
    if (!ReadFileBytes(path, bytes)) return error = "cannot read " + path.string(), false;
    return true;
  };
  std::vector<std::vector<uint8_t>> shapeFiles;
  std::string error;
  // Nothing is written if one listed file fails to load, so the block's entry numbers match the
  // source's lines.
  if (!ParseSharedTextureSource(text, loadFile, shapeFiles, error)) {
    std::fprintf(stderr, "kestrel-pack sharedtex: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("sharedtex", output, BuildSharedTextureBlock(shapeFiles)) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_sharedTextureCommand, "sharedtex", "shape-file list -> shared-texture block",
                     RunSharedTextures);

}  // namespace kestrel::tools
