// Patrol routes read from level streams the writer builds: way points kept by the
// route's name, routes without a usable way point left out, points beyond those a
// route keeps dropped, and the writer refusing what it cannot write.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/tactics/PatrolRouteFields.h"
#include "ai/tactics/PatrolRoutes.h"
#include "core/VOP.h"
#include "tests/support/LevelStreamParse.h"
#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PatrolRouteWriter.h"

namespace {

using kestrel::tools::LevelStreamId;

// Level streams are built in memory, parsed, and then looked up in the static PatrolRoutes table
// by the hash of each route's name. Streams come in by two ways: Route() goes through the route
// writer and its checks, while the text form goes around them and so can carry malformed routes to
// the reader. The table is shared by the tests, so it is set up before each one and shut down
// after it.
class PatrolRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    PatrolRoutes::InitClass();
  }
  void TearDown() override { PatrolRoutes::Shutdown(); }

  // A helper that returns a value cannot use ASSERT, so a refused route is recorded as a failure
  // and the resource is still returned.
  static kestrel::tools::LevelStreamResource Route(const char* name, const std::vector<std::string>& points) {
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    EXPECT_TRUE(kestrel::tools::MakePatrolRouteResource(name, points, resource, error)) << error;
    return resource;
  }
};

TEST_F(PatrolRoutesTest, RoutesKeepTheirWayPointsByNameUntilTheLevelEnds) {
  kestrel::tools::LevelStreamDescription description;
  description.resources.push_back(Route("North", {"-8,32,0", "4,32,0.5", "4,38,0"}));
  description.resources.push_back(Route("Post", {"1,2,3"}));
  testsupport::ParseLevelStream(kestrel::tools::BuildLevelStream(description));
  ASSERT_EQ(PatrolRoutes::GetNumRoutes(), 2);
  const PatrolRoutes::Route* north = PatrolRoutes::Find(LevelStreamId("North"));
  ASSERT_NE(north, nullptr);
  ASSERT_EQ(north->numPoints, 3);
  // The coordinates checked here are exact in binary floating point, so they are compared without
  // a tolerance.
  EXPECT_EQ(north->points[0].x, -8.0f);
  EXPECT_EQ(north->points[1].z, 0.5f);
  EXPECT_EQ(north->points[2].y, 38.0f);
  const PatrolRoutes::Route* post = PatrolRoutes::Find(LevelStreamId("Post"));
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->numPoints, 1);
  EXPECT_EQ(PatrolRoutes::Find(LevelStreamId("South")), nullptr);
  // TearDown calls Shutdown again after this, so it has to bear a second call.
  PatrolRoutes::Shutdown();
  EXPECT_EQ(PatrolRoutes::GetNumRoutes(), 0);
  EXPECT_EQ(PatrolRoutes::Find(LevelStreamId("North")), nullptr);
}

// The stream's text form carries what the writer refuses to write.
TEST_F(PatrolRoutesTest, RoutesWithoutAUsableWayPointAreLeftOutAndExtraPointsDropped) {
  std::string many = "resource Long PatrolRoute\n field @0x20168B1F 1";
  // Each point's x is its own index, which shows later which points were kept. With the 16 points
  // the writer's error text names, this makes 18 points with x from 0 to 17.
  for (int point = 0; point < PatrolRouteField::kMaxPoints + 2; ++point) {
    many += " f:" + std::to_string(point) + " f:1 f:0";
  }
  // Empty has no field at all. Endless has a finite first point, but 7F800000 is the bit pattern
  // of infinity in its second, and that costs it the whole route. Ragged has four floats: one
  // whole point and one left over.
  const std::string text = many +
                           "\n"
                           "resource Empty PatrolRoute\n"
                           "resource Endless PatrolRoute\n field @0x20168B1F 1 f:1 f:2 f:0 x:7F800000 f:0 f:0\n"
                           "resource Ragged PatrolRoute\n field @0x20168B1F 1 f:1 f:2 f:0 f:5\n";
  std::string error;
  const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(text, &error);
  ASSERT_FALSE(bytes.empty()) << error;
  testsupport::ParseLevelStream(bytes);
  EXPECT_EQ(PatrolRoutes::Find(LevelStreamId("Empty")), nullptr);
  EXPECT_EQ(PatrolRoutes::Find(LevelStreamId("Endless")), nullptr);
  const PatrolRoutes::Route* ragged = PatrolRoutes::Find(LevelStreamId("Ragged"));
  ASSERT_NE(ragged, nullptr);
  EXPECT_EQ(ragged->numPoints, 1);  // the part-point is left out
  const PatrolRoutes::Route* longRoute = PatrolRoutes::Find(LevelStreamId("Long"));
  ASSERT_NE(longRoute, nullptr);
  EXPECT_EQ(longRoute->numPoints, PatrolRouteField::kMaxPoints);
  // The last kept x is 15 for 16 points, so the extra points are dropped from the end.
  EXPECT_EQ(longRoute->points[PatrolRouteField::kMaxPoints - 1].x, PatrolRouteField::kMaxPoints - 1.0f);
  // Of the four routes in the text only Long and Ragged remain.
  EXPECT_EQ(PatrolRoutes::GetNumRoutes(), 2);
}

TEST_F(PatrolRoutesTest, TheWriterRefusesRoutesItCannotWrite) {
  struct Case {
    std::vector<std::string> points;
    const char* error;
  };
  // Both ends of the count are tried, none and one too many, then two and four coordinates, a
  // letter, and inf, which C's own number parsing would accept.
  const Case cases[] = {
      {{}, "needs 1 to 16 points"},
      {{"1,2"}, "route point 1,2 is not X,Y,Z"},
      {{"1,2,3,4"}, "is not X,Y,Z"},
      {{"1,x,3"}, "is not X,Y,Z"},
      {{"1,inf,3"}, "is not X,Y,Z"},
      {std::vector<std::string>(PatrolRouteField::kMaxPoints + 1, "0,0,0"), "needs 1 to 16 points"},
  };
  for (const Case& test : cases) {
    kestrel::tools::LevelStreamResource resource;
    std::string error;
    EXPECT_FALSE(kestrel::tools::MakePatrolRouteResource("Route", test.points, resource, error)) << test.error;
    // The expected text is only a part of the message, so the wording around it may differ.
    EXPECT_NE(error.find(test.error), std::string::npos) << error;
  }
}

}  // namespace
