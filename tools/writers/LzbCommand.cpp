// kestrel-pack lzb FILE BLOCK: compresses any file, bytes as they stand, into one LZB
// block (type word 10FB, or 90FB when the file is 16 MiB or larger).

#include <cstdio>
#include <vector>

#include "tools/writers/LzbEncoder.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunLzb(const char* input, const char* output) {
  std::vector<uint8_t> data;
  if (!ReadFileBytes(input, data)) {
    std::fprintf(stderr, "kestrel-pack lzb: cannot read %s\n", input);
    return 1;
  }
  if (data.size() > 0xFFFFFFFFu) {
    std::fprintf(stderr, "kestrel-pack lzb: %s: larger than a block's 32-bit size field\n",
                 input);
    return 1;
  }
  return WriteBinaryFile("lzb", output, LzbEncode(data.data(), data.size())) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_lzbCommand, "lzb", "any file -> one LZB block (10FB or 90FB)", RunLzb);

}  // namespace kestrel::tools
