/*
 * Lays out a shape file in one growing byte vector, addressed by offsets because a resize may move
 * the storage. WriteShapeFile reserves the header and directory first, then for each shape fills
 * its directory slot and calls WriteShape, which appends the image block and the optional blocks.
 * Within a shape, Link stores in each block the distance to the following one. The file size goes
 * in last, when the length is final.
 */
#include "tools/writers/ShapeWriter.h"

#include <algorithm>

#include "platform/arena/ByteSwap.h"

namespace kestrel::tools {
namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) { StoreBE32(out.data() + at, v); }

// Never shrinks. The new bytes are zero, which supplies the alignment padding and the header
// fields that are not set explicitly.
size_t Grow(std::vector<uint8_t>& out, size_t at, size_t bytes) {
  if (out.size() < at + bytes) out.resize(at + bytes, 0);
  return at;
}

// Links the block at `previous` to the one at `at` (both file offsets).
void Link(std::vector<uint8_t>& out, size_t previous, size_t at) {
  // The top byte holds the block's type and must survive; the low 24 bits take the distance from
  // this block to the next. The last block is never linked, so its distance stays 0.
  const uint32_t word = LoadBE32(out.data() + previous);
  Put32(out, previous, (word & 0xFF000000u) | (static_cast<uint32_t>(at - previous) & 0xFFFFFF));
}

void WriteShape(std::vector<uint8_t>& out, size_t start, const ShapeEntry& s) {
  Grow(out, start, 16 + s.pixels.size());
  out[start] = s.type;
  StoreBE16(out.data() + start + 4, static_cast<uint16_t>(s.width));
  StoreBE16(out.data() + start + 6, static_cast<uint16_t>(s.height));
  // The mip count sits in bits 12-15 and the tiled flag in bit 29: three mips and tiled give
  // 0x20003000.
  Put32(out, start + 12, (static_cast<uint32_t>(s.mips & 15) << 12) | (s.tiled ? 0x20000000u : 0));
  std::copy(s.pixels.begin(), s.pixels.end(), out.begin() + start + 16);
  size_t previous = start;
  size_t end = start + 16 + s.pixels.size();
  auto next = [&](size_t at, size_t bytes) {
    Grow(out, at, bytes);
    Link(out, previous, at);
    previous = at;
    end = at + bytes;
    return at;
  };
  if (s.paletteType != 0) {
    // Places the 16-byte block header just before a 32-byte boundary. With 100 pixel bytes the
    // image ends at 116, (116 + 16 + 31) / 32 * 32 is 160, so the header goes to 144 and the
    // entries to 160.
    size_t at = start + ((end - start + 16 + 31) / 32 * 32) - 16;
    at = next(at, 16 + s.palette.size());
    out[at] = s.paletteType;
    StoreBE16(out.data() + at + 4, static_cast<uint16_t>(s.paletteEntries));
    StoreBE16(out.data() + at + 6, 1);
    std::copy(s.palette.begin(), s.palette.end(), out.begin() + at + 16);
  }
  if (!s.longName.empty()) {
    // The 5 extra bytes are the 4-byte block word and a terminating zero, which Grow has already
    // supplied.
    const size_t at = next((end + 15) / 16 * 16, s.longName.size() + 5);
    out[at] = 0x70;
    std::copy(s.longName.begin(), s.longName.end(), out.begin() + at + 4);
  }
  if (!s.hotSpots.empty()) {
    const size_t at = next((end + 15) / 16 * 16, 8 * s.hotSpots.size() + 8);
    out[at] = 0x7C;
    Put32(out, at + 4, static_cast<uint32_t>(s.hotSpots.size()));
    for (size_t i = 0; i < s.hotSpots.size(); ++i) {
      Put32(out, at + 8 + 8 * i, static_cast<uint32_t>(s.hotSpots[i].first));
      Put32(out, at + 12 + 8 * i, static_cast<uint32_t>(s.hotSpots[i].second));
    }
  }
  if (!s.extra.empty()) {
    const size_t at = next((end + 15) / 16 * 16, s.extra.size() + 8);
    out[at] = 0x6F;
    Put32(out, at + 4, static_cast<uint32_t>(s.extra.size()));
    std::copy(s.extra.begin(), s.extra.end(), out.begin() + at + 8);
  }
  out.resize(end);
}

}  // namespace

std::vector<uint8_t> WriteShapeFile(const std::vector<ShapeEntry>& shapes) {
  const size_t directoryEnd = 16 + 8 * shapes.size();
  // Three shapes need 40 bytes and get 48; five need 56 and get 64.
  std::vector<uint8_t> out(directoryEnd > 48 ? (directoryEnd + 15) / 16 * 16 : 48, 0);
  out[0] = 'S'; out[1] = 'H'; out[2] = 'P'; out[3] = 'G';
  Put32(out, 8, static_cast<uint32_t>(shapes.size()));
  out[12] = 'G'; out[13] = '3'; out[14] = '5'; out[15] = '4';
  for (size_t i = 0; i < shapes.size(); ++i) {
    const size_t start = (out.size() + 15) / 16 * 16;
    std::string name = shapes[i].name.substr(0, 4);
    name.resize(4, ' ');
    std::copy(name.begin(), name.end(), out.begin() + 16 + 8 * i);
    Put32(out, 16 + 8 * i + 4, static_cast<uint32_t>(start));
    WriteShape(out, start, shapes[i]);
  }
  StoreLE32(out.data() + 4, static_cast<uint32_t>(out.size()));
  return out;
}

std::vector<uint32_t> ShapeFileOffsets(const std::vector<uint8_t>& file) {
  std::vector<uint32_t> offsets;
  if (file.size() < 16) return offsets;
  const uint32_t count = LoadBE32(file.data() + 8);
  // Stops at the end of the file when the count claims more entries than the bytes can hold.
  for (uint32_t i = 0; i < count && 16 + 8 * i + 8 <= file.size(); ++i)
    offsets.push_back(LoadBE32(file.data() + 16 + 8 * i + 4));
  return offsets;
}

}  // namespace kestrel::tools
