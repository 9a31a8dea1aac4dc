// kestrel-pack rtc LIST ARCHIVE: builds a relocatable archive from a text list.
//
//   # comment                 blank lines and '#' lines are skipped
//   align 32                  alignment of each sub-block (default 32)
//   0 models/opaque.rel       a sub-block: signed id, then the file holding its bytes
//   1 models/translucent.rel
//
// Paths are relative to the list's folder; '\' in a path is read as '/'. Entries are
// written in ascending id order whatever the order of the lines.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/RelocatableArchiveWriter.h"

namespace kestrel::tools {

namespace {

bool ParseInteger(const std::string& text, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 0);
  return !text.empty() && end != nullptr && *end == '\0';
}

int RunRelocatableArchive(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("rtc", input, text)) return 1;
  std::istringstream list(text);
  const std::filesystem::path folder = std::filesystem::path(input).parent_path();
  uint32_t alignment = 32;
  std::vector<RelocatableBlock> blocks;
  std::string line;
  for (int lineNumber = 1; std::getline(list, line); ++lineNumber) {
    std::istringstream fields(line);
    std::string first, path, extra;
    if (!(fields >> first) || first[0] == '#') continue;
    fields >> path >> extra;
    long long value = 0;
    if (path.empty() || !extra.empty() || !ParseInteger(first == "align" ? path : first, value)) {
      std::fprintf(stderr, "kestrel-pack rtc: %s:%d: expected \"ID FILE\" or \"align N\"\n", input,
                   lineNumber);
      return 1;
    }
    if (first == "align") {
      if (value <= 0 || value > (1 << 20)) {
        std::fprintf(stderr, "kestrel-pack rtc: %s:%d: alignment must be 1..1048576\n", input,
                     lineNumber);
        return 1;
      }
      alignment = static_cast<uint32_t>(value);
      continue;
    }
    if (value < INT32_MIN || value > INT32_MAX) {
      std::fprintf(stderr, "kestrel-pack rtc: %s:%d: id %s is not a 32-bit number\n", input,
                   lineNumber, first.c_str());
      return 1;
    }
    const auto id = static_cast<int32_t>(value);
    for (char& c : path)
      if (c == '\\') c = '/';
    RelocatableBlock block;
    block.id = id;
    if (!ReadFileBytes(folder / path, block.data)) {
      std::fprintf(stderr, "kestrel-pack rtc: %s:%d: cannot read %s\n", input, lineNumber,
                   (folder / path).string().c_str());
      return 1;
    }
    blocks.push_back(std::move(block));
  }

  std::vector<uint8_t> archive;
  std::string error;
  if (!WriteRelocatableArchive(std::move(blocks), alignment, archive, error)) {
    std::fprintf(stderr, "kestrel-pack rtc: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("rtc", output, archive) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_relocatableArchiveCommand, "rtc",
                     "id/file list (text) -> relocatable archive", RunRelocatableArchive);

}  // namespace kestrel::tools
