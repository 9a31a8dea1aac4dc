// The camera path of gfxview's level mode: stops read from their text, bad lines
// refused with the file and line, and the places between two stops.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/gfxview/CameraPath.h"

namespace {

using gfxview::CameraStop;

// One text holds a comment line, an empty line, a comment after the numbers, a carriage return
// before the line end and a leading space. Only the two lines with numbers may become stops, in
// the order they stand.
TEST(CameraPath, StopsAreReadWithCommentsAndAnOptionalPitch) {
  std::vector<CameraStop> path;
  std::string error;
  ASSERT_TRUE(gfxview::ParseCameraPath("# a walk\n\n-130 0 0 90   # west end\r\n 1.5 -2 3 270 -8\n", "walk.txt", &path,
                                       &error))
      << error;
  ASSERT_EQ(path.size(), 2u);
  EXPECT_EQ(path[0].x, -130.0f);
  EXPECT_EQ(path[0].heading, 90.0f);
  // The first stop gives four numbers, so its pitch falls back to 0, while the second stop's fifth
  // number is read as its pitch.
  EXPECT_EQ(path[0].pitch, 0.0f);
  EXPECT_EQ(path[1].x, 1.5f);
  EXPECT_EQ(path[1].y, -2.0f);
  EXPECT_EQ(path[1].z, 3.0f);
  EXPECT_EQ(path[1].heading, 270.0f);
  EXPECT_EQ(path[1].pitch, -8.0f);
}

TEST(CameraPath, BadPathsAreRefusedNamingTheFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Lines are counted from 1, so the bad number on the second line is reported as walk.txt:2. A
  // text without a stop has no line to blame, and its message names the file alone.
  const Case cases[] = {
      {"0 0 0\n", "walk.txt:1: wants x y z heading [pitch]"},
      {"0 0 0 0 0 0\n", "walk.txt:1: wants x y z heading [pitch]"},
      {"0 0 0 0\n1 2 x 0\n", "walk.txt:2: \"x\" is not a number"},
      {"0 0 0 90deg\n", "walk.txt:1: \"90deg\" is not a number"},
      {"nan 0 0 0\n", "walk.txt:1: \"nan\" is not a number"},
      {"0 0 0 inf\n", "walk.txt:1: \"inf\" is not a number"},
      {"200000 0 0 0\n", "walk.txt:1: \"200000\" is not a number within +-100000"},
      {"0 0 0 0 4000\n", "walk.txt:1: \"4000\" is not a number within +-3600"},
      {"# nothing but comments\n\n", "walk.txt: no camera stop"},
  };
  for (const Case& c : cases) {
    std::vector<CameraStop> path;
    std::string error;
    EXPECT_FALSE(gfxview::ParseCameraPath(c.text, "walk.txt", &path, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
  }
  std::string many;
  // The loop runs up to and including the limit, which makes one stop more than kMaxCameraStops.
  for (size_t stop = 0; stop <= gfxview::kMaxCameraStops; ++stop) many += "0 0 0 0\n";
  std::vector<CameraStop> path;
  std::string error;
  EXPECT_FALSE(gfxview::ParseCameraPath(many, "walk.txt", &path, &error));
  EXPECT_NE(error.find("more than 1000 stops"), std::string::npos) << error;
  EXPECT_FALSE(gfxview::ReadCameraPath("/no/such/walk.txt", &path, &error));
  EXPECT_NE(error.find("/no/such/walk.txt: cannot be read"), std::string::npos) << error;
}

// A quarter of the way, x is -10 + 0.25 * 40 = 0 and the heading is 90 + 0.25 * 180 = 135.
TEST(CameraPath, ThePlaceBetweenTwoStopsLiesOnTheLineBetweenThem) {
  const CameraStop from{-10.0f, 0.0f, 2.0f, 90.0f, 0.0f};
  const CameraStop to{30.0f, -8.0f, 2.0f, 270.0f, -10.0f};
  const CameraStop quarter = gfxview::CameraStopBetween(from, to, 0.25f);
  EXPECT_FLOAT_EQ(quarter.x, 0.0f);
  EXPECT_FLOAT_EQ(quarter.y, -2.0f);
  EXPECT_FLOAT_EQ(quarter.z, 2.0f);
  EXPECT_FLOAT_EQ(quarter.heading, 135.0f);
  EXPECT_FLOAT_EQ(quarter.pitch, -2.5f);
  // At 1 the place must be the second stop exactly, so x is compared without a tolerance.
  EXPECT_EQ(gfxview::CameraStopBetween(from, to, 1.0f).x, to.x);
}

}  // namespace
