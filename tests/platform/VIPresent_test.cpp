// Video presentation: the frame buffer and render mode taking effect at the retrace
// after a flush, the presented picture dumped as a PNG read back pixel for pixel
// (with the Y Cb Cr values converted by hand), black included, and the conversion to
// RGB following the matrix for every pixel.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/os/OSArena.h"
#include "platform/vi/FramePresenter.h"
#include "platform/vi/VI.h"

namespace {

// An external frame buffer in the second bank, past anything these tests use.
uint8_t* FrameBufferMemory() { return static_cast<uint8_t*>(OSGetMEM2ArenaLo()) + (60u << 20); }

struct Png {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> rgb;
};

// Reads an 8-bit RGB PNG; false when it is anything else or cannot be read.
bool ReadPng(const std::string& path, Png* out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  out->width = image.width;
  out->height = image.height;
  out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

void WaitRetraces(int n) {
  for (int i = 0; i < n; ++i) VIWaitForRetrace();
}

// Leaves the interface as the other tests expect it: black, no frame buffer, the
// default mode, no dumping.
void RestoreVideo() {
  VISetBlack(true);
  VISetNextFrameBuffer(nullptr);
  VIConfigure(&GXNtsc480IntDf);
  VIFlush();
  WaitRetraces(1);
  VISetFrameDumpFolder("");
}

}  // namespace

TEST(VIPresent, NextFrameBufferTakesEffectAtTheRetraceAfterFlush) {
  VIInit();
  WaitRetraces(1);
  uint8_t* xfb = FrameBufferMemory();
  const uint32_t before = VIGetCurrentFrameBuffer();
  VISetNextFrameBuffer(xfb);
  WaitRetraces(1);
  EXPECT_EQ(VIGetCurrentFrameBuffer(), before);  // not flushed yet
  VIFlush();
  EXPECT_EQ(VIGetCurrentFrameBuffer(), before);  // flushed, but no retrace since
  WaitRetraces(1);
  EXPECT_EQ(VIGetCurrentFrameBuffer(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(xfb)));
  RestoreVideo();
  EXPECT_EQ(VIGetCurrentFrameBuffer(), 0u);
}

TEST(VIPresent, DumpedFrameIsTheFrameBufferConvertedToRgb) {
  VIInit();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kestrel_vi_frames_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);

  // A 16 x 2 mode (fbWidth 10 rounds up to a 16-pixel line). Pairs, as Y Cb Y Cr, and
  // the RGB worked out with the inverse matrix (C = 298 (Y - 16), D = Cb - 128,
  // E = Cr - 128; R = (C + 409 E + 128) >> 8, G = (C - 100 D - 208 E + 128) >> 8,
  // B = (C + 516 D + 128) >> 8, each clamped to 0 to 255):
  //   black 10 80 10 80 -> 0,0,0; white EB 80 EB 80 -> 255,255,255;
  //   red   52 5A 52 F0 -> 255,1,0 (R 256.3 clamps); grey 7E 80 7E 80 -> 128,128,128.
  GXRenderModeObj mode = GXNtsc480Prog;
  mode.fbWidth = 10;
  mode.efbHeight = mode.xfbHeight = 2;
  const uint8_t pairs[4][4] = {{0x10, 0x80, 0x10, 0x80}, {0xEB, 0x80, 0xEB, 0x80},
                               {0x52, 0x5A, 0x52, 0xF0}, {0x7E, 0x80, 0x7E, 0x80}};
  const uint8_t rgbOfPair[4][3] = {{0, 0, 0}, {255, 255, 255}, {255, 1, 0}, {128, 128, 128}};
  uint8_t* xfb = FrameBufferMemory();
  std::vector<uint8_t> expected;
  for (int line = 0; line < 2; ++line)
    for (int pair = 0; pair < 8; ++pair) {
      const int which = (pair + line) % 4;
      std::memcpy(xfb + line * 32 + pair * 4, pairs[which], 4);
      for (int k = 0; k < 2; ++k) expected.insert(expected.end(), rgbOfPair[which], rgbOfPair[which] + 3);
    }

  VISetFrameDumpFolder(folder.c_str());
  VIConfigure(&mode);
  VISetNextFrameBuffer(xfb);
  VISetBlack(false);
  VIFlush();
  WaitRetraces(2);  // the second retrace shows the same picture: not dumped again
  VISetBlack(true);
  VIFlush();
  WaitRetraces(1);
  VIWaitForPresentedFrames();

  Png shown, black;
  ASSERT_TRUE(ReadPng((folder / "frame_000000.png").string(), &shown));
  EXPECT_EQ(shown.width, 16u);
  EXPECT_EQ(shown.height, 2u);
  EXPECT_EQ(shown.rgb, expected);
  ASSERT_TRUE(ReadPng((folder / "frame_000001.png").string(), &black));
  EXPECT_EQ(black.rgb, std::vector<uint8_t>(16 * 2 * 3, 0));
  EXPECT_FALSE(std::filesystem::exists(folder / "frame_000002.png"));

  RestoreVideo();
  std::filesystem::remove_all(folder);
}

// With every second frame asked for, the first and third presented pictures are
// written under their own numbers and the second is not.
TEST(VIPresent, DumpingEveryNthFrameKeepsTheFramesNumbers) {
  VIInit();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kestrel_vi_every_" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  GXRenderModeObj mode = GXNtsc480Prog;
  mode.fbWidth = 16;
  mode.efbHeight = mode.xfbHeight = 2;
  uint8_t* xfb = FrameBufferMemory();
  for (int pair = 0; pair < 16; ++pair) std::memcpy(xfb + pair * 4, "\xEB\x80\xEB\x80", 4);

  VISetFrameDumpFolder(folder.c_str());
  kestrel::vi::PresenterStart(folder.string(), false, 2);
  VIConfigure(&mode);
  VISetNextFrameBuffer(xfb);
  for (const bool black : {false, true, false}) {
    VISetBlack(black);
    VIFlush();
    WaitRetraces(1);
  }
  VIWaitForPresentedFrames();

  Png first, third;
  ASSERT_TRUE(ReadPng((folder / "frame_000000.png").string(), &first));
  EXPECT_FALSE(std::filesystem::exists(folder / "frame_000001.png"));
  ASSERT_TRUE(ReadPng((folder / "frame_000002.png").string(), &third));
  EXPECT_EQ(first.rgb, std::vector<uint8_t>(16 * 2 * 3, 255));
  EXPECT_EQ(third.rgb, first.rgb);

  RestoreVideo();
  std::filesystem::remove_all(folder);
}

// Lines of every width class the conversion handles (steps of eight pixels, with and
// without pairs left over) with Y, Cb and Cr values near the matrix's limits and
// random ones, against the matrix worked per pixel.
TEST(VIPresent, ConversionToRgbFollowsTheMatrixForEveryPixel) {
  auto expected = [](int y, int cb, int cr, int channel) {
    const int c = 298 * (y - 16), d = cb - 128, e = cr - 128;
    const int sums[3] = {c + 409 * e + 128, c - 100 * d - 208 * e + 128, c + 516 * d + 128};
    return std::clamp(sums[channel] >> 8, 0, 255);
  };
  const uint8_t limits[] = {0, 1, 15, 16, 17, 100, 127, 128, 129, 200, 235, 236, 240, 254, 255};
  std::mt19937 random(9);
  for (uint32_t width : {2u, 8u, 10u, 16u, 18u, 24u, 26u, 640u}) {
    const uint32_t height = 200;
    std::vector<uint8_t> xfb(size_t{width} * height * 2);
    for (size_t i = 0; i < xfb.size(); ++i) xfb[i] = i % 3 == 0 ? limits[random() % 15] : static_cast<uint8_t>(random());
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    kestrel::vi::XfbToRgb(xfb.data(), width, height, rgb.data());
    int wrong = 0;
    for (uint32_t line = 0; line < height; ++line)
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* pair = xfb.data() + (size_t{line} * width + (x & ~1u)) * 2;
        const int y = pair[(x & 1) * 2];
        const int cb = pair[1];
        const int cr = pair[3];
        for (int channel = 0; channel < 3; ++channel)
          wrong += rgb[(size_t{line} * width + x) * 3 + channel] != expected(y, cb, cr, channel);
      }
    EXPECT_EQ(wrong, 0) << "width " << width;
  }
}
