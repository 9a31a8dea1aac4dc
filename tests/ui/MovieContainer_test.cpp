// The movie container and decoder: which chunks reach a codec, the codec the first video
// chunk chooses, frame skipping when playback falls behind, and damaged movies ending
// cleanly with a message naming the file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/MovieTestSupport.h"
#include "tools/writers/MovieWriter.h"
#include "ui/movies/MadCodec.h"
#include "ui/movies/Vp6Codec.h"

namespace {

using kestrel::tools::MovieSource;
using kestrel::tools::MovieChunk;
using kestrel::tools::WriteMovie;
using kestrel::tools::YuvPicture;

// The chunks of a movie file, each as its own byte run.
std::vector<std::vector<uint8_t>> SplitMovieChunks(const std::vector<uint8_t>& movie) {
  std::vector<std::vector<uint8_t>> chunks;
  for (size_t at = 0; at + 8 <= movie.size();) {
    const uint32_t size = Movra::geti(movie.data() + at + 4, 4);
    chunks.emplace_back(movie.begin() + static_cast<ptrdiff_t>(at), movie.begin() + static_cast<ptrdiff_t>(at + size));
    at += size;
  }
  return chunks;
}

std::vector<uint8_t> JoinMovieChunks(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> movie;
  for (const auto& c : chunks) movie.insert(movie.end(), c.begin(), c.end());
  return movie;
}

std::vector<uint8_t> SmallMadMovie(const char* pattern, int frames, std::vector<YuvPicture>* recon = nullptr) {
  MovieSource source;
  source.width = 32;
  source.height = 32;
  source.frames = frames;
  source.pattern = pattern;
  return WriteMovie(source, recon);
}

// What the alert channel printed while `run` ran.
template <typename Run>
std::string MovieMessages(Run run) {
  testing::internal::CaptureStdout();
  run();
  return testing::internal::GetCapturedStdout();
}

TEST(MovieContainer, OtherChunksAreSkippedAndAudioOnlyHasNoFrames) {
  MovieTestHooks hooks;
  std::vector<YuvPicture> recon;
  auto chunks = SplitMovieChunks(SmallMadMovie("KE", 4, &recon));
  const std::vector<uint8_t> audio = MovieChunk("SCDl", std::vector<uint8_t>(20, 0x55));
  const std::vector<uint8_t> other = MovieChunk("XYZW", std::vector<uint8_t>(3, 1));
  chunks.insert(chunks.begin() + 2, other);
  chunks.insert(chunks.begin() + 1, audio);
  chunks.insert(chunks.begin(), audio);
  const MovieFrames frames = DecodeAllFrames(JoinMovieChunks(chunks));
  ASSERT_EQ(frames.pictures.size(), 4u);
  EXPECT_EQ(frames.pictures[3].y, recon[3].y);
  EXPECT_FALSE(frames.damaged);

  EXPECT_TRUE(DecodeAllFrames(JoinMovieChunks({audio, audio, other})).pictures.empty());
  // A VP6 frame before any header chooses no codec: the movie has no frames.
  const std::vector<uint8_t> vp6Frame = MovieChunk("MV0K", std::vector<uint8_t>(16, 0));
  auto late = SplitMovieChunks(SmallMadMovie("K", 2));
  late.insert(late.begin(), vp6Frame);
  EXPECT_TRUE(DecodeAllFrames(JoinMovieChunks(late)).pictures.empty());
}

// Playback behind: more than two chunks drops to the next key frame; one or two drop
// only "MADe" chunks, and a "MADm" stops the dropping.
TEST(MovieContainer, FallingBehindSkipsChunks) {
  MovieTestHooks hooks;
  std::vector<YuvPicture> recon;
  const std::vector<uint8_t> movie = SmallMadMovie("KEEMEEKEEE", 10, &recon);
  // Frame 0 is chunk 1. Asking for frame 5 at chunk 2 (3 behind) skips to the key frame
  // at chunk 7.
  const MovieFrames toKey = DecodeAllFrames(movie, {0, 5});
  ASSERT_GE(toKey.pictures.size(), 2u);
  EXPECT_EQ(toKey.pictures[1].y, recon[6].y);
  // Frame 4 at chunk 2 (2 behind): both "MADe" chunks drop and the "MADm" is decoded.
  const MovieFrames dropE = DecodeAllFrames(movie, {0, 4});
  ASSERT_GE(dropE.pictures.size(), 2u);
  EXPECT_EQ(dropE.pictures[1].y, recon[3].y);
  // Frame 5 at chunk 3 (2 behind): one "MADe" drops, then the "MADm" stops the dropping.
  const MovieFrames stop = DecodeAllFrames(movie, {0, 0, 5});
  ASSERT_GE(stop.pictures.size(), 3u);
  EXPECT_EQ(stop.pictures[2].y, recon[3].y);
  EXPECT_EQ(stop.pictures[3].y, recon[4].y);
}

TEST(MovieContainer, DamagedMoviesEndWithAMessageNamingTheFile) {
  MovieTestHooks hooks;
  const std::vector<uint8_t> good = SmallMadMovie("KMEE", 4);
  struct Case {
    const char* what;
    std::vector<uint8_t> movie;
    size_t frames;
    const char* reason;
  };
  std::vector<Case> cases;
  auto chunks = SplitMovieChunks(good);
  {
    auto c = chunks;
    c[2][4] = 7, c[2][5] = c[2][6] = c[2][7] = 0;  // size 7
    cases.push_back({"size below 8", JoinMovieChunks(c), 2, "size below 8"});
  }
  {
    auto m = good;
    m.resize(m.size() - 3);  // the last chunk runs past the file
    cases.push_back({"past the end of the file", m, 3, "past the end"});
  }
  auto header = [&](size_t offset, uint32_t value, int bytes) {
    auto c = chunks;
    for (int i = 0; i < bytes; ++i) c[0][offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return JoinMovieChunks(c);
  };
  cases.push_back({"period 0", header(12, 0, 4), 0, "period"});
  cases.push_back({"negative period", header(12, 0x80000000u, 4), 0, "period"});
  cases.push_back({"width 0", header(16, 0, 2), 0, "picture size"});
  cases.push_back({"height 0", header(18, 0, 2), 0, "picture size"});
  cases.push_back({"width not a multiple of 16", header(16, 24, 2), 0, "picture size"});
  cases.push_back({"height not a multiple of 16", header(18, 40, 2), 0, "picture size"});
  {
    auto c = chunks;
    c[0].resize(20);
    c[0][4] = 20;
    cases.push_back({"chunk shorter than the header", JoinMovieChunks(c), 0, "24-byte header"});
  }
  {
    auto c = chunks;
    c.erase(c.begin());
    cases.push_back({"no key frame first", JoinMovieChunks(c), 0, "no key frame"});
  }
  {
    auto c = chunks;
    c[0].resize(30);
    c[0][4] = 30, c[0][5] = 0;
    cases.push_back({"bit stream ends mid-block", JoinMovieChunks(c), 0, "ends mid-block"});
  }
  {
    // A predicted macroblock moved 16 pixels left of the picture: "1", dx -16, dy 0.
    auto c = chunks;
    std::vector<uint8_t> payload(16, 0);
    const uint16_t word = 0b1'110000'0'000000'00;  // "1" "110000" "0" then zeros
    payload.push_back(static_cast<uint8_t>(word));
    payload.push_back(static_cast<uint8_t>(word >> 8));
    payload.resize(payload.size() + 16, 0);
    c[1] = MovieChunk("MADe", payload);
    cases.push_back({"motion vector outside the reference", JoinMovieChunks(c), 1, "outside the reference"});
  }
  for (const Case& c : cases) {
    MovieFrames frames;
    const std::string messages = MovieMessages([&] { frames = DecodeAllFrames(c.movie); });
    EXPECT_EQ(frames.pictures.size(), c.frames) << c.what;
    EXPECT_NE(messages.find("movie test.vp6: "), std::string::npos) << c.what << ": " << messages;
    EXPECT_NE(messages.find(c.reason), std::string::npos) << c.what << ": " << messages;
  }
}

// The VP6 header's frame rate and its refusals; frames that do not decode give none.
TEST(MovieContainer, Vp6HeaderFrameRateAndRefusals) {
  MovieTestHooks hooks;
  auto vp6Header = [](uint16_t width, uint16_t height, uint32_t numerator, uint16_t denominator) {
    std::vector<uint8_t> data(22, 0);
    auto put = [&data](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) data[at - 8 + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(12, width, 2);
    put(14, height, 2);
    put(24, numerator, 4);
    put(28, denominator, 2);
    return MovieChunk("MVhd", data);
  };
  const std::vector<uint8_t> garbage = MovieChunk("MV0K", std::vector<uint8_t>(40, 0xA5));
  {
    std::vector<uint8_t> movie = vp6Header(320, 240, 30000, 1001);
    movie.insert(movie.end(), garbage.begin(), garbage.end());
    Movra::MovieChunkPull moviePull(movie.data(), movie.size(), "test.vp6");
    Movra::DECODER decoder(moviePull.Setup(2));
    EXPECT_EQ(decoder.GetFrame(0), nullptr);  // the frame does not decode: no picture to show
    EXPECT_NEAR(decoder.GetFrameRate(), 29.97f, 1e-4);
    EXPECT_EQ(decoder.GetCurrentFrameNumber(), 2u);
  }
  for (const auto& header : {vp6Header(0, 240, 30, 1), vp6Header(320, 0, 30, 1), vp6Header(320, 240, 30, 0)}) {
    std::vector<uint8_t> movie = header;
    movie.insert(movie.end(), garbage.begin(), garbage.end());
    MovieFrames frames;
    const std::string messages = MovieMessages([&] { frames = DecodeAllFrames(movie); });
    EXPECT_TRUE(frames.pictures.empty());
    EXPECT_NE(messages.find("movie test.vp6: "), std::string::npos) << messages;
  }
}

}  // namespace
