// kestrel-pack image DESCRIPTION IMAGE: builds a serialised image from a text
// description. The first block is the root; blocks are laid out in the order the
// restore reaches them (see ImageBuilder.h), whatever order they are written in.
//
//   # comment                   blank lines and '#' lines are skipped
//   object NAME CLASS           an object: a class word (hash of CLASS), then its fields
//   struct NAME                 a plain structure (a root restored with In::start)
//   blob NAME [ALIGN]           a raw block, alignment 4 unless given
//   text NAME "characters"      a text's characters (a zero is added)
//   gap N                       N unused bytes before the current block
//
// Fields, appended to the current block in order, every number big-endian:
//   u8 V   u16 V   u32 V   i32 V   f32 V
//   bytes 0A 1B ...             raw bytes in hex
//   zero N                      N zero bytes
//   ptr NAME | ptr null         a pointer to an object or a raw block
//   string NAME | string null   a text field (pointer and length)
//   table NAME ...              a block table: count, then offset and size of each block

#include <cstdio>
#include <string>
#include <vector>

#include "tools/writers/ImageBuilder.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

int RunImage(const char* input, const char* output) {
  std::string text;
  if (!ReadTextFile("image", input, text)) return 1;
  std::vector<uint8_t> image;
  std::string error;
  if (!BuildImageFromText(text, image, error)) {
    std::fprintf(stderr, "kestrel-pack image: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("image", output, image) ? 0 : 1;
}

}  // namespace

KESTREL_PACK_COMMAND(g_imageCommand, "image", "image description (text) -> serialised image",
                     RunImage);

}  // namespace kestrel::tools
