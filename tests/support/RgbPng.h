#pragma once
// Pictures for the tests that compare whole frames: reads an 8-bit RGB PNG and
// compares a frame with one.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vi/FramePresenter.h"

namespace testsupport {

// False when the file cannot be read as a picture.
inline bool ReadRgbPng(const std::string& path, std::vector<uint8_t>* rgb, uint32_t* width, uint32_t* height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  *width = image.width;
  *height = image.height;
  rgb->assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Compares a 640 x 448 RGB frame with the PNG at `path`; with KESTREL_WRITE_IMAGES
// set, writes the frame there instead (for a picture someone then looks at).
inline void ExpectPicture(const std::vector<uint8_t>& rgb, const std::string& path) {
  constexpr uint32_t kWidth = 640, kHeight = 448;
  std::string error;
  if (std::getenv("KESTREL_WRITE_IMAGES") != nullptr) {
    ASSERT_TRUE(kestrel::vi::WriteRgbPng(path, rgb.data(), kWidth, kHeight, &error)) << error;
  }
  std::vector<uint8_t> expected;
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(ReadRgbPng(path, &expected, &width, &height)) << path;
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, kHeight);
  EXPECT_TRUE(expected == rgb) << path;
}

}  // namespace testsupport
