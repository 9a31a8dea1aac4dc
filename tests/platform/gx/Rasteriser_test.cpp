// Clipping, set-up and rasterisation: which pixels a primitive covers (fill rule,
// culling, clipping, scissor, lines and points) and what a fragment carries (depth,
// Gouraud colours, perspective-correct texture coordinates and their derivatives).
// Expected values are worked out by hand from pixel centres at (x + 0.5, y + 0.5).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ColorPrinting.h"
#include "TextureTestSupport.h"
#include "WideSimdAllowed.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/FragmentPipeline.h"
#include "platform/gx/HostSimd.h"
#include "platform/gx/PrimitiveAssembler.h"
#include "platform/gx/Rasteriser.h"

using namespace kestrel::gx;

namespace {

// Collects fragments by pixel and counts how often each pixel was drawn.
class Frame final : public FragmentSink {
 public:
  void DrawFragment(const Fragment& f) override {
    ++hits[{f.x, f.y}];
    last[{f.x, f.y}] = f;
  }
  int MaxHits() const {
    int most = 0;
    for (const auto& [pixel, count] : hits) most = std::max(most, count);
    return most;
  }
  bool Covered(uint32_t x, uint32_t y) const { return hits.count({x, y}) != 0; }
  const Fragment& At(uint32_t x, uint32_t y) const { return last.at({x, y}); }
  // The covered pixels as "x,y " in row order.
  std::string Pixels() const {
    std::map<std::pair<uint32_t, uint32_t>, int> byRow;
    for (const auto& [pixel, count] : hits) byRow[{pixel.second, pixel.first}] = count;
    std::string s;
    for (const auto& [pixel, count] : byRow) s += std::to_string(pixel.second) + "," + std::to_string(pixel.first) + " ";
    return s;
  }
  // Rows of the top-left w x h pixels: '.' not drawn, '#' drawn once, a digit drawn
  // that many times.
  std::string Art(uint32_t w, uint32_t h) const {
    std::string s;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const auto it = hits.find({x, y});
        s += it == hits.end() ? '.' : it->second == 1 ? '#' : static_cast<char>('0' + std::min(it->second, 9));
      }
      s += '\n';
    }
    return s;
  }
  std::map<std::pair<uint32_t, uint32_t>, int> hits;
  std::map<std::pair<uint32_t, uint32_t>, Fragment> last;
};

// A 64 x 64 viewport at the origin, depth 0 to 1, scissor the same.
struct Bench {
  Bench() {
    raster.SetViewport(Viewport{0.0f, 0.0f, 64.0f, 64.0f, 0.0f, 1.0f});
    raster.SetScissor(Scissor{0, 0, 64, 64});
  }
  Frame frame;
  Rasteriser raster{frame};
  PrimitiveAssembler assembler{raster};
};

// A vertex that lands at window pixel position (x, y) with depth fraction d (0 near,
// 1 far) and clip-space w.
ClipVertex At(double x, double y, double d = 0.5, float w = 1.0f) {
  ClipVertex v;
  v.position[0] = static_cast<float>((x / 32.0 - 1.0) * w);
  v.position[1] = static_cast<float>((1.0 - y / 32.0) * w);
  v.position[2] = static_cast<float>((d - 1.0) * w);
  v.position[3] = w;
  v.colors[0] = {0, 0, 0, 255};
  return v;
}

ClipVertex WithColor(ClipVertex v, Color8 c) {
  v.colors[0] = c;
  return v;
}

ClipVertex WithTexCoord(ClipVertex v, float s, float t, float q = 1.0f) {
  v.texCoords[0][0] = s;
  v.texCoords[0][1] = t;
  v.texCoords[0][2] = q;
  return v;
}

constexpr double kDepth = static_cast<double>(kMaxDepth);

}  // namespace

TEST(Rasteriser, TopAndLeftEdgesBelongToTheTriangleRightAndBottomOnesDoNot) {
  // Both halves of the square (0.5, 0.5)-(4.5, 4.5), whose edges all run through
  // pixel centres, in both windings.
  struct Case {
    double x[3], y[3];
    const char* art;
  };
  const Case cases[] = {
      {{0.5, 4.5, 0.5}, {0.5, 0.5, 4.5}, "####.\n###..\n##...\n#....\n.....\n"},
      {{0.5, 0.5, 4.5}, {0.5, 4.5, 0.5}, "####.\n###..\n##...\n#....\n.....\n"},
      {{4.5, 4.5, 0.5}, {0.5, 4.5, 4.5}, ".....\n...#.\n..##.\n.###.\n.....\n"},
      {{4.5, 0.5, 4.5}, {0.5, 4.5, 4.5}, ".....\n...#.\n..##.\n.###.\n.....\n"},
  };
  for (const Case& c : cases) {
    Bench b;
    b.raster.DrawTriangle(At(c.x[0], c.y[0]), At(c.x[1], c.y[1]), At(c.x[2], c.y[2]));
    EXPECT_EQ(b.frame.Art(5, 5), c.art);
  }
}

TEST(Rasteriser, TrianglesOfAJitteredMeshCoverEveryPixelExactlyOnce) {
  // A 4 x 4 grid of cells over (0, 0)-(32, 32); inner vertices moved by up to 1.5
  // pixels in half pixels (so that many shared edges run through pixel centres),
  // cells split along alternating diagonals, alternating windings. Shared edges
  // must be drawn once and leave no gaps.
  Bench b;
  double vx[5][5];
  double vy[5][5];
  uint32_t seed = 12345;
  for (int j = 0; j <= 4; ++j) {
    for (int i = 0; i <= 4; ++i) {
      vx[j][i] = 8.0 * i;
      vy[j][i] = 8.0 * j;
      if (i > 0 && i < 4 && j > 0 && j < 4) {
        seed = seed * 1103515245u + 12345u;
        vx[j][i] += static_cast<int>((seed >> 16) % 7 - 3) / 2.0;
        seed = seed * 1103515245u + 12345u;
        vy[j][i] += static_cast<int>((seed >> 16) % 7 - 3) / 2.0;
      }
    }
  }
  auto V = [&](int i, int j) { return At(vx[j][i], vy[j][i]); };
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const bool flip = (i + j) % 2 == 1;
      ClipVertex a = V(i, j), c = V(i + 1, j + 1), p = V(i + 1, j), q = V(i, j + 1);
      if (flip) {
        a = V(i + 1, j), c = V(i, j + 1), p = V(i + 1, j + 1), q = V(i, j);
      }
      if (i % 2 == 0) {
        b.raster.DrawTriangle(a, p, c);
        b.raster.DrawTriangle(a, c, q);
      } else {
        b.raster.DrawTriangle(a, c, p);
        b.raster.DrawTriangle(q, c, a);
      }
    }
  }
  EXPECT_EQ(b.frame.MaxHits(), 1);
  EXPECT_EQ(b.frame.hits.size(), 32u * 32u);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) ASSERT_TRUE(b.frame.Covered(x, y)) << x << "," << y;
  }
}

TEST(Rasteriser, EachRowCoversExactlyThePixelsInsideAllThreeEdges) {
  // Triangles of every shape (slivers, steep and flat edges, both windings, vertices
  // off the area's sides) at sixteenths of a pixel: the scan draws each pixel whose
  // centre every edge function puts inside, once, and no other.
  uint32_t seed = 987654321;
  const auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (int n = 0; n < 300; ++n) {
    WindowVertex v[3];
    const int spread = n % 3 == 0 ? 40 : n % 3 == 1 ? 8 : 2;
    for (WindowVertex& vertex : v) {
      vertex.x = -8.0 + next(spread * 16 + 16 * 16) / 16.0;
      vertex.y = -8.0 + next(spread * 16 + 16 * 16) / 16.0;
    }
    TriangleSetup setup;
    if (!SetUpTriangle(v[0], v[1], v[2], 0, setup)) continue;
    ScanArea area;
    area.x0 = std::max(setup.minX, 0), area.x1 = std::min(setup.maxX, 40);
    area.y0 = std::max(setup.minY, 0), area.y1 = std::min(setup.maxY, 40);
    area.colorCount = 0;
    Frame frame;
    Fragment scratch;
    ScanTriangle(setup, area, scratch, frame);
    EXPECT_LE(frame.MaxHits(), 1) << "triangle " << n;
    for (int32_t y = area.y0; y <= area.y1; ++y) {
      for (int32_t x = area.x0; x <= area.x1; ++x) {
        const int64_t cx = int64_t{x} * kSubpixelOne + kSubpixelOne / 2;
        const int64_t cy = int64_t{y} * kSubpixelOne + kSubpixelOne / 2;
        bool inside = true;
        for (const Edge& edge : setup.edges) inside = inside && edge.At(cx, cy) >= 0;
        ASSERT_EQ(frame.Covered(x, y), inside) << "triangle " << n << " pixel " << x << "," << y;
      }
    }
    size_t inArea = 0;
    for (const auto& [pixel, count] : frame.hits) {
      inArea += int64_t{pixel.first} >= area.x0 && int64_t{pixel.first} <= area.x1 &&
                int64_t{pixel.second} >= area.y0 && int64_t{pixel.second} <= area.y1;
    }
    EXPECT_EQ(inArea, frame.hits.size()) << "triangle " << n << " drew outside its area";
  }
}

TEST(Rasteriser, GouraudColoursAreInterpolatedAtPixelCentres) {
  // Red at (0, 0), green at (16, 0), blue at (0, 16) with alpha 128, w = 1: at a
  // centre (px, py) green is 255 px / 16, blue 255 py / 16, red the rest, alpha
  // 255 - 127 py / 16, rounded to nearest.
  Bench b;
  b.raster.DrawTriangle(WithColor(At(0, 0), {255, 0, 0, 255}), WithColor(At(16, 0), {0, 255, 0, 255}),
                        WithColor(At(0, 16), {0, 0, 255, 128}));
  struct Case {
    uint32_t x, y;
    Color8 expected;
  };
  const Case cases[] = {
      {0, 0, {239, 8, 8, 251}},       // 255 x 15/16 = 239.06, 255/32 = 7.97, alpha 255 - 127/32
      {3, 5, {112, 56, 88, 211}},     // 255 x 7/16 = 111.56, 255 x 3.5/16 = 55.78, 255 x 5.5/16 = 87.66
      {7, 7, {16, 120, 120, 195}},    // 255/16 = 15.94, 255 x 7.5/16 = 119.53, 255 - 127 x 7.5/16
      {14, 0, {16, 231, 8, 251}},     // 255 x 14.5/16 = 231.09
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(b.frame.Covered(c.x, c.y));
    EXPECT_EQ(b.frame.At(c.x, c.y).colors[0], c.expected) << c.x << "," << c.y;
  }
}

TEST(Rasteriser, TextureCoordinatesAndColoursArePerspectiveCorrect) {
  // The right corner is four times as far (w = 4). With b1 = px / 16 and b2 = py / 16,
  // 1/w = 1 - 3 b1 / 4, so s = (b1 / 4) / (1 - 3 b1 / 4) and t = b2 / (1 - 3 b1 / 4);
  // ds/dx = (1/64) / (1 - 3 b1 / 4)^2.
  Bench b;
  b.raster.SetInterpolatedCounts(1, 1);
  b.raster.DrawTriangle(WithTexCoord(WithColor(At(0, 0, 0.5, 1.0f), {0, 0, 0, 255}), 0, 0),
                        WithTexCoord(WithColor(At(16, 0, 0.5, 4.0f), {255, 0, 0, 255}), 1, 0),
                        WithTexCoord(WithColor(At(0, 16, 0.5, 1.0f), {0, 0, 0, 255}), 0, 1));
  struct Case {
    uint32_t x, y;
    double s, t, dsdx;
    uint8_t red;
  };
  const Case cases[] = {
      {0, 0, 1.0 / 125, 4.0 / 125, (1.0 / 64) / ((125.0 / 128) * (125.0 / 128)), 2},   // 255/125 = 2.04
      {7, 0, 15.0 / 83, 4.0 / 83, (1.0 / 64) / ((83.0 / 128) * (83.0 / 128)), 46},     // 46.08
      {7, 3, 15.0 / 83, 28.0 / 83, (1.0 / 64) / ((83.0 / 128) * (83.0 / 128)), 46},
      {12, 1, 25.0 / 53, 12.0 / 53, (1.0 / 64) / ((53.0 / 128) * (53.0 / 128)), 120},  // 120.28
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(b.frame.Covered(c.x, c.y));
    const Fragment& f = b.frame.At(c.x, c.y);
    EXPECT_NEAR(f.texCoords[0].s, c.s, 1e-6) << c.x << "," << c.y;
    EXPECT_NEAR(f.texCoords[0].t, c.t, 1e-6) << c.x << "," << c.y;
    EXPECT_NEAR(f.texCoords[0].dsdx, c.dsdx, 1e-6) << c.x << "," << c.y;
    EXPECT_EQ(f.colors[0].r, c.red) << c.x << "," << c.y;
  }
}

TEST(Rasteriser, TextureCoordinatesAreDividedByQAtEveryPixel) {
  // w = 1, s = 0, 2, 0 and q = 1, 2, 1: s / q = 2 b1 / (1 + b1).
  Bench b;
  b.raster.SetInterpolatedCounts(0, 1);
  b.raster.DrawTriangle(WithTexCoord(At(0, 0), 0, 0, 1), WithTexCoord(At(16, 0), 2, 0, 2),
                        WithTexCoord(At(0, 16), 0, 0, 1));
  EXPECT_NEAR(b.frame.At(7, 0).texCoords[0].s, 30.0 / 47, 1e-6);     // b1 = 15/32
  EXPECT_NEAR(b.frame.At(3, 9).texCoords[0].s, 14.0 / 39, 1e-6);     // b1 = 7/32
  EXPECT_EQ(b.frame.At(3, 9).colors[0], Color8{});                   // no channel interpolated
}

TEST(Rasteriser, LevelOfDetailIsLog2OfTexelsPerPixel) {
  struct Case {
    FragmentTexCoord coordinate;
    uint32_t width, height;
    float lod;
  };
  const Case cases[] = {
      {{0, 0, 1.0f / 16, 0, 0, 1.0f / 16}, 64, 64, 2.0f},        // 4 texels a pixel
      {{0, 0, 1.0f / 128, 0, 0, 1.0f / 128}, 64, 64, -1.0f},     // half a texel
      {{0, 0, 1.0f / 64, 0, 0, 1.0f / 16}, 64, 64, 2.0f},        // the longer step wins
      {{0, 0, 3.0f / 256, 4.0f / 256, 0, 0}, 256, 256, 2.3219281f},  // step 5: log2 5
      {{0, 0, 0, 0, 0, 0}, 64, 64, -kLodLimit},                  // a point's constant coordinate
  };
  for (const Case& c : cases) EXPECT_NEAR(TextureLod(c.coordinate, c.width, c.height), c.lod, 1e-6);
  for (int k = -20; k <= 20; ++k) EXPECT_EQ(Log2Exact(std::ldexp(1.0, k)), k);
  EXPECT_NEAR(Log2Exact(3.0), 1.584962500721156, 1e-12);
  EXPECT_NEAR(Log2Exact(1e-7), -23.253496664211536, 1e-12);

  // Through the rasteriser: s = px / 16 on a 64-texel texture is 4 texels a pixel.
  Bench b;
  b.raster.SetInterpolatedCounts(0, 1);
  b.raster.DrawTriangle(WithTexCoord(At(0, 0), 0, 0), WithTexCoord(At(16, 0), 1, 0), WithTexCoord(At(0, 16), 0, 1));
  EXPECT_NEAR(TextureLod(b.frame.At(5, 5).texCoords[0], 64, 64), 2.0f, 1e-6);
}

TEST(Rasteriser, NearPlaneClipsAwayWhatLiesInFrontOfIt) {
  // w = 1; the corner at (0, 0) has depth fraction -1 (z = -2w, in front of the near
  // plane), the others 1 (the far plane). z crosses -w on the line px + py = 8, whose
  // clipped edge is a left edge: pixels with x + y from 7 to 14 are drawn.
  Bench b;
  b.raster.DrawTriangle(At(0, 0, -1.0), At(16, 0, 1.0), At(0, 16, 1.0));
  for (uint32_t y = 0; y < 20; ++y) {
    for (uint32_t x = 0; x < 20; ++x) {
      EXPECT_EQ(b.frame.Covered(x, y), x + y >= 7 && x + y <= 14) << x << "," << y;
    }
  }
  EXPECT_EQ(b.frame.MaxHits(), 1);
  EXPECT_EQ(b.frame.At(7, 0).depth, 0u);                                          // on the near plane
  EXPECT_EQ(b.frame.At(5, 5).depth, static_cast<uint32_t>(0.375 * kDepth + 0.5));  // z = -0.625
}

TEST(Rasteriser, PrimitivesWhollyOutsideTheDepthRangeOrBehindTheEyeDrawNothing) {
  struct Case {
    const char* what;
    ClipVertex a, b, c;
  };
  const Case cases[] = {
      {"in front of the near plane", At(0, 0, -0.5), At(16, 0, -0.1), At(0, 16, -2.0)},
      {"past the far plane", At(0, 0, 1.5), At(16, 0, 1.01), At(0, 16, 3.0)},
      {"behind the eye", At(0, 0, 0.5, -1.0f), At(16, 0, 0.5, -2.0f), At(0, 16, 0.5, -1.0f)},
      {"w of zero", At(0, 0, 0.5, 0.0f), At(16, 0, 0.5, 0.0f), At(0, 16, 0.5, 0.0f)},
      {"not a number", At(8, 8), At(NAN, 0), At(8, 16)},
      {"infinite", At(8, 8), At(16, INFINITY), At(8, 16)},
  };
  for (const Case& c : cases) {
    Bench b;
    b.raster.DrawTriangle(c.a, c.b, c.c);
    b.raster.DrawLine(c.a, c.b);
    b.raster.DrawLine(c.b, c.c);
    b.raster.DrawPoint(c.b);
    EXPECT_TRUE(b.frame.hits.empty()) << c.what;
  }
}

TEST(Rasteriser, ViewportsWithoutSenseDrawOnlyInsideTheScissor) {
  // Window coordinates are saturated before they become integers, so absurd viewport
  // values give odd pictures but never undefined arithmetic.
  const Viewport viewports[] = {
      {0.0f, 0.0f, 1e30f, 1e30f, 0.0f, 1.0f},
      {-1e30f, 1e30f, 64.0f, 64.0f, 0.0f, 1.0f},
      {NAN, 0.0f, 64.0f, NAN, NAN, 1.0f},
      {0.0f, 0.0f, 64.0f, 64.0f, 1e30f, -1e30f},
  };
  for (const Viewport& viewport : viewports) {
    Bench b;
    b.raster.SetViewport(viewport);
    b.raster.SetInterpolatedCounts(2, 8);
    b.raster.DrawTriangle(At(0, 0), At(64, 0), At(0, 64));
    b.raster.DrawLine(At(0, 0), At(64, 64));
    b.raster.DrawPoint(At(8, 8));
    for (const auto& [pixel, fragment] : b.frame.last) {
      EXPECT_LT(pixel.first, 64u);
      EXPECT_LT(pixel.second, 64u);
      EXPECT_LE(fragment.depth, kMaxDepth);
    }
  }
}

TEST(Rasteriser, TriangleThroughTheEyePlaneDrawsOnlyItsVisiblePart) {
  // One corner behind the eye (w = -1): what is drawn lies inside the viewport, once,
  // at depths inside the range.
  Bench b;
  b.raster.DrawTriangle(At(8, 8, 0.5, 2.0f), At(40, 8, 0.5, 2.0f), At(24, 40, 0.5, -1.0f));
  EXPECT_FALSE(b.frame.hits.empty());
  EXPECT_EQ(b.frame.MaxHits(), 1);
  for (const auto& [pixel, fragment] : b.frame.last) {
    EXPECT_LT(pixel.first, 64u);
    EXPECT_LT(pixel.second, 64u);
    EXPECT_LE(fragment.depth, kMaxDepth);
  }
}

TEST(Rasteriser, VerticesInsideEveryClipPlaneSkipClippingWithTheWindowVertexClippingGives) {
  // A triangle whose corners all pass InsideViewVolume goes to window coordinates
  // straight from the transform unit's vertices; clipping must leave such a triangle
  // whole and its window vertices must have the same bits either way. Vertices on a
  // plane are inside; one float step past it is outside.
  const float past = 1.0f + std::numeric_limits<float>::epsilon();
  const float positions[][4] = {
      {0.0f, 0.0f, -0.5f, 1.0f},         {0.3f, -0.7f, -0.25f, 0.9f},     {1000.0f, -2000.0f, -3000.0f, 4000.0f},
      {1.0f, 2.0f, -1.0f, 1.0f},         {1.0f, 2.0f, -past, 1.0f},        {1.0f, 2.0f, 0.0f, 1.0f},
      {1.0f, 2.0f, 1e-7f, 1.0f},         {8.0f, 0.0f, -0.5f, 1.0f},        {8.0f * past, 0.0f, -0.5f, 1.0f},
      {-8.0f, 0.0f, -0.5f, 1.0f},        {-8.0f * past, 0.0f, -0.5f, 1.0f}, {0.0f, 2.4f, -0.5f, 0.3f},
      {0.0f, -8.0f * past, -0.5f, 1.0f}, {0.0f, 8.0f * past, -0.5f, 1.0f},  {0.0f, 0.0f, 0.0f, 0.0f},
      {0.0f, 0.0f, 0.5f, -1.0f},         {0.0f, 0.0f, -0.5f, -1.0f},      {5.0f, 5.0f, -2.0f, 3.0f},
  };
  const Viewport viewport{16.0f, 8.0f, 640.0f, 448.0f, 0.25f, 0.75f};
  for (const auto& position : positions) {
    ClipVertex v;
    for (int i = 0; i < 4; ++i) v.position[i] = position[i];
    v.colors[0] = {12, 34, 56, 78};
    v.colors[1] = {90, 123, 200, 255};
    for (uint32_t t = 0; t < kRasterTexCoords; ++t) {
      for (uint32_t k = 0; k < 3; ++k) v.texCoords[t][k] = 0.37f * static_cast<float>(3 * t + k) - 2.0f;
    }
    const std::string what = std::to_string(position[0]) + "," + std::to_string(position[1]) + "," +
                             std::to_string(position[2]) + "," + std::to_string(position[3]);
    const ClipSpaceVertex general = ToClipSpaceVertex(v);
    ClippedPolygon polygon;
    ClipTriangle(general, general, general, polygon);
    ASSERT_EQ(InsideViewVolume(v), polygon.count == 3) << what;
    if (!InsideViewVolume(v)) continue;
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(std::memcmp(&polygon.vertices[i], &general, sizeof general), 0) << what;
    }
    if (!(position[3] > 0.0f)) continue;
    const WindowVertex clipped = ToWindow(general, viewport);
    // The straight path converts only the channels and coordinates drawn; the other
    // attributes keep what they held.
    const uint32_t counts[][2] = {{kRasterColors, kRasterTexCoords}, {1, 1}, {2, 0}, {0, 3}, {1, 8}};
    for (const auto& count : counts) {
      WindowVertex direct;
      std::fill(std::begin(direct.attributes), std::end(direct.attributes), -9.0f);
      ToWindow(v, viewport, count[0], count[1], direct);
      const std::string drawn = what + ", " + std::to_string(count[0]) + " colours, " + std::to_string(count[1]) +
                                " coordinates";
      EXPECT_EQ(std::memcmp(&direct, &clipped, offsetof(WindowVertex, attributes)), 0) << drawn;
      for (uint32_t k = 0; k < kVertexAttributes; ++k) {
        const bool converted = k < kColorAttributes ? k < 4 * count[0] : k < kColorAttributes + 3 * count[1];
        const float expected = converted ? clipped.attributes[k] : -9.0f;
        EXPECT_EQ(std::memcmp(&direct.attributes[k], &expected, sizeof expected), 0) << drawn << ", attribute " << k;
      }
    }
  }
}

TEST(Rasteriser, GuardBandClippingKeepsHugeTrianglesWhole) {
  // A quad whose corners are 100 viewports away covers every pixel of the viewport
  // once.
  Bench b;
  const ClipVertex corners[4] = {At(-6400, -6400), At(6400, -6400), At(6400, 6400), At(-6400, 6400)};
  b.assembler.Draw(PrimitiveType::QUADS, corners, 4);
  EXPECT_EQ(b.frame.hits.size(), 64u * 64u);
  EXPECT_EQ(b.frame.MaxHits(), 1);
}

TEST(Rasteriser, CullModesDropFrontOrBackFacingTriangles) {
  // Clockwise on the screen is front facing.
  struct Case {
    CullMode mode;
    bool clockwiseDrawn, counterClockwiseDrawn;
  };
  const Case cases[] = {
      {CullMode::NONE, true, true},
      {CullMode::FRONT, false, true},
      {CullMode::BACK, true, false},
      {CullMode::ALL, false, false},
  };
  for (const Case& c : cases) {
    Bench b;
    ASSERT_TRUE(b.raster.SetCullMode(c.mode));
    b.raster.DrawTriangle(At(0, 0), At(8, 0), At(0, 8));    // clockwise, pixels near (0, 0)
    b.raster.DrawTriangle(At(20, 0), At(20, 8), At(28, 0));  // counter-clockwise
    EXPECT_EQ(b.frame.Covered(1, 1), c.clockwiseDrawn) << int(c.mode);
    EXPECT_EQ(b.frame.Covered(21, 1), c.counterClockwiseDrawn) << int(c.mode);
    // Lines and points are never culled.
    b.raster.DrawLine(At(40.5, 2.5), At(44.5, 2.5));
    b.raster.DrawPoint(At(50.5, 2.5));
    EXPECT_TRUE(b.frame.Covered(41, 2)) << int(c.mode);
    EXPECT_TRUE(b.frame.Covered(50, 2)) << int(c.mode);
  }
  Bench b;
  EXPECT_FALSE(b.raster.SetCullMode(static_cast<CullMode>(4)));
}

TEST(Rasteriser, StripsAndFansKeepTheirFirstTrianglesWinding) {
  // A strip of four triangles and a fan of four over 16 x 8 rectangles, both counter-
  // clockwise (back facing): culling back faces drops all, culling front faces none,
  // and the pieces tile their rectangles exactly.
  const ClipVertex strip[6] = {At(0, 0), At(0, 8), At(8, 0), At(8, 8), At(16, 0), At(16, 8)};
  const ClipVertex fan[6] = {At(8, 20), At(0, 20), At(0, 28), At(8, 28), At(16, 28), At(16, 20)};
  struct Case {
    CullMode mode;
    size_t pixels;
  };
  const Case cases[] = {{CullMode::BACK, 0}, {CullMode::FRONT, 2 * 16 * 8}, {CullMode::NONE, 2 * 16 * 8}};
  for (const Case& c : cases) {
    Bench b;
    b.raster.SetCullMode(c.mode);
    b.assembler.Draw(PrimitiveType::TRIANGLESTRIP, strip, 6);
    b.assembler.Draw(PrimitiveType::TRIANGLEFAN, fan, 6);
    EXPECT_EQ(b.frame.hits.size(), c.pixels) << int(c.mode);
    EXPECT_LE(b.frame.MaxHits(), 1) << int(c.mode);
  }
}

TEST(Rasteriser, LinesCoverTheirWidthAcrossTheMajorAxisWithTheFillRule) {
  struct Case {
    const char* what;
    double x0, y0, x1, y1;
    float width;
    const char* pixels;
  };
  const Case cases[] = {
      {"horizontal", 2.5, 4.5, 9.5, 4.5, 1.0f, "2,4 3,4 4,4 5,4 6,4 7,4 8,4 "},
      {"vertical", 3.5, 1.5, 3.5, 5.5, 1.0f, "3,1 3,2 3,3 3,4 "},
      {"right to left", 6.5, 1.5, 2.5, 1.5, 1.0f, "2,1 3,1 4,1 5,1 "},
      {"two pixels wide", 2.5, 4.5, 6.5, 4.5, 2.0f, "2,3 3,3 4,3 5,3 2,4 3,4 4,4 5,4 "},
      // y goes 3/8 of a pixel per column; at column 6 the line is at 4.0 and the
      // centres 3.5 and 4.5 lie on its edges: the lower edge is a left edge.
      {"slanted", 2.5, 2.5, 10.5, 5.5, 1.0f, "2,2 3,2 4,3 5,3 6,4 7,4 8,4 9,5 "},
      {"zero width", 2.5, 4.5, 9.5, 4.5, 0.0f, ""},
      {"zero length", 2.5, 4.5, 2.5, 4.5, 1.0f, ""},
  };
  for (const Case& c : cases) {
    Bench b;
    b.raster.SetLineWidth(c.width);
    b.raster.DrawLine(At(c.x0, c.y0), At(c.x1, c.y1));
    EXPECT_EQ(b.frame.Pixels(), c.pixels) << c.what;
    EXPECT_LE(b.frame.MaxHits(), 1) << c.what;
  }
}

TEST(Rasteriser, LineStripsDrawSharedEndsOnceAndInterpolateAlongTheLine) {
  Bench b;
  const ClipVertex strip[3] = {WithColor(At(2.5, 2.5), {0, 0, 0, 255}), WithColor(At(6.5, 2.5), {200, 0, 0, 255}),
                               WithColor(At(6.5, 6.5), {200, 100, 0, 255})};
  b.assembler.Draw(PrimitiveType::LINESTRIP, strip, 3);
  EXPECT_EQ(b.frame.Pixels(), "2,2 3,2 4,2 5,2 6,2 6,3 6,4 6,5 ");
  EXPECT_EQ(b.frame.MaxHits(), 1);
  EXPECT_EQ(b.frame.At(4, 2).colors[0], (Color8{100, 0, 0, 255}));  // half way
  EXPECT_EQ(b.frame.At(6, 4).colors[0], (Color8{200, 50, 0, 255}));
}

TEST(Rasteriser, PointsAreSquaresOfTheirSizeAroundTheVertex) {
  struct Case {
    double x, y;
    float size;
    const char* pixels;
  };
  const Case cases[] = {
      {5.5, 5.5, 1.0f, "5,5 "},
      {5.0, 5.0, 1.0f, "4,4 "},  // a centre on the square's left and top edges
      {5.0, 5.0, 2.0f, "4,4 5,4 4,5 5,5 "},
      {5.5, 5.5, 3.0f, "4,4 5,4 6,4 4,5 5,5 6,5 4,6 5,6 6,6 "},
      {5.5, 5.5, 0.0f, ""},
  };
  for (const Case& c : cases) {
    Bench b;
    b.raster.SetPointSize(c.size);
    b.raster.DrawPoint(WithColor(At(c.x, c.y, 0.25), {1, 2, 3, 4}));
    EXPECT_EQ(b.frame.Pixels(), c.pixels) << c.x << "," << c.y << " size " << c.size;
    for (const auto& [pixel, fragment] : b.frame.last) {
      EXPECT_EQ(fragment.colors[0], (Color8{1, 2, 3, 4}));
      EXPECT_EQ(fragment.depth, static_cast<uint32_t>(0.25 * kDepth + 0.5));
    }
  }
}

TEST(Rasteriser, ScissorLimitsThePixelsDrawn) {
  struct Case {
    Scissor scissor;
    uint32_t left, top, right, bottom;  // drawn rectangle, right and bottom exclusive
  };
  const Case cases[] = {
      {{3, 4, 5, 6}, 3, 4, 8, 10},
      {{60, 62, 100, 100}, 60, 62, 64, 64},  // the quad ends at the viewport
      {{0, 0, 0, 10}, 0, 0, 0, 0},
      {{0xFFFFFFF0u, 0, 0x20, 64}, 0, 0, 0, 0},  // left + width wraps around
      {{70, 0, 10, 10}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Bench b;
    b.raster.SetScissor(c.scissor);
    const ClipVertex quad[4] = {At(0, 0), At(64, 0), At(64, 64), At(0, 64)};
    b.assembler.Draw(PrimitiveType::QUADS, quad, 4);
    const size_t expected = size_t{c.right - c.left} * (c.bottom - c.top);
    EXPECT_EQ(b.frame.hits.size(), expected) << c.scissor.left << "," << c.scissor.top;
    for (const auto& [pixel, count] : b.frame.hits) {
      EXPECT_TRUE(pixel.first >= c.left && pixel.first < c.right && pixel.second >= c.top && pixel.second < c.bottom);
    }
  }
}

TEST(Rasteriser, CoPlanarModeTakesDepthFromTheLastTriangleDrawnBeforeIt) {
  // The reference triangle is culled (as the game sends it) and slopes from depth 0 at
  // x = 0 to the far plane at x = 64; the co-planar triangle itself sits at 0.75.
  Bench b;
  b.raster.SetCullMode(CullMode::ALL);
  b.raster.DrawTriangle(At(0, 0, 0.0), At(64, 0, 1.0), At(0, 64, 0.0));
  EXPECT_TRUE(b.frame.hits.empty());
  b.raster.SetCullMode(CullMode::NONE);
  b.raster.SetCoPlanar(true);
  b.raster.DrawTriangle(At(0, 0, 0.75), At(32, 0, 0.75), At(0, 32, 0.75));
  EXPECT_EQ(b.frame.At(10, 3).depth, static_cast<uint32_t>(10.5 / 64 * kDepth + 0.5));
  EXPECT_EQ(b.frame.At(20, 1).depth, static_cast<uint32_t>(20.5 / 64 * kDepth + 0.5));
  // Triangles drawn in co-planar mode do not move the reference plane.
  b.raster.DrawTriangle(At(40, 40, 0.75), At(50, 40, 0.75), At(40, 50, 0.75));
  b.raster.SetCoPlanar(false);
  b.raster.DrawTriangle(At(0, 0, 0.75), At(32, 0, 0.75), At(0, 32, 0.75));
  EXPECT_EQ(b.frame.At(10, 3).depth, static_cast<uint32_t>(0.75 * kDepth + 0.5));
}

TEST(Rasteriser, CoPlanarModeWithoutAReferencePlaneKeepsEachFragmentsOwnDepth) {
  struct Case {
    const char* what;
    bool drawReference;
    ClipVertex a, b, c;
  };
  const Case cases[] = {
      {"no triangle before", false, At(0, 0), At(1, 0), At(0, 1)},
      {"reference without area", true, At(0, 0, 0.1), At(8, 8, 0.2), At(16, 16, 0.3)},
  };
  for (const Case& c : cases) {
    Bench b;
    if (c.drawReference) b.raster.DrawTriangle(c.a, c.b, c.c);
    b.raster.SetCoPlanar(true);
    b.raster.DrawTriangle(At(0, 0, 0.75), At(32, 0, 0.75), At(0, 32, 0.75));
    EXPECT_EQ(b.frame.At(10, 3).depth, static_cast<uint32_t>(0.75 * kDepth + 0.5)) << c.what;
  }
}

// Window positions snap to the nearest 1/16 pixel, halves up (also below 0), saturated
// at +-2^26 sixteenths; NaN snaps to 0. Set-up snaps x and y together; each of the pair
// snaps as alone, whatever the other is.
TEST(Rasteriser, PositionsSnapToSixteenthsRoundingHalvesUp) {
  const double max = kMaxSnappedCoordinate;
  const struct {
    double pixels;
    int32_t snapped;
  } cases[] = {
      {0.0, 0},
      {1.0, 16},
      {1.0 / 32, 1},
      {1.0 / 32 - 1e-9, 0},
      {-1.0 / 32, 0},
      {-1.0 / 32 - 1e-9, -1},
      {-3.0 / 32, -1},
      {-2.5, -40},
      {max / 16 - 1.0 / 32, kMaxSnappedCoordinate},
      {max / 16 - 3.0 / 32, kMaxSnappedCoordinate - 1},
      {1e30, kMaxSnappedCoordinate},
      {-max / 16, -kMaxSnappedCoordinate},
      {-max / 16 + 1.0 / 32, -kMaxSnappedCoordinate + 1},
      {-1e30, -kMaxSnappedCoordinate},
      {std::nan(""), 0},
      {std::numeric_limits<double>::infinity(), kMaxSnappedCoordinate},
      {-std::numeric_limits<double>::infinity(), -kMaxSnappedCoordinate},
  };
  for (const auto& c : cases) EXPECT_EQ(SnapToSubpixel(c.pixels), c.snapped) << c.pixels;
  for (const auto& first : cases) {
    for (const auto& second : cases) {
      int32_t x = 7, y = 7;
      SnapPairToSubpixel(first.pixels, second.pixels, x, y);
      EXPECT_EQ(x, first.snapped) << first.pixels << ", " << second.pixels;
      EXPECT_EQ(y, second.snapped) << first.pixels << ", " << second.pixels;
    }
  }
}

// The fragment stages' scans: the direct scan (no level of detail, no depth test
// before texturing, no indirect coordinates), which stores a pixel's values straight
// into the fragment batch, several pixels at a time, and makes the divisions of a flat
// triangle once, must draw every pixel as the general scan, fragment by fragment,
// draws it.

namespace {

constexpr uint32_t kDrawnSide = 48;  // the corner of the frame buffer drawn into

// A 16 x 16 RGBA8 map of random texels, bilinear and repeating, without levels (so
// that no level of detail is needed), placed at `offset` in scratch console memory.
std::shared_ptr<const TextureMap> RandomMap(kestrel::gx::test::TestRandom& random, uint32_t offset) {
  std::vector<uint32_t> values(16 * 16);
  for (uint32_t& v : values) v = random.Next() | random.Next() << 24;
  TextureObject object;
  const std::vector<uint8_t> image = kestrel::gx::test::TileImage(TextureFormat::RGBA8, 16, 16, values);
  object.imageAddress = kestrel::gx::test::PlaceInConsoleMemory(image, offset);
  object.width = object.height = 16;
  object.format = TextureFormat::RGBA8;
  auto map = std::make_shared<TextureMap>();
  EXPECT_TRUE(map->Load(object));
  EXPECT_FALSE(map->NeedsLod());
  return map;
}

// A state whose stages multiply each coordinate's texel into the rasterised colour,
// blending by alpha over the buffer.
// With `stages` above texCoords, the stages past the coordinates sample the first one.
std::unique_ptr<FragmentState> ModulatingState(const PixelEngine& engine, uint32_t texCoords,
                                               const std::vector<std::shared_ptr<const TextureMap>>& maps,
                                               uint32_t stages = 0) {
  auto state = std::make_unique<FragmentState>(engine);
  EXPECT_TRUE(state->pixelEngine.SetBlendMode(BlendMode::BLEND, BlendFactor::SRCALPHA, BlendFactor::INVSRCALPHA,
                                              LogicOp::COPY));
  stages = std::max(stages, texCoords == 0 ? 1 : texCoords);
  EXPECT_TRUE(state->tev.SetStageCount(stages));
  for (uint32_t s = 0; s < stages; ++s) {
    TevStage stage;
    stage.texCoord = static_cast<uint8_t>(s < texCoords ? s : 0);
    stage.texMap = texCoords == 0 ? kTevNoTexture : static_cast<uint8_t>(s % maps.size());
    stage.channel = s % 2 == 0 ? TevChannel::COLOR0A0 : TevChannel::COLOR1A1;
    if (s > 0) {
      stage.colorC = TevColorArg::CPREV;
      stage.colorD = TevColorArg::RASC;
      stage.alphaC = TevAlphaArg::APREV;
    }
    EXPECT_TRUE(state->tev.SetStage(s, stage));
  }
  for (uint32_t m = 0; m < maps.size(); ++m) {
    state->maps[m] = maps[m];
    state->mapWidth[m] = state->mapHeight[m] = 16;
  }
  state->Prepare();
  return state;
}

// A triangle over the corner with random colours and coordinates: with `flat`, every w
// and q is 1 (as under an orthographic projection), else each vertex has its own.
void RandomTriangle(kestrel::gx::test::TestRandom& random, bool flat, WindowVertex v[3]) {
  const auto unit = [&random] { return static_cast<double>(random.Next() % 10000) / 10000.0; };
  for (int k = 0; k < 3; ++k) {
    v[k].x = unit() * (kDrawnSide + 8) - 4;
    v[k].y = unit() * (kDrawnSide + 8) - 4;
    v[k].depth = unit() * kMaxDepth;
    v[k].invW = flat ? 1.0 : 0.2 + 2.0 * unit();
    for (uint32_t a = 0; a < kColorAttributes; ++a) v[k].attributes[a] = static_cast<float>(random.Next() % 256);
    for (uint32_t t = 0; t < kRasterTexCoords; ++t) {
      float* stq = v[k].attributes + kColorAttributes + 3 * t;
      stq[0] = static_cast<float>(unit() * 6 - 3);
      stq[1] = static_cast<float>(unit() * 6 - 3);
      stq[2] = flat ? 1.0f : static_cast<float>(0.25 + 2 * unit());
    }
  }
}

}  // namespace

namespace {

using kestrel::gx::test::WideSimdAllowed;

// Runs the check with each form of the direct scan the host has: AVX2 and SSE2.
void ForEachScanForm(void (*check)()) {
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "AVX2 where the host has it" : "SSE2");
    const WideSimdAllowed scoped(wide);
    check();
  }
}

}  // namespace

namespace {

// For each count of colours (1, 2) and coordinates (0 to 4), flat and perspective
// triangles are drawn over one another by the direct scan into one buffer and by the
// general scan (asked for derivatives, which these maps ignore) into another; the two
// buffers must hold the same pixels.
void CheckDirectScanDrawsEveryPixelAsTheGeneralScan() {
  kestrel::gx::test::TestRandom random(3);
  std::vector<std::shared_ptr<const TextureMap>> maps;
  for (uint32_t m = 0; m < 4; ++m) maps.push_back(RandomMap(random, 4096 * m));
  for (uint32_t colors = 1; colors <= 2; ++colors) {
    for (uint32_t texCoords = 0; texCoords <= 4; ++texCoords) {
      for (bool flat : {true, false}) {
        auto direct = std::make_unique<EmbeddedFrameBuffer>();
        auto general = std::make_unique<EmbeddedFrameBuffer>();
        PixelEngine directEngine(*direct), generalEngine(*general);
        const auto directState = ModulatingState(directEngine, texCoords, maps);
        const auto generalState = ModulatingState(generalEngine, texCoords, maps);
        FragmentShader directShader, generalShader;
        directShader.Use(*directState);
        generalShader.Use(*generalState);
        for (int n = 0; n < 12; ++n) {
          WindowVertex v[3];
          RandomTriangle(random, flat, v);
          TriangleSetup setup;
          if (!SetUpTriangle(v[0], v[1], v[2], kVertexAttributes, setup)) continue;
          ScanArea area;
          area.x0 = std::max(0, setup.minX), area.y0 = std::max(0, setup.minY);
          area.x1 = std::min<int32_t>(kDrawnSide - 1, setup.maxX);
          area.y1 = std::min<int32_t>(kDrawnSide - 1, setup.maxY);
          if (area.x0 > area.x1 || area.y0 > area.y1) continue;
          area.colorCount = colors;
          area.texCoordCount = texCoords;
          area.derivatives = false;
          directShader.Scan(setup, area);
          area.derivatives = true;
          generalShader.Scan(setup, area);
        }
        directShader.Flush();
        generalShader.Flush();
        for (uint32_t y = 0; y < kDrawnSide; ++y) {
          for (uint32_t x = 0; x < kDrawnSide; ++x) {
            ASSERT_EQ(direct->ReadColor(x, y), general->ReadColor(x, y))
                << colors << " colours, " << texCoords << " coordinates, flat " << flat << ", at " << x << ", " << y;
            ASSERT_EQ(direct->ReadDepth(x, y), general->ReadDepth(x, y))
                << colors << " colours, " << texCoords << " coordinates, flat " << flat << ", at " << x << ", " << y;
          }
        }
      }
    }
  }
}

}  // namespace

// Both forms of the direct scan, where the host has both.
TEST(FragmentPipeline, DirectScanDrawsEveryPixelAsTheGeneralScan) {
  ForEachScanForm(CheckDirectScanDrawsEveryPixelAsTheGeneralScan);
}

namespace {

// Triangles chosen for the direct scan's lane steps (four, two and one pixel at a
// time), each drawn alone by both scans over a cleared corner: rows of every width
// from one pixel up, runs ending at the scissor or partway through a batch, and w and
// q varying steeply across the triangle. Colours, coordinates and depth come from
// RandomTriangle; the corners' positions and 1/w from the table. The coordinates are
// scaled to tens of thousands of repeats, where a float's last bit is more than a
// filter weight's step, so a coordinate one bit off shows in the picture.
void CheckDirectScanLaneStepsDrawEachTriangleAsTheGeneralScan() {
  struct Corner {
    double x, y, invW;
  };
  struct Case {
    const char* name;
    Corner corners[3];
    int32_t x0, x1;  // the columns the scissor allows
    uint32_t colors, texCoords;
  };
  const Case cases[] = {
      {"rows of every width", {{0.5, 0.5, 0.3}, {47.5, 47.5, 2.5}, {0.5, 47.5, 1.1}}, 0, 47, 1, 1},
      {"sliver one pixel wide", {{10.2, 0.0, 0.4}, {11.3, 0.0, 1.9}, {12.9, 47.0, 0.9}}, 0, 47, 1, 1},
      {"odd widths, right edge on pixel centres", {{3.5, 2.5, 2.2}, {44.5, 7.5, 0.25}, {9.5, 45.5, 1.3}}, 0, 47, 2, 1},
      {"partial spans at the scissor", {{-4.0, -3.0, 0.6}, {52.0, 10.0, 2.1}, {20.0, 52.0, 0.2}}, 5, 38, 1, 3},
      {"wide rows filling batches", {{-2.0, 1.0, 1.9}, {50.0, 0.0, 0.3}, {47.0, 47.0, 1.2}}, 0, 47, 1, 0},
      {"any counts", {{1.0, 46.0, 0.35}, {46.0, 40.0, 1.7}, {25.0, 1.0, 2.4}}, 0, 47, 2, 2},
      {"any counts, narrow scissor", {{0.0, 0.0, 2.6}, {48.0, 20.0, 0.2}, {3.0, 48.0, 1.0}}, 7, 13, 1, 4},
  };
  kestrel::gx::test::TestRandom random(11);
  std::vector<std::shared_ptr<const TextureMap>> maps;
  for (uint32_t m = 0; m < 4; ++m) maps.push_back(RandomMap(random, 4096 * m));
  for (const Case& c : cases) {
    WindowVertex v[3];
    RandomTriangle(random, false, v);
    for (int k = 0; k < 3; ++k) {
      v[k].x = c.corners[k].x, v[k].y = c.corners[k].y, v[k].invW = c.corners[k].invW;
      for (uint32_t t = 0; t < kRasterTexCoords; ++t) {
        float* st = v[k].attributes + kColorAttributes + 3 * t;
        st[0] *= 20000.0f, st[1] *= 20000.0f;
      }
    }
    TriangleSetup setup;
    ASSERT_TRUE(SetUpTriangle(v[0], v[1], v[2], kVertexAttributes, setup)) << c.name;
    auto direct = std::make_unique<EmbeddedFrameBuffer>();
    auto general = std::make_unique<EmbeddedFrameBuffer>();
    PixelEngine directEngine(*direct), generalEngine(*general);
    const auto directState = ModulatingState(directEngine, c.texCoords, maps);
    const auto generalState = ModulatingState(generalEngine, c.texCoords, maps);
    FragmentShader directShader, generalShader;
    directShader.Use(*directState);
    generalShader.Use(*generalState);
    ScanArea area;
    area.x0 = std::max(c.x0, setup.minX), area.y0 = std::max(0, setup.minY);
    area.x1 = std::min(c.x1, setup.maxX), area.y1 = std::min<int32_t>(kDrawnSide - 1, setup.maxY);
    area.colorCount = c.colors;
    area.texCoordCount = c.texCoords;
    area.derivatives = false;
    directShader.Scan(setup, area);
    area.derivatives = true;
    generalShader.Scan(setup, area);
    directShader.Flush();
    generalShader.Flush();
    uint32_t drawn = 0;
    for (uint32_t y = 0; y < kDrawnSide; ++y) {
      for (uint32_t x = 0; x < kDrawnSide; ++x) {
        ASSERT_EQ(direct->ReadColor(x, y), general->ReadColor(x, y)) << c.name << ", at " << x << ", " << y;
        ASSERT_EQ(direct->ReadDepth(x, y), general->ReadDepth(x, y)) << c.name << ", at " << x << ", " << y;
        drawn += general->ReadDepth(x, y) != 0 ? 1 : 0;
      }
    }
    EXPECT_GT(drawn, 0u) << c.name;
  }
}

}  // namespace

// Both forms of the direct scan, where the host has both.
TEST(FragmentPipeline, DirectScanLaneStepsDrawEachTriangleAsTheGeneralScan) {
  ForEachScanForm(CheckDirectScanLaneStepsDrawEachTriangleAsTheGeneralScan);
}

namespace {

// One state whose stages sample coordinates 3, 0, 7 and 1 draws triangles that bring
// different counts of coordinates, one after another, so each stage's coordinate is
// sometimes brought and sometimes lacking (read as 0): from none to all, counts
// below, at and above each sampled coordinate, on wide and narrow triangles. The
// direct scan must draw what the general scan draws with the same state.
void CheckOneStateDrawsTrianglesOfEveryCoordinateCount() {
  const uint32_t counts[] = {0, 4, 1, 8, 3, 2, 7, 0, 5, 8, 1};
  const uint8_t stageCoordinates[] = {3, 0, 7, 1};
  kestrel::gx::test::TestRandom random(23);
  std::vector<std::shared_ptr<const TextureMap>> maps;
  for (uint32_t m = 0; m < 4; ++m) maps.push_back(RandomMap(random, 4096 * m));
  auto direct = std::make_unique<EmbeddedFrameBuffer>();
  auto general = std::make_unique<EmbeddedFrameBuffer>();
  PixelEngine directEngine(*direct), generalEngine(*general);
  const auto stateFor = [&](const PixelEngine& engine) {
    auto state = ModulatingState(engine, 4, maps);
    for (uint32_t s = 0; s < 4; ++s) {
      TevStage stage = state->tev.Stage(s);
      stage.texCoord = stageCoordinates[s];
      EXPECT_TRUE(state->tev.SetStage(s, stage));
    }
    state->Prepare();
    return state;
  };
  const auto directState = stateFor(directEngine), generalState = stateFor(generalEngine);
  FragmentShader directShader, generalShader;
  directShader.Use(*directState);
  generalShader.Use(*generalState);
  for (const bool narrow : {false, true}) {
    for (const uint32_t count : counts) {
      WindowVertex v[3];
      RandomTriangle(random, false, v);
      if (narrow) {
        for (int k = 0; k < 3; ++k) v[k].x = v[0].x + (v[k].x - v[0].x) / 8.0;
      }
      TriangleSetup setup;
      if (!SetUpTriangle(v[0], v[1], v[2], kVertexAttributes, setup)) continue;
      ScanArea area;
      area.x0 = std::max(0, setup.minX), area.y0 = std::max(0, setup.minY);
      area.x1 = std::min<int32_t>(kDrawnSide - 1, setup.maxX);
      area.y1 = std::min<int32_t>(kDrawnSide - 1, setup.maxY);
      if (area.x0 > area.x1 || area.y0 > area.y1) continue;
      area.colorCount = 1 + count % 2;
      area.texCoordCount = count;
      area.derivatives = false;
      directShader.Scan(setup, area);
      area.derivatives = true;
      generalShader.Scan(setup, area);
    }
  }
  directShader.Flush();
  generalShader.Flush();
  uint32_t drawn = 0;
  for (uint32_t y = 0; y < kDrawnSide; ++y) {
    for (uint32_t x = 0; x < kDrawnSide; ++x) {
      ASSERT_EQ(direct->ReadColor(x, y), general->ReadColor(x, y)) << "at " << x << ", " << y;
      ASSERT_EQ(direct->ReadDepth(x, y), general->ReadDepth(x, y)) << "at " << x << ", " << y;
      drawn += general->ReadDepth(x, y) != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(drawn, kDrawnSide * kDrawnSide / 4);
}

}  // namespace

// Both forms of the direct scan, where the host has both.
TEST(FragmentPipeline, OneStateDrawsTrianglesOfEveryCoordinateCount) {
  ForEachScanForm(CheckOneStateDrawsTrianglesOfEveryCoordinateCount);
}

namespace {

// Triangles whose areas are a few pixels wide, which the AVX2 scan takes as one
// stream of pixels four at a time whichever rows they lie in: each drawn alone by
// the direct scan and by the general scan, with coordinates scaled to tens of
// thousands of repeats (so a coordinate one bit off shows, as in the lane-steps
// check). Widths from one pixel to one past the widest such area, areas narrowed by
// the scissor or starting below the triangle's top, upright edges, rows past a group
// of sixteen and pixels past a full batch; each
// triangle is drawn three times over itself, so that later draws start partway
// through a batch.
void CheckDirectScanOfNarrowTrianglesDrawsAsTheGeneralScan() {
  struct Corner {
    double x, y, invW;
  };
  struct Case {
    const char* name;
    Corner corners[3];
    int32_t x0, x1;  // the columns the scissor allows
    uint32_t colors, texCoords;
    bool flat;  // every w and q alike
  };
  const Case cases[] = {
      {"one pixel", {{5.2, 5.1, 0.5}, {6.0, 5.3, 1.9}, {5.4, 6.0, 1.1}}, 0, 47, 1, 1, false},
      {"one column, rows past a group", {{9.1, 0.2, 0.3}, {9.9, 0.4, 2.2}, {9.6, 44.8, 1.0}}, 0, 47, 1, 1, false},
      {"two wide", {{20.0, 3.0, 1.7}, {22.0, 3.0, 0.4}, {20.5, 14.5, 2.0}}, 0, 47, 1, 0, false},
      {"three wide, odd rows", {{30.2, 7.7, 0.9}, {33.1, 9.3, 2.3}, {31.0, 21.9, 0.35}}, 0, 47, 2, 1, false},
      {"eight wide, past a batch", {{0.0, 0.0, 0.25}, {8.0, 0.0, 2.4}, {8.0, 47.0, 1.3}}, 0, 47, 1, 3, false},
      {"nine wide, scanned by rows", {{10.0, 1.0, 2.1}, {19.0, 2.0, 0.3}, {10.5, 46.0, 1.2}}, 0, 47, 1, 1, false},
      {"cut to five columns by the scissor", {{-3.0, 2.0, 0.6}, {50.0, 9.0, 2.2}, {12.0, 46.0, 0.2}}, 21, 25, 2, 2, false},
      {"flat divisors", {{40.0, 1.0, 1.0}, {46.5, 4.0, 1.0}, {41.0, 47.0, 1.0}}, 0, 47, 1, 1, true},
      {"cut at the top, upright edge", {{30.0, -9.5, 1.4}, {37.0, -3.0, 0.5}, {30.0, 20.0, 2.2}}, 0, 47, 1, 1, false},
      {"edges through pixel centres", {{2.5, 24.5, 0.7}, {9.5, 31.5, 1.6}, {2.5, 46.5, 0.4}}, 0, 47, 1, 1, false},
      {"level edges through pixel centres", {{12.5, 30.5, 1.1}, {19.5, 30.5, 0.6}, {16.5, 37.5, 1.9}}, 0, 47, 1, 1, false},
  };
  kestrel::gx::test::TestRandom random(23);
  std::vector<std::shared_ptr<const TextureMap>> maps;
  for (uint32_t m = 0; m < 4; ++m) maps.push_back(RandomMap(random, 4096 * m));
  for (const Case& c : cases) {
    WindowVertex v[3];
    RandomTriangle(random, c.flat, v);
    for (int k = 0; k < 3; ++k) {
      v[k].x = c.corners[k].x, v[k].y = c.corners[k].y, v[k].invW = c.corners[k].invW;
      for (uint32_t t = 0; t < kRasterTexCoords; ++t) {
        float* st = v[k].attributes + kColorAttributes + 3 * t;
        st[0] *= 20000.0f, st[1] *= 20000.0f;
      }
    }
    TriangleSetup setup;
    ASSERT_TRUE(SetUpTriangle(v[0], v[1], v[2], kVertexAttributes, setup)) << c.name;
    auto direct = std::make_unique<EmbeddedFrameBuffer>();
    auto general = std::make_unique<EmbeddedFrameBuffer>();
    PixelEngine directEngine(*direct), generalEngine(*general);
    const auto directState = ModulatingState(directEngine, c.texCoords, maps);
    const auto generalState = ModulatingState(generalEngine, c.texCoords, maps);
    FragmentShader directShader, generalShader;
    directShader.Use(*directState);
    generalShader.Use(*generalState);
    ScanArea area;
    area.x0 = std::max(c.x0, setup.minX), area.y0 = std::max(0, setup.minY);
    area.x1 = std::min(c.x1, setup.maxX), area.y1 = std::min<int32_t>(kDrawnSide - 1, setup.maxY);
    area.colorCount = c.colors;
    area.texCoordCount = c.texCoords;
    for (int pass = 0; pass < 3; ++pass) {
      area.derivatives = false;
      directShader.Scan(setup, area);
      area.derivatives = true;
      generalShader.Scan(setup, area);
    }
    directShader.Flush();
    generalShader.Flush();
    uint32_t drawn = 0;
    for (uint32_t y = 0; y < kDrawnSide; ++y) {
      for (uint32_t x = 0; x < kDrawnSide; ++x) {
        ASSERT_EQ(direct->ReadColor(x, y), general->ReadColor(x, y)) << c.name << ", at " << x << ", " << y;
        ASSERT_EQ(direct->ReadDepth(x, y), general->ReadDepth(x, y)) << c.name << ", at " << x << ", " << y;
        drawn += general->ReadDepth(x, y) != 0 ? 1 : 0;
      }
    }
    EXPECT_GT(drawn, 0u) << c.name;
  }
}

}  // namespace

// Both forms of the direct scan, where the host has both.
TEST(FragmentPipeline, DirectScanOfNarrowTrianglesDrawsAsTheGeneralScan) {
  ForEachScanForm(CheckDirectScanOfNarrowTrianglesDrawsAsTheGeneralScan);
}

namespace {

// A mesh of triangles a few pixels across, as a detailed model gives (most rows one
// to four pixels, batches filled by many triangles), perspective, with the second
// stage sampling the first coordinate again: the direct scan draws it as the general
// scan does, for each count of colours and coordinates.
void CheckDirectScanOfAMeshOfSmallTrianglesDrawsAsTheGeneralScan() {
  struct Case {
    double cellWidth, cellHeight;
    uint32_t colors, texCoords, stages;
  };
  const Case cases[] = {
      {3.3, 2.7, 1, 1, 2}, {6.4, 4.48, 1, 1, 2}, {1.7, 1.3, 2, 1, 1}, {2.9, 5.1, 1, 0, 1}, {4.1, 3.7, 1, 3, 4},
  };
  kestrel::gx::test::TestRandom random(5);
  std::vector<std::shared_ptr<const TextureMap>> maps;
  for (uint32_t m = 0; m < 4; ++m) maps.push_back(RandomMap(random, 4096 * m));
  for (const Case& c : cases) {
    auto direct = std::make_unique<EmbeddedFrameBuffer>();
    auto general = std::make_unique<EmbeddedFrameBuffer>();
    PixelEngine directEngine(*direct), generalEngine(*general);
    const auto directState = ModulatingState(directEngine, c.texCoords, maps, c.stages);
    const auto generalState = ModulatingState(generalEngine, c.texCoords, maps, c.stages);
    FragmentShader directShader, generalShader;
    directShader.Use(*directState);
    generalShader.Use(*generalState);
    const int columns = static_cast<int>(kDrawnSide / c.cellWidth) + 1;
    const int rows = static_cast<int>(kDrawnSide / c.cellHeight) + 1;
    std::vector<WindowVertex> grid((columns + 1) * (rows + 1));
    for (WindowVertex& v : grid) {
      WindowVertex three[3];
      RandomTriangle(random, false, three);
      v = three[0];
    }
    for (int r = 0; r <= rows; ++r) {
      for (int k = 0; k <= columns; ++k) {
        WindowVertex& v = grid[r * (columns + 1) + k];
        v.x = k * c.cellWidth - 1.0, v.y = r * c.cellHeight - 1.0;
      }
    }
    for (int r = 0; r < rows; ++r) {
      for (int k = 0; k < columns; ++k) {
        const WindowVertex& a = grid[r * (columns + 1) + k];
        const WindowVertex& b = grid[r * (columns + 1) + k + 1];
        const WindowVertex& d = grid[(r + 1) * (columns + 1) + k];
        const WindowVertex& e = grid[(r + 1) * (columns + 1) + k + 1];
        const WindowVertex* triangles[2][3] = {{&a, &b, &d}, {&b, &e, &d}};
        for (const auto& corners : triangles) {
          TriangleSetup setup;
          if (!SetUpTriangle(*corners[0], *corners[1], *corners[2], kVertexAttributes, setup)) continue;
          ScanArea area;
          area.x0 = std::max(0, setup.minX), area.y0 = std::max(0, setup.minY);
          area.x1 = std::min<int32_t>(kDrawnSide - 1, setup.maxX);
          area.y1 = std::min<int32_t>(kDrawnSide - 1, setup.maxY);
          if (area.x0 > area.x1 || area.y0 > area.y1) continue;
          area.colorCount = c.colors;
          area.texCoordCount = c.texCoords;
          area.derivatives = false;
          directShader.Scan(setup, area);
          area.derivatives = true;
          generalShader.Scan(setup, area);
        }
      }
    }
    directShader.Flush();
    generalShader.Flush();
    for (uint32_t y = 0; y < kDrawnSide; ++y) {
      for (uint32_t x = 0; x < kDrawnSide; ++x) {
        ASSERT_EQ(direct->ReadColor(x, y), general->ReadColor(x, y)) << c.cellWidth << " wide, at " << x << ", " << y;
        ASSERT_EQ(direct->ReadDepth(x, y), general->ReadDepth(x, y)) << c.cellWidth << " wide, at " << x << ", " << y;
      }
    }
  }
}

}  // namespace

// Both forms of the direct scan, where the host has both.
TEST(FragmentPipeline, DirectScanOfAMeshOfSmallTrianglesDrawsAsTheGeneralScan) {
  ForEachScanForm(CheckDirectScanOfAMeshOfSmallTrianglesDrawsAsTheGeneralScan);
}

// RowRunSteps works each row's run out from the row above's; every row must get the
// run RowRun divides out for it alone, on triangles of every slope (level and upright
// edges, slivers, coordinates near the snapping limit) over areas that start and end
// anywhere in them (the pixel workers' tiles).
TEST(Rasteriser, RowRunStepsGiveEachRowTheRunRowRunGivesIt) {
  struct Case {
    const char* name;
    double x[3], y[3];
  };
  const double far = kMaxSnappedCoordinate / double{kSubpixelOne} - 1.0;
  const Case cases[] = {
      {"small", {1.2, 7.9, 3.3}, {0.4, 2.2, 6.8}},
      {"level edges", {0.0, 40.0, 20.0}, {5.0, 5.0, 40.0}},
      {"upright edge", {10.0, 10.0, 40.0}, {0.0, 40.0, 20.0}},
      {"sliver", {10.2, 11.3, 12.9}, {0.0, 0.0, 47.0}},
      {"shallow", {-30.0, 70.0, 20.0}, {3.1, 4.2, 3.9}},
      {"near the limit", {-far, far, 3.0}, {-far, 7.0, far}},
  };
  kestrel::gx::test::TestRandom random(17);
  for (const Case& c : cases) {
    for (int winding = 0; winding < 2; ++winding) {
      WindowVertex v[3];
      for (int k = 0; k < 3; ++k) v[k].x = c.x[k], v[k].y = c.y[k];
      if (winding == 1) std::swap(v[1], v[2]);
      TriangleSetup setup;
      ASSERT_TRUE(SetUpTriangle(v[0], v[1], v[2], 0, setup)) << c.name;
      for (int n = 0; n < 8; ++n) {
        // A 48-pixel-square area somewhere over the triangle's box.
        const auto within = [&random](int64_t low, int64_t high) {
          const auto span = static_cast<uint32_t>(std::min<int64_t>(high - low + 1, 1 << 20));
          return low + static_cast<int64_t>(random.Next() % span);
        };
        ScanArea area;
        area.x0 = static_cast<int32_t>(within(setup.minX, setup.maxX));
        area.y0 = static_cast<int32_t>(within(setup.minY, setup.maxY));
        area.x1 = std::min(setup.maxX, area.x0 + 47), area.y1 = std::min(setup.maxY, area.y0 + 47);
        // One row at a time, and in groups of five rows.
        raster_scan::RowRunSteps runs(setup, area), groupedRuns(setup, area);
        int64_t groupFirsts[5], groupLasts[5];
        for (int64_t y = area.y0; y <= area.y1; ++y) {
          int64_t first, last, expectedFirst, expectedLast;
          runs.Next(first, last);
          const auto inGroup = static_cast<uint32_t>((y - area.y0) % 5);
          if (inGroup == 0) groupedRuns.NextRows(5, groupFirsts, groupLasts);
          raster_scan::RowRun(setup, area, y, expectedFirst, expectedLast);
          ASSERT_EQ(first > last, expectedFirst > expectedLast) << c.name << ", row " << y;
          const bool groupEmpty = groupFirsts[inGroup] > groupLasts[inGroup];
          ASSERT_EQ(groupEmpty, expectedFirst > expectedLast) << c.name << ", row " << y;
          if (first > last) continue;
          ASSERT_EQ(first, expectedFirst) << c.name << ", row " << y;
          ASSERT_EQ(last, expectedLast) << c.name << ", row " << y;
          ASSERT_EQ(groupFirsts[inGroup], expectedFirst) << c.name << ", row " << y;
          ASSERT_EQ(groupLasts[inGroup], expectedLast) << c.name << ", row " << y;
        }
      }
    }
  }
}

// Set-up makes its planes two or four at a time; each must have the bits of
// PlaneThrough on the snapped corners in set-up's (clockwise) order, whatever the count
// of attributes (counts that leave one, two or three planes after the last whole step),
// the winding and the colour channels drawn (the planes of channels not drawn, and
// those past the count, are left as they were), in the AVX2 form and the SSE2 form.
namespace {

void CheckSetUpPlanesAgainstPlanesMadeOneAtATime() {
  kestrel::gx::test::TestRandom random(11);
  const auto sameBits = [](const AttributePlane& p, const AttributePlane& q) {
    return std::memcmp(&p.a, &q.a, sizeof p.a) == 0 && std::memcmp(&p.b, &q.b, sizeof p.b) == 0 &&
           std::memcmp(&p.c, &q.c, sizeof p.c) == 0;
  };
  const AttributePlane untouched{-7.0, -7.0, -7.0};
  for (const uint32_t attributeCount : {0u, 1u, 2u, 3u, 5u, 7u, 9u, 10u, 11u, 12u, 13u, kVertexAttributes - 1,
                                        kVertexAttributes}) {
    for (uint32_t drawnColors = 0; drawnColors <= kRasterColors; ++drawnColors) {
      for (int n = 0; n < 16; ++n) {
        WindowVertex corners[3];
        RandomTriangle(random, n % 4 == 0, corners);
        TriangleSetup setup;
        std::fill(std::begin(setup.attributes), std::end(setup.attributes), untouched);
        if (!SetUpTriangle(corners[0], corners[1], corners[2], attributeCount, setup, drawnColors)) continue;
        const WindowVertex* v[3] = {&corners[0], &corners[1], &corners[2]};
        double x[3], y[3];
        for (int i = 0; i < 3; ++i) {
          x[i] = static_cast<double>(SnapToSubpixel(v[i]->x)) / kSubpixelOne;
          y[i] = static_cast<double>(SnapToSubpixel(v[i]->y)) / kSubpixelOne;
        }
        if ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]) < 0.0) {
          std::swap(v[1], v[2]);
          std::swap(x[1], x[2]);
          std::swap(y[1], y[2]);
        }
        const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        const std::string what = std::to_string(attributeCount) + " attributes, " + std::to_string(drawnColors) +
                                 " colours, triangle " + std::to_string(n);
        EXPECT_TRUE(sameBits(setup.depth, PlaneThrough(x, y, v[0]->depth, v[1]->depth, v[2]->depth, det))) << what;
        EXPECT_TRUE(sameBits(setup.invW, PlaneThrough(x, y, v[0]->invW, v[1]->invW, v[2]->invW, det))) << what;
        ASSERT_EQ(setup.attributeCount, attributeCount);
        for (uint32_t k = 0; k < kVertexAttributes; ++k) {
          const bool made = k < attributeCount && (k >= kColorAttributes || k < 4 * drawnColors);
          const AttributePlane expected =
              made ? PlaneThrough(x, y, v[0]->attributes[k] * v[0]->invW, v[1]->attributes[k] * v[1]->invW,
                                  v[2]->attributes[k] * v[2]->invW, det)
                   : untouched;
          EXPECT_TRUE(sameBits(setup.attributes[k], expected)) << what << ", attribute " << k;
        }
      }
    }
  }
}

}  // namespace

TEST(Rasteriser, SetUpPlanesHaveTheBitsOfPlanesMadeOneAtATime) {
  ForEachScanForm(CheckSetUpPlanesAgainstPlanesMadeOneAtATime);
}

// Set-up snaps its three corners together (in the AVX2 form, two to a step); each
// corner, whichever it is, starts its edge where SnapToSubpixel puts it alone, also
// for halves, saturated, infinite and NaN positions; the pixel box is SnappedPixelBox
// of those corners; and a triangle is refused only when they have no area.
namespace {

void CheckSetUpSnapsEachCornerAsAlone() {
  const double max = kMaxSnappedCoordinate;
  const double values[] = {0.0,       1.0 / 32 - 1e-9, -1.0 / 32 - 1e-9, -2.5,
                           100.3,     max / 16 - 1.0 / 32, -max / 16 + 1.0 / 32, 1e30,
                           -1e30,     std::nan(""),     std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()};
  const double others[3][2] = {{3.0, 4.0}, {200.0, 10.0}, {50.0, 300.0}};
  for (const double x : values) {
    for (const double y : values) {
      for (int corner = 0; corner < 3; ++corner) {
        WindowVertex v[3];
        for (int i = 0; i < 3; ++i) v[i].x = others[i][0], v[i].y = others[i][1];
        v[corner].x = x;
        v[corner].y = y;
        std::vector<std::pair<int64_t, int64_t>> expected;
        for (const WindowVertex& w : v) expected.emplace_back(SnapToSubpixel(w.x), SnapToSubpixel(w.y));
        const int64_t area2 = (expected[1].first - expected[0].first) * (expected[2].second - expected[0].second) -
                              (expected[2].first - expected[0].first) * (expected[1].second - expected[0].second);
        const std::string what = std::to_string(x) + ", " + std::to_string(y) + " at corner " + std::to_string(corner);
        TriangleSetup setup;
        ASSERT_EQ(SetUpTriangle(v[0], v[1], v[2], 0, setup), area2 != 0) << what;
        if (area2 == 0) continue;
        const int32_t snappedX[3] = {static_cast<int32_t>(expected[0].first), static_cast<int32_t>(expected[1].first),
                                     static_cast<int32_t>(expected[2].first)};
        const int32_t snappedY[3] = {static_cast<int32_t>(expected[0].second),
                                     static_cast<int32_t>(expected[1].second),
                                     static_cast<int32_t>(expected[2].second)};
        const PixelBox box = SnappedPixelBox(snappedX, snappedY);
        EXPECT_EQ(setup.minX, box.minX) << what;
        EXPECT_EQ(setup.maxX, box.maxX) << what;
        EXPECT_EQ(setup.minY, box.minY) << what;
        EXPECT_EQ(setup.maxY, box.maxY) << what;
        std::vector<std::pair<int64_t, int64_t>> starts;
        for (const Edge& edge : setup.edges) starts.emplace_back(edge.x0, edge.y0);
        std::sort(expected.begin(), expected.end());
        std::sort(starts.begin(), starts.end());
        EXPECT_EQ(starts, expected) << what;
      }
    }
  }
}

}  // namespace

TEST(Rasteriser, SetUpSnapsEachCornerAsAlone) { ForEachScanForm(CheckSetUpSnapsEachCornerAsAlone); }

namespace {

// Records the window triangles a rasteriser hands on, and their settings.
class WindowTriangles final : public TriangleSink {
 public:
  struct Drawn {
    WindowVertex corners[3];
    RasterParams params;
  };
  void Triangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                const RasterParams& params) override {
    drawn.push_back({{a, b, c}, params});
  }
  std::vector<Drawn> drawn;
};

// Whether two window vertices agree bit for bit in position, depth, 1/w and the
// attributes set-up reads: the drawn colour channels' and the coordinates'.
bool SameWindowVertex(const WindowVertex& a, const WindowVertex& b, uint32_t colors, uint32_t texCoords) {
  return std::memcmp(&a, &b, offsetof(WindowVertex, attributes)) == 0 &&
         std::memcmp(a.attributes, b.attributes, 4 * colors * sizeof(float)) == 0 &&
         std::memcmp(a.attributes + kColorAttributes, b.attributes + kColorAttributes,
                     3 * texCoords * sizeof(float)) == 0;
}

}  // namespace

TEST(Rasteriser, DrawingAWholePrimitiveGivesTheTrianglesOfItsAssembledVertices) {
  // DrawPrimitive converts each vertex once and walks corner indices; the assembler
  // hands the rasteriser copied corners one triangle at a time. Both must give the
  // same window triangles in the same order and leave the same reference triangle,
  // with some corners needing clipping, behind the eye or not numbers.
  using P = PrimitiveType;
  struct Case {
    const char* what;
    int outside;  // vertex moved past the guard band (-1: none)
    int behind;   // vertex given w < 0
    int notANumber;
    CullMode cull;
    uint32_t colors, texCoords;
    bool coPlanar = false;  // drawn in co-planar mode after a reference triangle
  };
  const Case cases[] = {
      {"all inside", -1, -1, -1, CullMode::NONE, 1, 1},
      {"all inside, two channels, eight coordinates", -1, -1, -1, CullMode::NONE, 2, 8},
      {"one corner clipped", 3, -1, -1, CullMode::NONE, 1, 1},
      {"first vertex clipped", 0, -1, -1, CullMode::NONE, 2, 2},
      {"one behind the eye", -1, 4, -1, CullMode::NONE, 1, 1},
      {"one not a number", -1, -1, 2, CullMode::NONE, 0, 3},
      {"back faces culled", 5, -1, -1, CullMode::BACK, 1, 1},
      {"front faces culled", -1, -1, -1, CullMode::FRONT, 1, 0},
      {"all culled", 1, -1, -1, CullMode::ALL, 1, 1},
      {"co-planar", 3, -1, -1, CullMode::NONE, 1, 1, true},
  };
  const P types[] = {P::QUADS, P::TRIANGLES, P::TRIANGLESTRIP, P::TRIANGLEFAN, P::LINES, P::LINESTRIP, P::POINTS};
  const uint32_t counts[] = {0, 1, 2, 3, 4, 5, 8, 9};
  for (const Case& c : cases) {
    // Corners scattered over the viewport, at depths and w that differ per vertex.
    std::vector<ClipVertex> vertices;
    for (uint32_t i = 0; i < 9; ++i) {
      ClipVertex v = At(5.0 + (i * 23) % 57, 3.0 + (i * 37) % 59, 0.1 + 0.09 * i, 0.5f + 0.3f * static_cast<float>(i));
      v.colors[0] = {static_cast<uint8_t>(20 * i), 100, static_cast<uint8_t>(255 - 20 * i), 200};
      v.colors[1] = {7, static_cast<uint8_t>(11 * i), 13, 17};
      for (uint32_t t = 0; t < kRasterTexCoords; ++t) {
        for (uint32_t k = 0; k < 3; ++k) v.texCoords[t][k] = 0.25f * static_cast<float>(i + t) + 0.5f * k;
      }
      vertices.push_back(v);
    }
    if (c.outside >= 0) vertices[c.outside].position[0] = 20.0f * vertices[c.outside].position[3];
    if (c.behind >= 0) vertices[c.behind].position[3] = -1.0f;
    if (c.notANumber >= 0) vertices[c.notANumber].position[1] = std::numeric_limits<float>::quiet_NaN();
    for (const P type : types) {
      for (const uint32_t count : counts) {
        Frame unused;
        Rasteriser assembled(unused), whole(unused);
        WindowTriangles fromAssembler, fromWhole;
        PrimitiveAssembler assembler(assembled);
        const std::pair<Rasteriser*, WindowTriangles*> runs[] = {{&assembled, &fromAssembler},
                                                                 {&whole, &fromWhole}};
        for (const auto& [raster, sink] : runs) {
          raster->SetViewport(Viewport{0.0f, 0.0f, 64.0f, 64.0f, 0.0f, 1.0f});
          raster->SetScissor(Scissor{0, 0, 64, 64});
          raster->SetCullMode(c.cull);
          raster->SetInterpolatedCounts(c.colors, c.texCoords);
          raster->SetTriangleSink(sink);
          if (c.coPlanar) {
            raster->DrawTriangle(At(0, 0, 0.2), At(64, 0, 0.9), At(0, 64, 0.4));
            raster->SetCoPlanar(true);
            sink->drawn.clear();
          }
        }
        assembler.Draw(type, vertices.data(), count);
        whole.DrawPrimitive(type, vertices.data(), count);
        const std::string what = std::string(c.what) + ", type 0x" + std::to_string(static_cast<int>(type)) + ", " +
                                 std::to_string(count) + " vertices";
        ASSERT_EQ(fromWhole.drawn.size(), fromAssembler.drawn.size()) << what;
        for (size_t n = 0; n < fromWhole.drawn.size(); ++n) {
          const auto& expected = fromAssembler.drawn[n];
          const auto& got = fromWhole.drawn[n];
          EXPECT_EQ(got.params.attributeCount, expected.params.attributeCount) << what;
          EXPECT_EQ(got.params.replaceDepth, expected.params.replaceDepth) << what;
          EXPECT_EQ(std::memcmp(&got.params.depth, &expected.params.depth, sizeof got.params.depth), 0) << what;
          for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(SameWindowVertex(got.corners[k], expected.corners[k], c.colors, c.texCoords))
                << what << ", triangle " << n << ", corner " << k;
          }
        }
        const ReferenceTriangle* expectedReference = assembled.LastReferenceTriangle();
        const ReferenceTriangle* gotReference = whole.LastReferenceTriangle();
        ASSERT_EQ(gotReference != nullptr, expectedReference != nullptr) << what;
        if (gotReference != nullptr) {
          EXPECT_EQ(std::memcmp(gotReference->corners, expectedReference->corners, sizeof gotReference->corners), 0)
              << what;
        }
      }
    }
  }
}
