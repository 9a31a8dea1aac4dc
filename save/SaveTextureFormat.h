#pragma once
// The texture files of the save banner and icon (TPL), big-endian: the signature
// 0x0020AF30, the image count, the image table's offset; per image the offsets of
// its header and its palette's; an image header (36 bytes) begins with the height
// (u16), the width (u16), the format (u32) and the offset of the image data (u32).
// RGB5A3 texels are 16 bits in 4 x 4 tiles. Read by SaveBanner.cpp, written by the
// writer in tools/ (SaveTextureWriter.h).

#include <cstdint>

inline constexpr uint32_t kTextureFileSignature = 0x0020AF30;
inline constexpr uint32_t kTextureFormatRGB5A3 = 5;
inline constexpr uint32_t kTextureFileHeaderBytes = 12;
inline constexpr uint32_t kTextureImageHeaderBytes = 36;
inline constexpr uint16_t kSaveBannerWidth = 192;
inline constexpr uint16_t kSaveBannerHeight = 64;
inline constexpr uint16_t kSaveIconWidth = 48;
inline constexpr uint16_t kSaveIconHeight = 48;

