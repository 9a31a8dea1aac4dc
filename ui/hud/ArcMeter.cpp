/*
 * Draws a progress value as a textured arc band. Update takes over the target progress, and
 * DrawSprite then rebuilds the triangles when that value differs from the one BuildVertices last
 * recorded. The vertices stay in a fixed member array between draws.
 */
#include <cmath>

#include "render/CScreen.h"
#include "ui/hud/Meters.h"

namespace hud {

void ArcMeter::Update(float dt, IAvatarContext* avatar) {
  // Copied without easing, so the arc jumps to a new target at once.
  m_shownProgress = m_targetProgress;
  SpriteObject::Update(dt, avatar);
}

// Segments of up to 20 degrees from the start angle, each two triangles over the band
// with the element's texture repeated: its left edge along the inner rim, its bottom
// edge at the segment's start. A sweep past 19 segments stops at the array's end.
void ArcMeter::BuildVertices(const SpriteElement& element) {
  // The sweep is signed: an end angle below the start gives negative steps and the arc runs the
  // other way.
  float remaining = m_shownProgress * (m_endAngle - m_startAngle);
  m_innerRadius = m_radius;
  m_outerRadius = m_radius + m_bandWidth;
  m_cachedProgress = m_shownProgress;
  const float sx = CScreen::m_sWidthScale, sy = CScreen::m_sHeightScale;
  const float cx = m_position.x + m_viewLeft + 0.5f * m_width * sx;
  const float cy = m_position.y + m_viewTop + 0.5f * m_height * sy;
  float angle = m_startAngle;
  int count = 0;
  // The last step equals what remains, so the subtraction reaches exactly 0 and the test needs no
  // tolerance. A 50-degree sweep gives steps of 20, 20 and 10, or 18 vertices.
  while (remaining != 0.0f && count + 6 <= kMaxVertices) {
    float step = remaining;
    if (!(std::fabs(remaining) < kSegmentRadians)) step = remaining > 0.0f ? kSegmentRadians : -kSegmentRadians;
    const float c0 = std::cos(angle) * sx, s0 = std::sin(angle) * sy;
    const float c1 = std::cos(angle + step) * sx, s1 = std::sin(angle + step) * sy;
    const auto vertex = [&](float radius, float c, float s, float u, float v) {
      _spritepolyvert out;
      out.u = u;
      out.v = v;
      out.x = cx + radius * c;
      // Screen y grows downwards, so the sine is subtracted to make positive angles run
      // counter-clockwise.
      out.y = cy - radius * s;
      out.z = 1.0f;
      return out;
    };
    _spritepolyvert* quad = &m_vertices[count];
    quad[0] = vertex(m_innerRadius, c0, s0, element.left, element.bottom);
    quad[1] = vertex(m_outerRadius, c0, s0, element.right, element.bottom);
    quad[2] = vertex(m_outerRadius, c1, s1, element.right, element.top);
    quad[3] = quad[0];
    quad[4] = quad[2];
    quad[5] = vertex(m_innerRadius, c1, s1, element.left, element.top);
    remaining -= step;
    angle += step;
    count += 6;
  }
  m_vertexCount = count;
}

void ArcMeter::DrawSprite(SpriteElement element) {
  if (element.sprite == nullptr || !(m_shownProgress > 0.0f)) return;
  if (m_shownProgress != m_cachedProgress) BuildVertices(element);
  const ZQGL::Colour colour{m_color.r, m_color.g, m_color.b, m_color.a};
  // Set on every draw, so a colour change shows without rebuilding the shape.
  for (int index = 0; index < m_vertexCount; ++index) m_vertices[index].colour = colour;
  if (m_vertexCount >= 3 && m_vertexCount % 3 == 0) {
    element.sprite->DrawPoly(m_vertices, m_vertexCount, CSprite::kTriangles);
  }
}

}  // namespace hud
