// kestrel-pack rez LIST OUTPUT: a packed resource archive from a member list (text
// form in PackedArchiveWriter.h).

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/writers/PackCommand.h"
#include "tools/writers/PackedArchiveWriter.h"

namespace {

int RunRez(const char* input, const char* output) {
  std::ifstream list(input);
  if (!list) {
    std::fprintf(stderr, "kestrel-pack rez: cannot read %s\n", input);
    return 1;
  }
  std::stringstream text;
  text << list.rdbuf();
  const std::string folder = std::filesystem::path(input).parent_path().string();
  std::vector<kestrel::tools::PackedArchiveGroup> groups;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!kestrel::tools::ParsePackedArchiveList(text.str(), input, folder.empty() ? "." : folder,
                                              &groups, &error)) {
    std::fprintf(stderr, "kestrel-pack rez: %s\n", error.c_str());
    return 1;
  }
  if (!kestrel::tools::BuildPackedArchive(groups, &bytes, &error)) {
    std::fprintf(stderr, "kestrel-pack rez: %s: %s\n", input, error.c_str());
    return 1;
  }
  std::ofstream file(output, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::fprintf(stderr, "kestrel-pack rez: cannot write %s\n", output);
    return 1;
  }
  return 0;
}

}  // namespace

KESTREL_PACK_COMMAND(g_rezCommand, "rez",
                     "member list (NAME plain|lzss|rle|none SOURCE) -> packed resource archive",
                     RunRez);
