/*
 * Draws navigation areas and an optional path straight into the bytes of an RGB picture.
 * DrawNavigationOverlay checks the input and sets up one Canvas, which DrawAreas and then DrawPath
 * fill with world segments. Canvas::Line takes each segment through the clip matrix, cuts it in
 * front of the camera, maps it to pixels and stamps it as a row of dots. There is no depth test,
 * so lines show through whatever stands before them, and later lines cover earlier ones.
 */
#include "tools/gfxview/NavigationOverlay.h"

#include <algorithm>
#include <cmath>

#include "ai/nav/CAreaPathNode.h"
#include "ai/agent/PathfinderController.h"
#include "ai/nav/SolutionNode.h"

namespace gfxview {

namespace {

using AI::Pathfinding::CAreaPathNode;

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kWall{150, 150, 150};
constexpr Colour kLink{40, 220, 60};
constexpr Colour kDisabled{230, 40, 40};
constexpr Colour kPath{255, 230, 0};
// Lines float this high above the ground they mark, so the floor does not hide them.
constexpr float kLift = 0.05f;
// Smallest clip w a point may have. It keeps the division by w in Line away from zero and from
// points behind the camera, which would come out mirrored.
constexpr float kNearW = 0.05f;

struct Clip {
  float x, y, z, w;
};

// The point is a row vector with w = 1 on the left of the matrix, so row 3 holds the translation.
Clip ToClip(const CMatrix& m, const CVector3& p) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2],
          p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3]};
}

// Holds references to the picture and the matrix, so both must outlive it, and the picture must
// not be resized while it draws.
class Canvas {
 public:
  Canvas(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, const CMatrix& worldToClip)
      : m_rgb(rgb), m_width(width), m_height(height), m_worldToClip(worldToClip) {}

  // A world segment, clipped in front of the camera, `thickness` pixels wide.
  void Line(const CVector3& a, const CVector3& b, Colour colour, int thickness) {
    Clip p = ToClip(m_worldToClip, a), q = ToClip(m_worldToClip, b);
    if (p.w < kNearW && q.w < kNearW) return;
    if (p.w < kNearW || q.w < kNearW) {
      // Just one end is too near here, so the two w differ and the division is sound. With p.w =
      // -0.95 and q.w = 1.05, t = 1.0 / 2.0 = 0.5 and the cut lies halfway.
      const float t = (kNearW - p.w) / (q.w - p.w);
      Clip cut{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z), kNearW};
      (p.w < kNearW ? p : q) = cut;
    }
    // y is negated because clip space points up while picture rows run down.
    const float x0 = Screen(p.x / p.w, m_width), y0 = Screen(-p.y / p.w, m_height);
    const float x1 = Screen(q.x / q.w, m_width), y1 = Screen(-q.y / q.w, m_height);
    const float length = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    // Stepping along the longer axis puts neighbouring dots at most a pixel apart: a length of
    // 10.4 gives 11 steps. The added 1 keeps steps above zero for a segment that falls on one
    // point, and the cap bounds the loop when an end projects far outside the picture.
    const int steps = static_cast<int>(std::min(length, 4096.0f)) + 1;
    for (int i = 0; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      Dot(x0 + t * (x1 - x0), y0 + t * (y1 - y0), colour, thickness);
    }
  }

 private:
  static float Screen(float ndc, uint32_t size) { return (ndc + 1.0f) * 0.5f * static_cast<float>(size); }

  void Dot(float x, float y, Colour colour, int thickness) {
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    for (int dy = 0; dy < thickness; ++dy) {
      for (int dx = 0; dx < thickness; ++dx) {
        // Centres the square on the point: thickness 3 covers offsets -1 to 1, thickness 1 only
        // the pixel itself.
        const int px = cx + dx - thickness / 2, py = cy + dy - thickness / 2;
        // Line clips only against the near limit, so parts beyond the picture's sides are dropped
        // here, pixel by pixel.
        if (px < 0 || py < 0 || px >= static_cast<int>(m_width) || py >= static_cast<int>(m_height)) continue;
        uint8_t* pixel = &m_rgb[(static_cast<size_t>(py) * m_width + static_cast<size_t>(px)) * 3];
        pixel[0] = colour.r;
        pixel[1] = colour.g;
        pixel[2] = colour.b;
      }
    }
  }

  std::vector<uint8_t>& m_rgb;
  uint32_t m_width, m_height;
  const CMatrix& m_worldToClip;
};

CVector3 Lifted(const CVector3& p) { return p + CVector3(0.0f, 0.0f, kLift); }

void DrawAreas(Canvas& canvas) {
  for (int32_t index = 0; index < AI::Pathfinding::g_iNumPathFindingAreas; ++index) {
    const CAreaPathNode& area = AI::Pathfinding::g_pPathFindingAreas[index];
    const int corners = area.GetNumCorners();
    for (int i = 0; i < corners; ++i) {
      // The modulo joins the last corner back to the first.
      const CVector3 a = area.GetCorner(i), b = area.GetCorner((i + 1) % corners);
      bool link = false;
      for (int l = 0; l < area.GetNumLinkEdges(); ++l) {
        CVector3 la, lb;
        area.GetEdgeVertices(static_cast<int16_t>(l), la, lb);
        // A link edge is known by its end points, which must equal the corners exactly, in either
        // direction.
        link = link || (la == a && lb == b) || (la == b && lb == a);
      }
      // A switched-off area is drawn in one colour all round, its link edges included.
      const Colour colour = !area.IsEnabled() ? kDisabled : (link ? kLink : kWall);
      canvas.Line(Lifted(a), Lifted(b), colour, 1);
    }
  }
}

// Joins the solution nodes into one line from the start: each node adds a segment from the
// previous exit to its entry, then one from its entry to its exit. Any result but 1 from the path
// finder counts as no path, and nothing is drawn.
bool DrawPath(Canvas& canvas, const CVector3& from, const CVector3& destination) {
  AI::Pathfinding::PathfinderController controller;
  AI::Pathfinding::PathFindInfo info;
  info.startPosition = from;
  info.endPosition = destination;
  if (controller.Pathfind(info) != 1) return false;
  CVector3 previous = from;
  for (uint32_t i = 0; i < controller.GetSolutionCount(); ++i) {
    const AI::Pathfinding::ISolutionNode* node = controller.GetSolutionNode(i);
    if (node == nullptr) continue;
    canvas.Line(Lifted(previous), Lifted(node->GetEntryPosition()), kPath, 3);
    canvas.Line(Lifted(node->GetEntryPosition()), Lifted(node->GetExitPosition()), kPath, 3);
    previous = node->GetExitPosition();
  }
  return true;
}

}  // namespace

bool DrawNavigationOverlay(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, const CMatrix& worldToClip,
                           const CVector3& from, const CVector3* destination) {
  // The size test is what lets Dot write by width and height alone without checking the buffer.
  if (AI::Pathfinding::g_iNumPathFindingAreas == 0 || rgb.size() < size_t{width} * height * 3) return false;
  Canvas canvas(rgb, width, height, worldToClip);
  // Areas go first so that the path lies on top. They stay in the picture even when no path is
  // found and the result is false.
  DrawAreas(canvas);
  return destination == nullptr || DrawPath(canvas, from, *destination);
}

}  // namespace gfxview
