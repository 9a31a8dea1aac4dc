#pragma once
// The save banner's images: the banner (192 x 64) and the one icon (48 x 48), both
// RGB5A3, read once at start-up from the disc's texture files under
// "data/SaveGame/" and handed to the save-data library with every save. A missing
// or damaged texture file leaves its image zeroed (a blank picture) and is reported
// naming the file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "save/SaveTextureFormat.h"
#include "savedata/VeskmcTypes.h"

inline constexpr char kSaveBannerPath[] = "data/SaveGame/banner.tpl";
inline constexpr char kSaveIconPath[] = "data/SaveGame/icon.tpl";

// Copies image 0 of the texture file `file` (`size` bytes) into `image`, which must
// be an RGB5A3 picture of `width` x `height`; what is wrong otherwise (nothing is
// copied then), or empty.
std::string ReadTextureImage(const uint8_t* file, size_t size, uint16_t width, uint16_t height, uint8_t* image);

// Reads the banner and icon once per program run.
void LoadStaticRevIconData();
// The records the save descriptions point at.
const Veskmc::IconDataInfo& SaveIconData();
const Veskmc::BannerDataInfo& SaveBannerData();
