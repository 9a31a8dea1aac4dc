#pragma once
// The field ids of a "SpriteType" record in the level resource stream: each names an
// image asset (a shape file) of the stream, the default image or the image for one
// language of the settings (CGameSettings::ELanguages 2 to 9). Header only: the level
// writer in tools/ shares it.

#include <cstdint>

#include "core/NameCrc.h"

namespace SpriteTypeField {
constexpr uint32_t kDefaultImage = NameCrc("File");
// The first language with an image field of its own, and the fields of languages
// kFirstLanguage, kFirstLanguage + 1, ...
constexpr int kFirstLanguage = 2;
constexpr uint32_t kLanguageImage[] = {0x8297F4D9, 0xA3E26265, 0xDE1CA0B8, 0xB615F668,
                                       0xA13C8BD3, 0x8E307C4C, 0xD64E6879, 0x31930641};
constexpr int kLanguageCount = static_cast<int>(sizeof(kLanguageImage) / sizeof(kLanguageImage[0]));
}  // namespace SpriteTypeField
