#pragma once
// The save banner record: what the console's data management shows of a title's save
// data, kept in the file "banner.bin" of the title's home directory. Big-endian, as
// the console wrote it:
//
//   0x00  4      signature (kNANDBannerSignature)
//   0x04  4      flags
//   0x08  2      icon speeds: 2 bits an icon, icon 0 in the lowest bits
//   0x0A  22     zeros
//   0x20  64     title: 32 16-bit characters, ended by a 0
//   0x60  64     subtitle: the same
//   0xA0  0x6000 banner image
//   0x60A0 0x1200 x 8  icon images
//
// A title with fewer icons writes the record only up to its last icon.

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kNANDBannerSignature = 0x4B53424E;  // "KSBN"
inline constexpr uint32_t kNANDBannerTextCharacters = 32;
inline constexpr uint32_t kNANDBannerImageBytes = 0x6000;
inline constexpr uint32_t kNANDIconImageBytes = 0x1200;
inline constexpr uint32_t kNANDMaxIcons = 8;

struct NANDBanner {
  uint8_t signature[4];
  uint8_t flags[4];
  uint8_t iconSpeed[2];
  uint8_t reserved[22];
  uint8_t title[kNANDBannerTextCharacters * 2];
  uint8_t subtitle[kNANDBannerTextCharacters * 2];
  uint8_t bannerImage[kNANDBannerImageBytes];
  uint8_t iconImages[kNANDMaxIcons][kNANDIconImageBytes];
};
static_assert(offsetof(NANDBanner, flags) == 0x04);
static_assert(offsetof(NANDBanner, iconSpeed) == 0x08);
static_assert(offsetof(NANDBanner, title) == 0x20);
static_assert(offsetof(NANDBanner, subtitle) == 0x60);
static_assert(offsetof(NANDBanner, bannerImage) == 0xA0);
static_assert(offsetof(NANDBanner, iconImages) == 0x60A0);
static_assert(sizeof(NANDBanner) == 0xF0A0);

// The bytes of a banner with `icons` icons (at least one counts).
constexpr uint32_t NANDBannerBytes(uint32_t icons) {
  const uint32_t counted = icons < 1 ? 1 : icons > kNANDMaxIcons ? kNANDMaxIcons : icons;
  return static_cast<uint32_t>(offsetof(NANDBanner, iconImages)) + counted * kNANDIconImageBytes;
}

// Clears the record and writes its signature, flags, title and subtitle (each cut to
// 31 characters and ended by a 0; null is empty). Icon speeds start at 0.
void NANDInitBanner(NANDBanner* banner, uint32_t flags, const uint16_t* title, const uint16_t* subtitle);
