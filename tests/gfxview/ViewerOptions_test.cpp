// gfxview's command line: the level mode's options, their defaults and their limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/gfxview/ViewerOptions.h"

namespace {

TEST(ViewerOptions, TheLevelModeTakesAPathADiscAndStepsAndDefaultsToTheBuildsDemoDisc) {
  gfxview::ViewerOptions options;
  std::string error;
  ASSERT_TRUE(gfxview::ParseViewerOptions({"--out", "frames", "--level", "walk.txt", "--steps", "3"}, &options, &error))
      << error;
  EXPECT_EQ(options.cameraPath, "walk.txt");
  EXPECT_EQ(options.steps, 3);
  // Only a part of the path is checked, because the rest depends on where the build stands.
  EXPECT_NE(options.disc.find("app/disc"), std::string::npos) << options.disc;
  EXPECT_TRUE(options.model.empty());  // no model is drawn in the level mode

  gfxview::ViewerOptions chosen;
  // The options come in another order than above, which must make no difference. Without --steps
  // the count is 8.
  ASSERT_TRUE(gfxview::ParseViewerOptions({"--disc", "/discs/one", "--level", "walk.txt", "--out", "frames"}, &chosen,
                                          &error))
      << error;
  EXPECT_EQ(chosen.disc, "/discs/one");
  EXPECT_EQ(chosen.steps, 8);

  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // 0 and 1001 lie just outside the allowed range of 1 to 1000. An option at the end of the line
  // lacks its value, and --level alone does not replace --out.
  const Case cases[] = {
      {{"--out", "frames", "--level", "walk.txt", "--steps", "0"}, "--steps wants a number from 1 to 1000"},
      {{"--out", "frames", "--level", "walk.txt", "--steps", "1001"}, "--steps wants a number from 1 to 1000"},
      {{"--out", "frames", "--level"}, "missing value after --level"},
      {{"--level", "walk.txt"}, "--out is required"},
  };
  for (const Case& c : cases) {
    gfxview::ViewerOptions refused;
    EXPECT_FALSE(gfxview::ParseViewerOptions(c.arguments, &refused, &error)) << c.message;
    // The whole message is compared, not a part of it, so any rewording has to be made here too.
    EXPECT_EQ(error, c.message);
  }

  gfxview::ViewerOptions navigation;
  ASSERT_TRUE(gfxview::ParseViewerOptions({"--out", "frames", "--level", "walk.txt", "--path-to", "25,-66.5,2"},
                                          &navigation, &error))
      << error;
  EXPECT_TRUE(navigation.navigation);
  // A value that contains a minus sign and a fraction must come through as a number.
  EXPECT_FLOAT_EQ(navigation.pathTo[1], -66.5f);
  // Only --path-to turns the navigation on; the options parsed earlier without it keep it off.
  EXPECT_FALSE(chosen.navigation);
  // These are too few numbers, too many, words in place of numbers, and an empty middle one.
  for (const char* bad : {"25,-66", "25,-66,2,1", "a,b,c", "1,,2"}) {
    gfxview::ViewerOptions refused;
    EXPECT_FALSE(gfxview::ParseViewerOptions({"--out", "frames", "--level", "walk.txt", "--path-to", bad}, &refused,
                                             &error))
        << bad;
    EXPECT_EQ(error, "--path-to wants X,Y,Z") << bad;
  }

  gfxview::ViewerOptions help;
  // Asking for help wins over other mistakes: --steps 0 is refused above and --out is missing, yet
  // the parse succeeds, even though the bad option stands before --help.
  EXPECT_TRUE(gfxview::ParseViewerOptions({"--steps", "0", "--help"}, &help, &error));
  EXPECT_TRUE(help.help);
  EXPECT_NE(std::string(gfxview::ViewerUsage()).find("--level PATH"), std::string::npos);
}

}  // namespace
