#pragma once
// Writes shape files (".gsh"): the "SHPG" header, the directory and each shape's block
// chain (image, then palette, long name, hot spots and extra data when given). Every
// number is big-endian except the file size word, which is little-endian as in the
// console's own files. The writer takes pixel and palette bytes as they are to be
// stored (linear or already tiled); it does not convert pixels.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrel::tools {

struct ShapeEntry {
  std::string name = "shap";  // four characters; shorter names are padded with spaces
  uint8_t type = 22;          // image type; bit 7 marks LZB-compressed pixels
  int width = 1;
  int height = 1;
  int mips = 0;               // extra mip levels, 0-15
  bool tiled = false;         // sets the tiled flag (the pixels must be tiled already)
  std::vector<uint8_t> pixels;  // every level, as stored

  uint8_t paletteType = 0;    // 0 = no palette; 48-51 otherwise
  int paletteEntries = 0;     // 16 or 256
  std::vector<uint8_t> palette;  // entry bytes
  std::string longName;       // empty = no long-name block
  std::vector<std::pair<int32_t, int32_t>> hotSpots;  // empty = no hot-spot block
  std::vector<uint8_t> extra;  // empty = no extra-data block
};

// The whole file. Shapes start on 16-byte boundaries, the first at offset 48 (or after
// the directory when that is longer); a palette's entries start on a 32-byte boundary
// counted from its shape.
std::vector<uint8_t> WriteShapeFile(const std::vector<ShapeEntry>& shapes);

// Where each shape of WriteShapeFile's output starts (for tests that damage a block).
std::vector<uint32_t> ShapeFileOffsets(const std::vector<uint8_t>& file);

}  // namespace kestrel::tools

namespace kestrel::tools {

// The kestrel-pack "gsh" source: one directive a line, '#' starts a comment, numbers
// in decimal or 0x hex, bytes as hex pairs.
//   shape NAME TYPE WIDTH HEIGHT [mips=N] [tiled]   starts a shape
//   pixels HEX...                                    appends pixel bytes
//   fill COUNT BYTE                                  appends COUNT copies of BYTE
//   palette TYPE ENTRIES HEX...                      palette type, entry count, bytes
//   longname TEXT
//   hotspot X Y
//   extra HEX...
// Replaces `shapes`. False with `error` set ("line N: ...") on a line it cannot read.
bool ParseShapeSource(const std::string& text, std::vector<ShapeEntry>& shapes, std::string& error);

}  // namespace kestrel::tools
