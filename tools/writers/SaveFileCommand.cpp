// kestrel-pack save SOURCE FILE: builds a save file from its readable source;
// kestrel-pack save-dump FILE SOURCE: writes a save file's readable source. See
// SaveFileWriter.h for the source's lines.

#include <cstdio>
#include <fstream>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/SaveFileWriter.h"

namespace kestrel::tools {

namespace {

constexpr size_t kLargestDumped = size_t{64} << 20;

int RunSave(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("save", input, text)) return 1;
  SaveFileSource source;
  std::string error;
  if (!ParseSaveFileSource(text, source, error)) {
    std::fprintf(stderr, "kestrel-pack save: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("save", output, WriteSaveFile(source)) ? 0 : 1;
}

int RunSaveDump(const char* input, const char* output) {
  std::vector<uint8_t> bytes;
  if (!ReadFileBytes(input, bytes) || bytes.size() > kLargestDumped) {
    std::fprintf(stderr, "kestrel-pack save-dump: cannot read %s (or it is past 64 MiB)\n", input);
    return 1;
  }
  std::ofstream out(output, std::ios::trunc);
  out << DumpSaveFile(bytes);
  if (!out.flush()) {
    std::fprintf(stderr, "kestrel-pack save-dump: cannot write %s\n", output);
    return 1;
  }
  return 0;
}

}  // namespace

KESTREL_PACK_COMMAND(g_saveCommand, "save", "save file source -> save file of the save memory", RunSave);
KESTREL_PACK_COMMAND(g_saveDumpCommand, "save-dump", "save file -> its readable source", RunSaveDump);

}  // namespace kestrel::tools
