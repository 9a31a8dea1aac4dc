// kestrel-pack rez LIST OUTPUT: a packed resource archive from a member list (text
// form in PackedArchiveWriter.h).

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/PackedArchiveWriter.h"

namespace {

// Parses and builds completely in memory before the output is opened, so a bad list or member
// leaves an existing output file as it was.
int RunRez(const char* input, const char* output) {
  std::string text;
  if (!kestrel::tools::ReadTextFile("rez", input, text)) return 1;
  const std::string folder = std::filesystem::path(input).parent_path().string();
  std::vector<kestrel::tools::PackedArchiveGroup> groups;
  std::vector<uint8_t> bytes;
  std::string error;
  // A bare file name has no parent path. The folder then becomes "." because the parser joins
  // folder and path with a slash, and an empty folder would turn a.bin into /a.bin.
  if (!kestrel::tools::ParsePackedArchiveList(text, input, folder.empty() ? "." : folder,
                                              &groups, &error)) {
    std::fprintf(stderr, "kestrel-pack rez: %s\n", error.c_str());
    return 1;
  }
  if (!kestrel::tools::BuildPackedArchive(groups, &bytes, &error)) {
    // Parse errors already name the list and line; build errors do not, so the list's name is
    // added here.
    std::fprintf(stderr, "kestrel-pack rez: %s: %s\n", input, error.c_str());
    return 1;
  }
  return kestrel::tools::WriteBinaryFile("rez", output, bytes) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_rezCommand, "rez",
                     "member list (NAME plain|lzss|rle|none SOURCE) -> packed resource archive",
                     RunRez);
