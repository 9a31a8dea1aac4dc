/*
 * Reads the words of a solid line into two corners and an optional ramp side, then turns that
 * solid into quads for drawing and collision. ParseSolid rejects flat or inverted solids, so
 * SolidQuads can count on a real extent along each axis. A plain box goes to BoxQuads; a wedge is
 * laid out in footprint coordinates and each face is wound by FacingOut.
 */
#include "tools/writers/SolidGeometry.h"

#include <sstream>

#include "tools/writers/SourceText.h"

namespace kestrel::tools {

namespace {

// Fails on a missing or unreadable part, and may then leave the corner partly written.
bool ParseCorner(const std::string& word, Vec3& corner) {
  std::istringstream in(word);
  std::string part;
  for (float& value : corner) {
    if (!std::getline(in, part, ',') || !ParseFloat(part, value)) return false;
  }
  // A further part means a fourth number, so "1,2,3,4" is refused.
  return !std::getline(in, part, ',');
}

Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The quad turned to face away from the inside point.
Quad FacingOut(Quad quad, const Vec3& inside) {
  // The first three corners give the normal, so they must not coincide. The ramp's triangles
  // therefore repeat their last corner, not an earlier one.
  const Vec3 normal = Cross(Sub(quad.corners[1], quad.corners[0]), Sub(quad.corners[2], quad.corners[0]));
  const Vec3 centre{(quad.corners[0][0] + quad.corners[2][0]) / 2, (quad.corners[0][1] + quad.corners[2][1]) / 2,
                    (quad.corners[0][2] + quad.corners[2][2]) / 2};
  if (Dot(normal, Sub(centre, inside)) < 0) quad = {{{quad.corners[3], quad.corners[2], quad.corners[1], quad.corners[0]}}};
  return quad;
}

}  // namespace

bool ParseSolid(const std::vector<std::string>& words, Solid& solid, std::string& error) {
  if (words.size() < 3 || !ParseCorner(words[1], solid.low) || !ParseCorner(words[2], solid.high))
    return error = "solid needs TEXTURE X0,Y0,Z0 X1,Y1,Z1", false;
  solid.texture = words[0];
  for (int axis = 0; axis < 3; ++axis) {
    // The negated test refuses equal corners and would refuse a NaN as well.
    if (!(solid.low[static_cast<size_t>(axis)] < solid.high[static_cast<size_t>(axis)]))
      return error = "solid needs each low corner below its high one", false;
  }
  for (size_t i = 3; i < words.size(); ++i) {
    const std::string& word = words[i];
    // The length test comes first, so word[5] exists when it is read. If ramp= is repeated, the
    // last one holds.
    if (word.size() == 6 && word.rfind("ramp=", 0) == 0 && std::string("nesw").find(word[5]) != std::string::npos) {
      solid.rampSide = word[5];
    } else {
      return error = "unknown solid key " + word + " (ramp=n|e|s|w)", false;
    }
  }
  return true;
}

std::vector<Quad> SolidQuads(const Solid& solid) {
  if (solid.rampSide == 0) return BoxQuads(solid.low, solid.high);
  const Vec3& lo = solid.low;
  const Vec3& hi = solid.high;
  // A point of the footprint: u across the rise, v along it (0 low, 1 high side).
  auto at = [&](float u, float v, float z) -> Vec3 {
    // Each case turns the footprint without mirroring it. With corners 0,0,0 and 4,2,1 and ramp=e,
    // at(0, 1, z1) is 4,2,1.
    switch (solid.rampSide) {
      case 'n': return {lo[0] + u * (hi[0] - lo[0]), lo[1] + v * (hi[1] - lo[1]), z};
      case 's': return {hi[0] - u * (hi[0] - lo[0]), hi[1] - v * (hi[1] - lo[1]), z};
      case 'e': return {lo[0] + v * (hi[0] - lo[0]), hi[1] - u * (hi[1] - lo[1]), z};
      default: return {hi[0] - v * (hi[0] - lo[0]), lo[1] + u * (hi[1] - lo[1]), z};
    }
  };
  const float z0 = lo[2], z1 = hi[2];
  // At v = 0.66 the slope stands at 0.66 of the height, so a quarter of the height lies within the
  // wedge.
  const Vec3 inside = at(0.5f, 0.66f, z0 + (z1 - z0) / 4);
  const std::vector<Quad> faces = {
      {{{at(0, 0, z0), at(1, 0, z0), at(1, 1, z1), at(0, 1, z1)}}},  // the slope
      {{{at(1, 1, z0), at(0, 1, z0), at(0, 1, z1), at(1, 1, z1)}}},  // the high end
      {{{at(0, 0, z0), at(0, 1, z0), at(0, 1, z1), at(0, 1, z1)}}},  // the two sides, triangles
      {{{at(1, 0, z0), at(1, 1, z0), at(1, 1, z1), at(1, 1, z1)}}},
  };
  std::vector<Quad> quads;
  for (const Quad& face : faces) quads.push_back(FacingOut(face, inside));
  return quads;
}

}  // namespace kestrel::tools
