#pragma once
// The save banner's texture files: a picture source (PictureWriter.h) written as a
// texture file (TPL) of one RGB5A3 image in 4 x 4 tiles, the layout save/SaveBanner.h
// reads.
//
//   kestrel-pack savetexture PICTURE.txt OUTPUT.tpl

#include <cstdint>
#include <vector>

#include "tools/writers/PictureWriter.h"

namespace kestrel::tools {

// One RGB5A3 texel: RGB555 with the top bit set when opaque, else ARGB3444.
uint16_t EncodeRGB5A3(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
// The picture as a texture file; its sides must be multiples of 4.
std::vector<uint8_t> WriteSaveTextureFile(const Picture& picture);

}  // namespace kestrel::tools
