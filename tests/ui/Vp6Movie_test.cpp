// VP6 movies from the project's key-frame encoder, decoded through the movie library's
// VP6 codec (libavcodec's decoder): pictures upright and close to what was encoded,
// damaged frames ending the movie with a message naming the file, and the demo disc's
// VP6 cut-scene on the screen as the movie player shows it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfxlib/ZQGLInterface.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/support/CurrentScreen.h"
#include "tests/ui/MovieTestSupport.h"
#include "tools/writers/MovieWriter.h"
#include "tools/writers/PackFiles.h"
#include "tools/writers/Vp6Encoder.h"
#include "ui/CMoviePlayer.h"

namespace {

using kestrel::tools::MovieChunk;
using kestrel::tools::MovieCodec;
using kestrel::tools::MovieSource;
using kestrel::tools::Vp6HeaderChunk;
using kestrel::tools::Vp6KeyFrameEncoder;
using kestrel::tools::WriteMovie;
using kestrel::tools::YuvPicture;

// The largest difference between a decoded plane's 8x8 block and the mean of the same
// block of the input (the encoder codes each block's mean).
int LargestBlockError(const std::vector<uint8_t>& decoded, const std::vector<uint8_t>& input, int width, int height) {
  int largest = 0;
  for (int by = 0; by < height; by += 8) {
    for (int bx = 0; bx < width; bx += 8) {
      int sum = 0;
      for (int y = by; y < by + 8; ++y) {
        for (int x = bx; x < bx + 8; ++x) sum += input[static_cast<size_t>(y) * width + x];
      }
      const int mean = (sum + 32) / 64;
      for (int y = by; y < by + 8; ++y) {
        for (int x = bx; x < bx + 8; ++x) {
          largest = std::max(largest, std::abs(decoded[static_cast<size_t>(y) * width + x] - mean));
        }
      }
    }
  }
  return largest;
}

// Pictures whose block means jump the whole range, so the DC residuals take every size
// class and both signs: blocks of 0 and 255 in a checkerboard, with a colour in each.
YuvPicture ExtremePicture(int width, int height) {
  YuvPicture p(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      p.y[static_cast<size_t>(y) * width + x] = ((x / 8 + y / 8) % 2 != 0) ? 255 : 0;
    }
  }
  for (size_t i = 0; i < p.u.size(); ++i) {
    p.u[i] = static_cast<uint8_t>((i * 37) % 256);
    p.v[i] = static_cast<uint8_t>(255 - (i * 11) % 256);
  }
  return p;
}

std::vector<uint8_t> Vp6MovieOf(const std::vector<YuvPicture>& pictures) {
  std::vector<uint8_t> movie = Vp6HeaderChunk(pictures[0].width, pictures[0].height, 29.97, static_cast<int32_t>(pictures.size()));
  for (const YuvPicture& picture : pictures) {
    Vp6KeyFrameEncoder encoder(picture.width, picture.height);
    const std::vector<uint8_t> chunk = MovieChunk("MV0K", encoder.Encode(picture));
    movie.insert(movie.end(), chunk.begin(), chunk.end());
  }
  return movie;
}

// Encoded frames come back from the decoder as the encoder's own reconstruction, upright
// (a picture whose top and bottom differ keeps its top row first), each block within
// two levels of the input's block mean.
TEST(Vp6Movie, KeyFramesDecodeToTheEncodersPictureWithinTwoLevels) {
  MovieTestHooks hooks;
  struct Case {
    int width, height;
    bool extreme;
  };
  for (const Case& c : {Case{16, 16, false}, Case{64, 48, true}, Case{320, 240, false}, Case{160, 128, true}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.extreme ? " extreme" : " generated"));
    MovieSource source;
    source.codec = MovieCodec::Vp6;
    source.width = c.width;
    source.height = c.height;
    source.frames = 3;
    std::vector<YuvPicture> inputs;
    std::vector<YuvPicture> expected;
    std::vector<uint8_t> movie;
    if (c.extreme) {
      inputs = {ExtremePicture(c.width, c.height)};
      movie = Vp6MovieOf(inputs);
      Vp6KeyFrameEncoder encoder(c.width, c.height);
      encoder.Encode(inputs[0]);
      expected = {encoder.LastReconstruction()};
    } else {
      for (int i = 0; i < source.frames; ++i) inputs.push_back(kestrel::tools::GeneratedMoviePicture(c.width, c.height, i));
      movie = WriteMovie(source, &expected);
    }
    const MovieFrames frames = DecodeAllFrames(movie);
    EXPECT_FALSE(frames.damaged);
    EXPECT_NEAR(frames.frameRate, 29.97f, 1e-4);
    EXPECT_EQ(frames.firstCounter, 2u);
    ASSERT_EQ(frames.pictures.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i) {
      const YuvPicture& got = frames.pictures[i];
      EXPECT_EQ(got.y, expected[i].y) << "frame " << i;
      EXPECT_EQ(got.u, expected[i].u) << "frame " << i;
      EXPECT_EQ(got.v, expected[i].v) << "frame " << i;
      EXPECT_LE(LargestBlockError(got.y, inputs[i].y, c.width, c.height), 2) << "frame " << i;
      EXPECT_LE(LargestBlockError(got.u, inputs[i].u, c.width / 2, c.height / 2), 2) << "frame " << i;
      EXPECT_LE(LargestBlockError(got.v, inputs[i].v, c.width / 2, c.height / 2), 2) << "frame " << i;
    }
  }
  // Orientation: a picture dark in its top half and light in its bottom half.
  YuvPicture halves(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) halves.y[static_cast<size_t>(y) * 32 + x] = y < 16 ? 20 : 220;
  }
  std::fill(halves.u.begin(), halves.u.end(), 128);
  std::fill(halves.v.begin(), halves.v.end(), 128);
  const MovieFrames frames = DecodeAllFrames(Vp6MovieOf({halves}));
  ASSERT_EQ(frames.pictures.size(), 1u);
  EXPECT_NEAR(frames.pictures[0].y.front(), 20, 2);
  EXPECT_NEAR(frames.pictures[0].y.back(), 220, 2);
}

// A frame that does not decode ends the movie after the frames before it, with a
// message naming the file.
TEST(Vp6Movie, ADamagedFrameEndsTheMovieNamingTheFile) {
  MovieTestHooks hooks;
  const YuvPicture picture = kestrel::tools::GeneratedMoviePicture(64, 48, 0);
  Vp6KeyFrameEncoder encoder(64, 48);
  const std::vector<uint8_t> good = encoder.Encode(picture);
  struct Case {
    const char* what;
    std::vector<uint8_t> frame;
  };
  std::vector<uint8_t> otherSize = good;
  otherSize[2] = 2;  // two macroblock rows where the header says three
  std::vector<uint8_t> badVersion = good;
  badVersion[1] = 0xF6;  // a format version past the last
  for (const Case& c : {Case{"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 3)},
                        Case{"another picture size", otherSize}, Case{"an unknown version", badVersion}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> movie = Vp6HeaderChunk(64, 48, 29.97, 4);
    for (const std::vector<uint8_t>* frame : {&good, &good, &c.frame, &good}) {
      const std::vector<uint8_t> chunk = MovieChunk("MV0K", *frame);
      movie.insert(movie.end(), chunk.begin(), chunk.end());
    }
    testing::internal::CaptureStdout();
    const MovieFrames frames = DecodeAllFrames(movie);
    const std::string messages = testing::internal::GetCapturedStdout();
    EXPECT_EQ(frames.pictures.size(), 2u);
    EXPECT_NE(messages.find("movie test.vp6: a VP6 frame does not decode"), std::string::npos) << messages;
  }
}

// The demo disc's cut-scene (320 x 240, VP6), played full screen by the movie player
// and stopped at its tenth picture: upright, uncropped and scaled to the screen's height,
// centred across it. The screen's graphics objects are recorded for the movie player
// while it lives, and the record before it comes back with it.
class Vp6MovieOnScreen : public testing::Test {
 protected:
  void SetUp() override {
    m_saved = ZQGLInterface::s_Interface;
    m_current.Start();
  }
  void TearDown() override {
    m_current.Stop();
    ZQGLInterface::s_Interface = m_saved;
  }

  ZQGLInterface m_saved;
  testsupport::CurrentScreen m_current;
};

TEST_F(Vp6MovieOnScreen, TheCutScenesTenthPictureFillsTheScreensHeight) {
  kestrel::test::TestDisc disc;
  CMoviePlayer::InitClass();
  std::string text;
  ASSERT_TRUE(kestrel::tools::ReadTextFile("movie", KESTREL_SOURCE_DIR "/demo/data/shared/movies/cutscene.movie.txt", text));
  MovieSource source;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseMovieSource(text, source, error)) << error;
  ASSERT_EQ(source.codec, MovieCodec::Vp6);
  disc.Write("data/shared/movies/cutscene.vp6", WriteMovie(source));
  // The callback runs with the loop's picture drawn and its frame open: the tenth is
  // shown and read back there.
  static testsupport::CurrentScreen* s_current;
  static std::vector<uint8_t> s_shown;
  s_current = &m_current;
  s_shown.clear();
  CMoviePlayer player(true);
  ASSERT_TRUE(player.SetMovieFilename("data/shared/movies/cutscene"));
  player.PlayMovie(nullptr, 0, [](CMoviePlayer* playing) {
    if (playing->FramesDrawn() < 10) return true;
    s_shown = s_current->ShownFrame();
    return false;
  });
  EXPECT_EQ(player.FramesDrawn(), 10u);
  ASSERT_FALSE(s_shown.empty());
  m_current.ExpectPicture(s_shown, KESTREL_SOURCE_DIR "/tests/ui/images/vp6_cutscene_picture_10.png");
}

}  // namespace
