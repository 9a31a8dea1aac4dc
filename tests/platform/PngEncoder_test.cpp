// Frame files: every picture written is a PNG that a standard decoder reads back as
// exactly the pixels given (flat areas, noise, gradients, odd and tiny sizes, rows
// longer than a compressed block, a game frame), noise costs little more than its
// raw size, a game frame stays about as small as a general compressor makes it, and
// a picture that cannot be written leaves no file behind.

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/vi/FramePresenter.h"
#include "platform/vi/PngEncoder.h"
#include "tests/support/RgbPng.h"

namespace {

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
};

// A picture whose byte (x, y, channel) is f(x, y, channel).
template <typename F>
Picture Make(uint32_t width, uint32_t height, F f) {
  Picture picture{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      for (uint32_t c = 0; c < 3; ++c) picture.rgb[(size_t{y} * width + x) * 3 + c] = static_cast<uint8_t>(f(x, y, c));
  return picture;
}

Picture Noise(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 random(seed);
  return Make(width, height, [&](uint32_t, uint32_t, uint32_t) { return random(); });
}

// A frame as the game draws it, from the demo level's reference pictures.
Picture DemoFrame() {
  Picture picture;
  EXPECT_TRUE(testsupport::ReadRgbPng(KESTREL_SOURCE_DIR "/tests/app/images/demo_level_corner.png", &picture.rgb,
                                      &picture.width, &picture.height));
  return picture;
}

std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          ("kestrel_png_" + std::to_string(getpid()) + "_" + name + ".png"))
      .string();
}

// Writes `picture` through the frame writer and reads it back with libpng.
void ExpectRoundTrip(const Picture& picture, uintmax_t* fileSize = nullptr) {
  const std::string path = TempPath("round_trip");
  std::string error;
  ASSERT_TRUE(kestrel::vi::WriteRgbPng(path, picture.rgb.data(), picture.width, picture.height, &error)) << error;
  Picture back;
  const bool read = testsupport::ReadRgbPng(path, &back.rgb, &back.width, &back.height);
  if (fileSize) *fileSize = std::filesystem::file_size(path);
  std::filesystem::remove(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(back.width, picture.width);
  EXPECT_EQ(back.height, picture.height);
  EXPECT_TRUE(back.rgb == picture.rgb);
}

TEST(PngEncoder, WrittenFilesDecodeToThePicture) {
  struct Case {
    const char* name;
    Picture picture;
  };
  const Case cases[] = {
      {"flat colour", Make(64, 48, [](uint32_t, uint32_t, uint32_t c) { return 40 + 70 * c; })},
      {"noise, odd size", Noise(97, 61, 1)},
      {"horizontal gradient", Make(200, 20, [](uint32_t x, uint32_t, uint32_t c) { return x * (c + 1); })},
      {"vertical gradient", Make(20, 300, [](uint32_t, uint32_t y, uint32_t c) { return y + 50 * c; })},
      {"diagonal gradient with stripes",
       Make(123, 77, [](uint32_t x, uint32_t y, uint32_t c) { return (x + y) * 2 + ((x / 8) % 2) * 90 + c; })},
      // Filtered, every byte of this ramp is 4, the filter type of all rows but the
      // first: runs go on across rows and across compressed blocks.
      {"ramp: runs across rows", Make(640, 448, [](uint32_t x, uint32_t y, uint32_t) { return 4 * (x + 1) + 4 * y; })},
      {"1 x 1", Make(1, 1, [](uint32_t, uint32_t, uint32_t c) { return 7 * c + 1; })},
      {"1 x 9", Make(1, 9, [](uint32_t, uint32_t y, uint32_t c) { return y * 30 + c; })},
      {"9 x 1", Make(9, 1, [](uint32_t x, uint32_t, uint32_t c) { return x * 30 + c; })},
      {"5 x 3 noise", Noise(5, 3, 2)},
      {"noise rows longer than a block", Noise(30000, 3, 3)},
      {"flat rows longer than a block", Make(30001, 2, [](uint32_t, uint32_t, uint32_t) { return 0; })},
      {"a game frame", DemoFrame()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRoundTrip(c.picture);
  }
}

TEST(PngEncoder, NoiseCostsLittleMoreThanItsRawSize) {
  const Picture noise = Noise(640, 448, 4);
  uintmax_t size = 0;
  ExpectRoundTrip(noise, &size);
  const size_t filtered = (size_t{640} * 3 + 1) * 448;
  // Signature, header and end chunks and the zlib wrapping (63 bytes), and at most
  // 6 bytes for each stored block of up to 65535 bytes, two to a compressed block.
  EXPECT_LE(size, filtered + 63 + 6 * 2 * (filtered / 65535 + 1));
}

TEST(PngEncoder, GameFrameIsAboutAsSmallAsAGeneralCompressorMakesIt) {
  const Picture frame = DemoFrame();
  uintmax_t size = 0;
  ExpectRoundTrip(frame, &size);
  // The general compressor's fastest level on the same frame, each row less the
  // pixel to its left.
  const size_t rowBytes = size_t{frame.width} * 3;
  std::vector<uint8_t> rows;
  for (uint32_t y = 0; y < frame.height; ++y) {
    rows.push_back(1);
    for (size_t i = 0; i < rowBytes; ++i)
      rows.push_back(static_cast<uint8_t>(frame.rgb[y * rowBytes + i] - (i >= 3 ? frame.rgb[y * rowBytes + i - 3] : 0)));
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  std::vector<uint8_t> compressed(libdeflate_zlib_compress_bound(compressor, rows.size()));
  const size_t general = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), compressed.data(),
                                                  compressed.size());
  libdeflate_free_compressor(compressor);
  ASSERT_NE(general, 0u);
  EXPECT_LE(size, general * 13 / 10);
}

TEST(PngEncoder, PictureOfNoSizeIsRefusedAndLeavesNoFile) {
  const std::string path = TempPath("no_size");
  std::filesystem::remove(path);
  const uint8_t pixel[3] = {1, 2, 3};
  for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{0, 5}, {5, 0}, {0, 0}}) {
    std::string error;
    EXPECT_FALSE(kestrel::vi::WriteRgbPng(path, pixel, width, height, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

}  // namespace
