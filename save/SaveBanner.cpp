/*
 * Loads the save's banner and icon pictures from texture files into static buffers and fills the
 * two descriptors that point at them. LoadStaticRevIconData has to run before the descriptors are
 * of use; the two accessors return references to the same static objects and load nothing.
 * ReadTextureImage checks a file in full before a pixel is copied, so a rejected file leaves its
 * picture blank.
 */
#include "save/SaveBanner.h"

#include <cstring>

#include "core/BigEndian.h"
#include "core/ORVOFileSystem.h"
#include "core/Print.h"
#include "platform/nand/NANDBanner.h"

namespace {

constexpr uint32_t kRGB5A3BytesPerPixel = 2;
constexpr uint32_t kIconSpeed = 1;
constexpr uint32_t kIconFlags = 2;

alignas(32) constinit uint8_t g_bannerImage[kNANDBannerImageBytes] = {};
alignas(32) constinit uint8_t g_iconImage[kNANDIconImageBytes] = {};
constinit Veskmc::IconDataInfo g_sIconDataInfo{};
constinit Veskmc::BannerDataInfo g_sBannerDataInfo{};
constinit bool g_bannerLoaded = false;

uint32_t TextureWord(const uint8_t* file, size_t offset) {
  // Copying bytes lets the offset be unaligned. The offset is not checked here, so callers test it
  // against the file size first.
  kestrel::be_u32 word;
  std::memcpy(&word, file + offset, sizeof word);
  return word;
}

uint16_t TextureHalf(const uint8_t* file, size_t offset) {
  kestrel::be_u16 half;
  std::memcpy(&half, file + offset, sizeof half);
  return half;
}

void LoadSaveTexture(const char* path, uint16_t width, uint16_t height, uint8_t* image, size_t bytes) {
  std::memset(image, 0, bytes);
  int32_t size = 0;
  void* file = ORVOFileSystem::File_Load(path, &size, 0);
  if (file == nullptr) {
    SysPrintMsg("save banner: %s is missing; the picture stays blank\n", path);
    return;
  }
  const std::string fault =
      ReadTextureImage(static_cast<const uint8_t*>(file), static_cast<size_t>(size), width, height, image);
  if (!fault.empty()) SysPrintMsg("save banner: %s %s; the picture stays blank\n", path, fault.c_str());
  ORVOFileSystem::File_Unload(file);
}

}  // namespace

// An empty string means success. Otherwise the text is the rest of a sentence that LoadSaveTexture
// begins with the path, and the image buffer is untouched.
std::string ReadTextureImage(const uint8_t* file, size_t size, uint16_t width, uint16_t height, uint8_t* image) {
  if (file == nullptr || size < kTextureFileHeaderBytes) return "is too short to be a texture file";
  if (TextureWord(file, 0) != kTextureFileSignature) return "is not a texture file (wrong signature)";
  if (TextureWord(file, 4) == 0) return "holds no image";
  const size_t table = TextureWord(file, 8);
  // Subtracting after the first test keeps a huge offset from wrapping round: in a 100-byte file a
  // table at 92 passes, while at 96 only 4 bytes remain and it is refused.
  if (table > size || size - table < 8) return "has its image table outside the file";
  const size_t header = TextureWord(file, table);
  if (header > size || size - header < kTextureImageHeaderBytes) return "has its image header outside the file";
  const uint16_t imageHeight = TextureHalf(file, header);
  const uint16_t imageWidth = TextureHalf(file, header + 2);
  if (TextureWord(file, header + 4) != kTextureFormatRGB5A3) return "holds an image that is not RGB5A3";
  if (imageWidth != width || imageHeight != height) {
    return "holds a " + std::to_string(imageWidth) + " x " + std::to_string(imageHeight) + " image, not " +
           std::to_string(width) + " x " + std::to_string(height);
  }
  const size_t data = TextureWord(file, header + 8);
  // Widened to size_t before multiplying. A 48 x 48 picture needs 48 * 48 * 2 = 4608 bytes.
  const size_t bytes = size_t{width} * height * kRGB5A3BytesPerPixel;
  if (data > size || size - data < bytes) return "is cut short inside its image data";
  std::memcpy(image, file + data, bytes);
  return {};
}

void LoadStaticRevIconData() {
  if (g_bannerLoaded) return;
  // Set before loading, so a missing or rejected file is reported once and not tried again.
  g_bannerLoaded = true;
  static_assert(size_t{kSaveBannerWidth} * kSaveBannerHeight * kRGB5A3BytesPerPixel == kNANDBannerImageBytes);
  static_assert(size_t{kSaveIconWidth} * kSaveIconHeight * kRGB5A3BytesPerPixel == kNANDIconImageBytes);
  LoadSaveTexture(kSaveBannerPath, kSaveBannerWidth, kSaveBannerHeight, g_bannerImage, sizeof g_bannerImage);
  LoadSaveTexture(kSaveIconPath, kSaveIconWidth, kSaveIconHeight, g_iconImage, sizeof g_iconImage);
  g_sIconDataInfo.iconCount = 1;
  g_sIconDataInfo.images = g_iconImage;
  g_sIconDataInfo.speeds[0] = kIconSpeed;
  g_sIconDataInfo.reserved = 0;
  g_sIconDataInfo.flags = kIconFlags;
  g_sBannerDataInfo.reserved = 0;
  g_sBannerDataInfo.image = g_bannerImage;
}

const Veskmc::IconDataInfo& SaveIconData() { return g_sIconDataInfo; }

const Veskmc::BannerDataInfo& SaveBannerData() { return g_sBannerDataInfo; }
