#pragma once
// The save image: the data part of the save file (after the file's header), 0x4A00
// bytes, big-endian:
//
//   0x0000  0x09F8  the player profile (SPlayerProfile), as the console record it is
//   0x09F8  0x4000  not written by a save: what the buffer last held
//   0x49F8  4       CRC-32 of bytes 0x0000 to 0x49F7
//   0x49FC  4       the game's version (major x 1000 + minor)
//
// The image is outside input once read back: SaveImageFault checks the CRC, the
// version and that the profile's names end inside their fields and its indices lie
// inside their tables, so a damaged or foreign image is never taken for a profile.

#include <cstdint>
#include <string>

#include "game/SPlayerProfile.h"

inline constexpr uint32_t kSaveImageBytes = 0x4A00;
inline constexpr uint32_t kSaveImageCrcOffset = 0x49F8;  // also the bytes the CRC covers
inline constexpr uint32_t kSaveImageVersionOffset = 0x49FC;
static_assert(sizeof(SPlayerProfile) <= kSaveImageCrcOffset);

// Copies the profile to the image's start and seals it with its CRC and `version`.
void BuildSaveImage(uint8_t* image, const SPlayerProfile& profile, int32_t version);
// What is wrong with the image for a game of `version`, or empty when nothing is.
std::string SaveImageFault(const uint8_t* image, int32_t version);
// The profile the image holds (check it with SaveImageFault first).
void ReadSaveImage(const uint8_t* image, SPlayerProfile& profile);
