// The movie player: file names, picture fitting, subtitles, the display's colours, the
// audio-video clock, and whole movies played from a disc the way the level loop plays
// them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MemoryLibrary.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/ui/MovieTestSupport.h"
#include "tools/writers/LocaleWriter.h"
#include "tools/writers/MovieWriter.h"
#include "ui/CMoviePlayer.h"
#include "ui/movies/AvClock.h"
#include "ui/movies/MovieSubtitles.h"
#include "ui/movies/MovieVideoDisplay.h"
#include "ui/movies/MovieYuv.h"

namespace {

using kestrel::test::TestDisc;

std::vector<uint8_t> DemoMadMovie(int frames, const char* pattern) {
  kestrel::tools::MovieSource source;
  source.width = 32;
  source.height = 32;
  source.frames = frames;
  source.pattern = pattern;
  return kestrel::tools::WriteMovie(source);
}

TEST(MoviePlayer, FileNamesGetTheMovieExtension) {
  TestDisc disc;
  CMoviePlayer::InitClass();
  const std::string seventy(70, 'a');
  disc.Write(std::string(63, 'a') + ".vp6", std::vector<uint8_t>{1});
  disc.Write("m/intro.vp6", std::vector<uint8_t>{1});
  disc.Write("m/two.dots.vp6", std::vector<uint8_t>{1});
  struct Case {
    std::string name;
    const char* stored;
    bool found;
  } cases[] = {
      {"m/intro", "m/intro.vp6", true},       // no dot: one is added
      {"m/intro.mad", "m/intro.vp6", true},   // the extension is replaced
      {"m/two.dots.x", "m/two.dots.vp6", true},  // up to the last dot
      {"m/missing.vp6", "m/missing.vp6", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    CMoviePlayer player(true);
    EXPECT_EQ(player.SetMovieFilename(c.name.c_str()), c.found) << c.name;
    EXPECT_STREQ(player.GetMovieFilename(), c.stored) << c.name;
  }
  // 70 characters are cut to 63; the extension then takes the place of the last four.
  CMoviePlayer player(true);
  player.SetMovieFilename(seventy.c_str());
  EXPECT_EQ(std::string(player.GetMovieFilename()), std::string(59, 'a') + ".vp6");
  EXPECT_EQ(g_pMoviePlayer, &player);
}

TEST(MoviePlayer, PictureFitsTheScreen) {
  // A 320x240 picture on 640x448: limited by the height, centred across.
  CMoviePlayer::Fit fit = CMoviePlayer::FitPicture(640, 448, 320, 240, false);
  EXPECT_FLOAT_EQ(fit.scaleX, 448.0f / 240.0f);
  EXPECT_FLOAT_EQ(fit.scaleY, fit.scaleX);
  EXPECT_FLOAT_EQ(fit.y, 0.0f);
  // Limited by the width in the 50 Hz mode: stretched vertically by 115/76.
  fit = CMoviePlayer::FitPicture(640, 480, 640, 272, true);
  EXPECT_FLOAT_EQ(fit.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(fit.scaleY, 1.5131578f);
  fit = CMoviePlayer::FitPicture(640, 480, 320, 480, true);
  EXPECT_FLOAT_EQ(fit.scaleX, 0.6608696f);
}

TEST(MoviePlayer, LanguageColumnsAndSubtitleFrames) {
  const int expected[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0};
  for (int language = 0; language < 12; ++language) {
    EXPECT_EQ(CMoviePlayer::WhichLanguageColumn(language), expected[language]) << language;
  }
  EXPECT_EQ(CMoviePlayer::WhichLanguageColumn(-1), 0);
  EXPECT_EQ(CMoviePlayer::SubtitleFrame(100.7f, false), 100u);
  EXPECT_EQ(CMoviePlayer::SubtitleFrame(100.0f, true), 120u);
}

TEST(MovieSubtitles, ScriptRowsInheritAndAreFoundByFrame) {
  MovieTestHooks hooks;
  const std::string script =
      "FRAME\tSTRINGID\tX\tY\tJUSTIFY_X\tR\r\n"
      "0\t1\t10\t20\tleft\t7\n"
      "100\t2\n"
      "250\t3\t\t\tCeNtEr\n";
  Movra::AV_SUBTITLE_ARRAY rows;
  ASSERT_TRUE(rows.Init(script.data(), script.size()));
  ASSERT_EQ(rows.GetNumberOfSubtitle(), 3);
  const Movra::AV_SUBTITLE* second = rows.GetSubtitle(1);
  EXPECT_EQ(second->textId, 2);
  EXPECT_EQ(second->x, 10);  // inherited from the row above
  EXPECT_EQ(second->y, 20);
  EXPECT_EQ(second->justifyX, Movra::JUSTIFY_LEFT);
  EXPECT_EQ(second->red, 7);
  EXPECT_EQ(second->width, 600);  // never given: the default
  EXPECT_EQ(rows.GetSubtitle(2)->justifyX, Movra::JUSTIFY_CENTER);
  struct Case {
    uint32_t frame;
    int32_t textId;
  } lookups[] = {{0, 1}, {100, 1}, {101, 2}, {250, 2}, {251, 3}, {5000, 3}};
  for (const Case& c : lookups) EXPECT_EQ(rows.FindSubtitle(c.frame)->textId, c.textId) << c.frame;
  EXPECT_EQ(rows.GetSubtitle(3), nullptr);
  EXPECT_EQ(rows.GetSubtitle(-1), nullptr);
}

TEST(MovieSubtitles, OddScriptsGiveFewOrNoRows) {
  MovieTestHooks hooks;
  struct Case {
    const char* name;
    std::string script;
    int rows;
  } cases[] = {
      {"no keyword", "hello\tworld\n1\t2\n", 0},
      {"header without a line feed", "FRAME\tSTRINGID", 0},
      {"last line without a line feed", "FRAME\tSTRINGID\n0\t1\n50\t2", 1},
      {"a number that is no number", "FRAME\tSTRINGID\nabc\t1\n", 1},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    Movra::AV_SUBTITLE_ARRAY rows;
    ASSERT_TRUE(rows.Init(c.script.data(), c.script.size())) << c.name;
    EXPECT_EQ(rows.GetNumberOfSubtitle(), c.rows) << c.name;
  }
  EXPECT_EQ(Movra::FindJust("bottom", 6), Movra::JUSTIFY_BOTTOM);
  EXPECT_EQ(Movra::FindJust("MIDDLE", 6), -1);
}

// A script whose last line has no line feed loses that line, as the rows are counted,
// and the loss is said, naming the script; a script that ends its lines loads quietly.
TEST(MovieSubtitles, AnUnendedLastLineIsSaidNamingTheScript) {
  TestDisc disc;
  CMoviePlayer::InitClass();
  kestrel::tools::LocaleSource source;
  std::string error;
  ASSERT_TRUE(kestrel::tools::ParseLocaleSource("language\ntext one\ntext two\n", source, error)) << error;
  std::vector<uint8_t> table;
  ASSERT_TRUE(kestrel::tools::WriteLocaleImage(source, table, error)) << error;
  disc.Write("m/t.loc", table);
  struct Case {
    const char* script;
    int rows;
    bool said;
  } cases[] = {
      {"FRAME\tSTRINGID\n0\t0\n50\t1\n", 2, false},
      {"FRAME\tSTRINGID\n0\t0\n50\t1", 1, true},
      {"FRAME\tSTRINGID\n0\t0\n  \t", 1, false},  // only blanks after the last line feed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string text = c.script;
    disc.Write("m/t.stf", std::vector<uint8_t>(text.begin(), text.end()));
    testing::internal::CaptureStdout();
    Movra::MovieSubtitles* subtitles = Movra::MovieSubtitles::Load("m/t.loc", "m/t.stf", 0);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_NE(subtitles, nullptr);
    EXPECT_EQ(subtitles->Rows().GetNumberOfSubtitle(), c.rows);
    EXPECT_EQ(said, c.said ? "movie subtitles m/t.stf: the last line has no line feed and is not shown\n" : "");
    Movra::Delete(subtitles);
  }
}

TEST(MovieDisplay, PaletteColours) {
  struct Case {
    uint8_t y, u, v, r, g, b;
  } cases[] = {
      {128, 128, 128, 128, 128, 128},  // grey stays grey
      {128, 128, 255, 255, 38, 128},   // red 128 + 2 x 89 = 306, clamped
      {0, 128, 128, 0, 0, 0},
      {255, 128, 128, 255, 255, 255},
  };
  for (const Case& c : cases) {
    const Movra::MovieRgb rgb = Movra::MovieYuvToRgb(c.y, c.u, c.v);
    EXPECT_EQ(rgb.r, c.r) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    EXPECT_EQ(rgb.g, c.g) << int(c.y) << "," << int(c.u) << "," << int(c.v);
    EXPECT_EQ(rgb.b, c.b) << int(c.y) << "," << int(c.u) << "," << int(c.v);
  }
  EXPECT_EQ(Movra::MovieYuvPaletteTables().v[255][0], 217);
}

// A constant audio lead of 40 ms moves the clock start on the 13th advancing position
// (drift 266, 33 ms); a lead of 33 ms settles at 264 and never does. Positions that do
// not advance change nothing.
TEST(MovieClock, DriftStepsTowardTheAudio) {
  Movra::AvSync sync;
  int moved = 0;
  for (int step = 1; step <= 13; ++step) {
    const int32_t before = sync.drift;
    if (Movra::AvSyncStep(sync, step * 100 + 40, step * 100)) moved = step;
    if (step == 12) {
      EXPECT_EQ(sync.drift, 40 + before - before / 8);
    }
  }
  EXPECT_EQ(moved, 13);
  EXPECT_EQ(sync.clockStart, -33);
  EXPECT_EQ(sync.drift, 0);
  Movra::AvSync steady;
  for (int step = 1; step <= 200; ++step) EXPECT_FALSE(Movra::AvSyncStep(steady, step * 100 + 33, step * 100));
  EXPECT_EQ(steady.drift, 264);
  EXPECT_FALSE(Movra::AvSyncStep(steady, 200 * 100 + 33, 0));  // not advancing
  EXPECT_EQ(steady.drift, 264);
}

// A movie played from the disc as the level loop plays it: every frame shown once, the
// callback called every loop, the frame pool flowing, the memory class given back.
TEST(MoviePlayer, PlaysAMovieFromTheDiscToTheEnd) {
  TestDisc disc;
  CMoviePlayer::InitClass();
  disc.Write("data/shared/movies/intro.vp6", DemoMadMovie(12, "KEEM"));
  static int calls;
  calls = 0;
  CMoviePlayer player(true);
  ASSERT_TRUE(player.SetMovieFilename("data/shared/movies/intro"));
  constexpr int32_t kBlockBytes = 3'000'000;
  void* block = MEM_allocalign("movie block", kBlockBytes, 64, 0, 0);
  ASSERT_NE(block, nullptr);
  testing::internal::CaptureStdout();
  const bool result = player.PlayMovie(block, kBlockBytes, [](CMoviePlayer*) {
    ++calls;
    return true;
  });
  const std::string alerts = testing::internal::GetCapturedStdout();
  MEM_free(block);
  EXPECT_TRUE(result);
  EXPECT_EQ(alerts, "");
  EXPECT_GE(calls, 12);
  EXPECT_EQ(player.FramesDrawn(), 12u);
  EXPECT_FALSE(player.IsPlaying());
}

TEST(MoviePlayer, CallbackStopsTheMovieAndMissingFilesAreRefused) {
  TestDisc disc;
  CMoviePlayer::InitClass();
  disc.Write("data/shared/movies/cut.vp6", DemoMadMovie(30, "K"));
  CMoviePlayer player(true);
  ASSERT_TRUE(player.SetMovieFilename("data/shared/movies/cut.vp6"));
  EXPECT_FALSE(player.PlayMovie(nullptr, 0, [](CMoviePlayer*) { return false; }));
  CMoviePlayer missing(true);
  EXPECT_FALSE(missing.SetMovieFilename("data/shared/movies/none.vp6"));
  EXPECT_FALSE(missing.PlayMovie(nullptr, 0, nullptr));
  // A file without video frames ends at once.
  disc.Write("data/shared/movies/empty.vp6", kestrel::tools::MovieChunk("SCDl", std::vector<uint8_t>(8, 0)));
  CMoviePlayer empty(true);
  ASSERT_TRUE(empty.SetMovieFilename("data/shared/movies/empty"));
  EXPECT_TRUE(empty.PlayMovie(nullptr, 0, nullptr));
}

}  // namespace
