/*
 * Draws a picture source and encodes it as a texture file with one RGB5A3 image. The command reads
 * the text, has the picture drawn and hands it to the writer, which fills in the headers and then
 * appends the texels tile by tile.
 */
#include "tools/writers/SaveTextureWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "save/SaveTextureFormat.h"
#include "tools/writers/PackCommand.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

namespace {

constexpr int kTileSide = 4;

// Stores the high byte first whatever the host's byte order.
void PutSaveTextureWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value >> 24);
  bytes[at + 1] = static_cast<uint8_t>(value >> 16);
  bytes[at + 2] = static_cast<uint8_t>(value >> 8);
  bytes[at + 3] = static_cast<uint8_t>(value);
}

int RunSaveTexture(const char* input, const char* output) {
  std::string text, error;
  if (!ReadTextFile("savetexture", input, text)) return 1;
  Picture picture;
  const std::string folder = std::filesystem::path(input).parent_path().string();
  if (!DrawPictureSource(text, folder, picture, error)) {
    std::fprintf(stderr, "kestrel-pack savetexture: %s: %s\n", input, error.c_str());
    return 1;
  }
  return WriteBinaryFile("savetexture", output, WriteSaveTextureFile(picture)) ? 0 : 1;
}

}  // namespace

uint16_t EncodeRGB5A3(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  // Opaque orange (255, 128, 0) becomes 0x8000 | 31 << 10 | 16 << 5 = 0xFE00.
  if (alpha == 255) return static_cast<uint16_t>(0x8000 | (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
  // Three bits of alpha leave the top bit clear, which marks this form. The same orange at alpha
  // 128 gives 0x4F80; alpha 254 also lands here and loses colour depth.
  return static_cast<uint16_t>((alpha >> 5) << 12 | (red >> 4) << 8 | (green >> 4) << 4 | (blue >> 4));
}

std::vector<uint8_t> WriteSaveTextureFile(const Picture& picture) {
  // Offsets count from the file's start; fields not set below stay zero.
  const size_t header = kTextureFileHeaderBytes + 8;
  const size_t data = header + kTextureImageHeaderBytes;
  std::vector<uint8_t> bytes(data + size_t(picture.width) * picture.height * 2, 0);
  PutSaveTextureWord(bytes, 0, kTextureFileSignature);
  PutSaveTextureWord(bytes, 4, 1);
  PutSaveTextureWord(bytes, 8, kTextureFileHeaderBytes);
  PutSaveTextureWord(bytes, 12, static_cast<uint32_t>(header));
  // Height goes in the upper half: 96 wide by 32 high is 0x00200060.
  PutSaveTextureWord(bytes, header, static_cast<uint32_t>(picture.height) << 16 | static_cast<uint32_t>(picture.width));
  PutSaveTextureWord(bytes, header + 4, kTextureFormatRGB5A3);
  PutSaveTextureWord(bytes, header + 8, static_cast<uint32_t>(data));
  size_t at = data;
  // Whole tiles are visited, so sides that are not multiples of 4 would run past the picture and
  // the buffer. In a picture 8 wide, pixels 0-3, 8-11, 16-19 and 24-27 come first, then the tile
  // starting at pixel 4.
  for (int tileY = 0; tileY < picture.height; tileY += kTileSide) {
    for (int tileX = 0; tileX < picture.width; tileX += kTileSide) {
      for (int y = tileY; y < tileY + kTileSide; ++y) {
        for (int x = tileX; x < tileX + kTileSide; ++x) {
          const uint8_t* pixel = &picture.rgba[(size_t(y) * picture.width + x) * 4];
          const uint16_t texel = EncodeRGB5A3(pixel[0], pixel[1], pixel[2], pixel[3]);
          bytes[at++] = static_cast<uint8_t>(texel >> 8);
          bytes[at++] = static_cast<uint8_t>(texel);
        }
      }
    }
  }
  return bytes;
}

KESTREL_PACK_COMMAND(kSaveTextureCommand, "savetexture", "PICTURE.txt OUTPUT.tpl: a save banner or icon texture",
                     RunSaveTexture);

}  // namespace kestrel::tools
