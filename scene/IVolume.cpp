/*
 * Finds whether a sphere, an oriented box or a frustum overlaps another shape, and describes the
 * contact. A test against an abstract volume makes a second virtual call on that volume, so both
 * concrete types are known when the arithmetic starts. Results go into the caller's CCollision
 * record: state and contacts when findContacts is set, and for segments the hit's fraction along
 * them. The frustum is coarser: against boxes and spheres it only returns a result and leaves the
 * record alone.
 */
#include "scene/IVolume.h"

#include <cfloat>
#include <cmath>

#include "core/Print.h"
#include "scene/CCollision.h"

namespace {

// A length that comes out NaN or subnormal counts as infinite.
float SafeLength(const CVector3& v) {
  const float length = v.Length();
  const int kind = std::fpclassify(length);
  return kind == FP_NAN || kind == FP_SUBNORMAL ? INFINITY : length;
}

// Normalised only when the length is not 0.
CVector3 VolumeNormalized(const CVector3& v) {
  const float length = SafeLength(v);
  // A zero vector stays zero, and a subnormal length gives a factor of 1 / INFINITY = 0, so
  // callers can receive a zero normal instead of a unit one.
  return length != 0.0f ? v * (1.0f / length) : v;
}

// +1 or -1 by the sign bit; 0 for zero and subnormal values.
float Sign(float value) {
  const int kind = std::fpclassify(value);
  if (kind == FP_ZERO || kind == FP_SUBNORMAL) return 0.0f;
  return std::signbit(value) ? -1.0f : 1.0f;
}

// Common end of most tests. Without findContacts the record's state and contacts stay untouched;
// with it, a miss raises the state too, but only a hit adds a contact.
int Finish(CCollision& record, bool findContacts, bool collided, const CVector3& normal, const CVector3& point,
           float depth) {
  const int result = collided ? VOLUME_COLLISION : VOLUME_NO_COLLISION;
  if (findContacts) {
    record.RaiseState(result);
    if (collided) {
      SClsnContact contact;
      contact.normal = normal;
      contact.point = point;
      contact.depth = depth;
      record.AddContact(contact);
    }
  }
  return result;
}

int SphereAgainstSphere(const CVector3& centre, float radius, const CVector3& otherCentre, float otherRadius,
                        CCollision& record, bool findContacts) {
  CVector3 d = otherCentre - centre;
  const float distance = SafeLength(d);
  d = VolumeNormalized(d);
  // Negative when the spheres overlap; touching (0) counts as apart. Radii 2 and 1 with centres
  // 2.5 apart give -0.5, and the contact lies 2 from the first centre towards the other.
  const float separation = distance - (radius + otherRadius);
  return Finish(record, findContacts, !(separation >= 0.0f), d, centre + d * radius, separation);
}

}  // namespace

// ---- sphere ------------------------------------------------------------------------

IVolume* CVolSphere::Create() const { return new CVolSphere; }

void CVolSphere::TransformedCopy(const IVolume& source, const CMatrix& matrix) {
  const auto& sphere = static_cast<const CVolSphere&>(source);
  // The length of one axis stands for the whole scale, so the matrix must scale uniformly.
  const float radius = sphere.m_radius * matrix.GetRight().Length();
  m_centre = matrix.TransformPoint(sphere.m_centre);
  m_radius = radius;
}

int CVolSphere::TestCollision(const IVolume& volume, CCollision& record, bool findContacts) const {
  // Here *this is known to be a sphere, so the call picks the other volume's sphere overload. Each
  // exchange of roles calls SwapOrder once: an abstract box-against-sphere test comes here from
  // the box, is turned back by the box overload below, and so calls it twice.
  record.SwapOrder();
  return volume.TestCollision(*this, record, findContacts);
}

int CVolSphere::TestCollision(const CVolBox& box, CCollision& record, bool findContacts) const {
  record.SwapOrder();
  return box.TestCollision(*this, record, findContacts);
}

int CVolSphere::TestCollision(const CVolSphere& sphere, CCollision& record, bool findContacts) const {
  return SphereAgainstSphere(m_centre, m_radius, sphere.m_centre, sphere.m_radius, record, findContacts);
}

int CVolSphere::TestCollision(const CVector3& point, CCollision& record, bool findContacts) const {
  return SphereAgainstSphere(m_centre, m_radius, point, 0.0f, record, findContacts);
}

int CVolSphere::TestCollision(const CLine3& segment, CCollision& record, bool findContacts) const {
  const CVector3& start = segment.m_start;
  const CVector3& direction = segment.m_direction;
  const float v = direction.Dot(direction);
  const CVector3 offset = start - m_centre;
  if (v <= 1e-5f) {
    // A segment too short to have a direction is a point.
    record.m_fraction = 1.0f;
    const float separation = SafeLength(offset) - m_radius;
    return Finish(record, findContacts, !(separation >= 0.0f), VolumeNormalized(offset), segment.m_end, separation);
  }
  // Solves |offset + direction * t| = radius for t, as v t² + b t + (w - r²) = 0. Radius 1 at the
  // origin, start (-3,0,0) and direction (4,0,0) give v = 16, b = -24, w = 9 and a discriminant of
  // 64, so t1 = 0.5 and t2 = 1: the hit is at (-1,0,0).
  const float w = offset.Dot(offset);
  const float b = 2.0f * direction.Dot(offset);
  const float discriminant = b * b - 4.0f * v * (w - m_radius * m_radius);
  if (discriminant < 0.0f) return Finish(record, findContacts, false, {}, {}, 0.0f);
  float t1;
  if (discriminant > 1e-5f) {
    const float root = std::sqrt(discriminant);
    t1 = (-b - root) / (2.0f * v);
    const float t2 = (-b + root) / (2.0f * v);
    if (t1 > 1.0f || t2 < 0.0f) return Finish(record, findContacts, false, {}, {}, 0.0f);
    // The sphere is entered before the start and left after it, so the start is inside. A ray
    // reports its start as the hit; a segment returns with m_fraction unchanged.
    if (t1 < 0.0f) {
      if (!record.m_isRay) {
        // The segment starts inside: a collision without a contact.
        if (findContacts) record.RaiseState(VOLUME_COLLISION);
        return VOLUME_COLLISION;
      }
      t1 = 0.0f;
    }
  } else {
    // The line only grazes the sphere, so both roots fall together. The range check below matters
    // for this case, as the other branch has already checked its roots.
    t1 = -b / (2.0f * v);
  }
  if (t1 < 0.0f || t1 > 1.0f) return Finish(record, findContacts, false, {}, {}, 0.0f);
  record.m_fraction = t1;
  const CVector3 hit = start + direction * t1;
  const float depth = record.m_isRay ? -0.0f : -SafeLength(segment.m_end - hit);
  return Finish(record, findContacts, true, VolumeNormalized(hit - m_centre), hit, depth);
}

int CVolSphere::TestCollision(const CPlane& plane, CCollision& record, bool findContacts) const {
  // The gap between the plane and the sphere's nearest point on the front side. Everything behind
  // the plane is solid, so a sphere wholly behind it collides too.
  const float s = plane.normal.Dot(m_centre) - plane.d - m_radius;
  return Finish(record, findContacts, !(s >= 0.0f), -plane.normal, m_centre - plane.normal * s, s);
}

void CVolSphere::GetExtents(CVector3& min, CVector3& max) const {
  const CVector3 r(m_radius, m_radius, m_radius);
  min = m_centre - r;
  max = m_centre + r;
}

// ---- box ---------------------------------------------------------------------------

IVolume* CVolBox::Create() const { return new CVolBox; }

void CVolBox::TransformedCopy(const IVolume& source, const CMatrix& matrix) {
  const auto& box = static_cast<const CVolBox&>(source);
  for (int i = 0; i < 3; ++i) {
    m_halfExtents[i] = box.m_halfExtents[i];
    // The tests project onto these axes and need them at unit length. The half extents are taken
    // over as they are, so the matrix's scale does not reach them.
    m_axes[i] = VolumeNormalized(matrix.TransformVector(box.m_axes[i]));
  }
  m_centre = matrix.TransformPoint(box.m_centre);
}

int CVolBox::TestCollision(const IVolume& volume, CCollision& record, bool findContacts) const {
  record.SwapOrder();
  return volume.TestCollision(*this, record, findContacts);
}

int CVolBox::TestCollision(const CVolSphere& sphere, CCollision& record, bool findContacts) const {
  const CVector3 d = sphere.m_centre - m_centre;
  float outsideSquared = 0.0f;
  float largestExcess = -FLT_MAX;
  bool outside = false;
  float direction[3] = {0.0f, 0.0f, 0.0f};
  float closest[3];
  // Finds the box's closest point to the sphere's centre, axis by axis in the box's frame. With
  // half extents 1 and the centre at (1.3, 1.4, 0), the excesses are 0.3, 0.4 and -1: the closest
  // point is (1, 1, 0), the distance 0.5 and the normal (0.6, 0.8, 0).
  for (int i = 0; i < 3; ++i) {
    const float l = m_axes[i].Dot(d);
    const float excess = std::fabs(l) - m_halfExtents[i];
    if (excess > largestExcess) largestExcess = excess;
    if (excess > 0.0f) {
      outside = true;
      outsideSquared += excess * excess;
      direction[i] = Sign(l) * excess;
      closest[i] = Sign(l) * m_halfExtents[i];
    } else {
      closest[i] = l;
    }
  }
  // With the centre inside, the excesses are all 0 or less and the largest belongs to the nearest
  // face. The normal is then zero and the point is the centre itself.
  const float separation = outside ? std::sqrt(outsideSquared) - sphere.m_radius : largestExcess - sphere.m_radius;
  const CVector3 normal =
      VolumeNormalized(m_axes[0] * direction[0] + m_axes[1] * direction[1] + m_axes[2] * direction[2]);
  const CVector3 point = m_centre + m_axes[0] * closest[0] + m_axes[1] * closest[1] + m_axes[2] * closest[2];
  return Finish(record, findContacts, !(separation >= 0.0f), normal, point, separation);
}

int CVolBox::TestCollision(const CVector3& point, CCollision& record, bool findContacts) const {
  // A point is given a small radius, so one less than 0.005 outside the box still hits.
  return TestCollision(CVolSphere(0.005f, point), record, findContacts);
}

int CVolBox::TestCollision(const CLine3& segment, CCollision& record, bool findContacts) const {
  float tMin = -3.4028235e38f, tMax = 3.4028235e38f;
  CVector3 entryNormal(0.0f, 0.0f, 0.0f), exitNormal(0.0f, 0.0f, 0.0f);
  const CVector3 offset = segment.m_start - m_centre;
  // Cuts the line by the pair of faces of each axis and keeps the span of t inside all three. Half
  // extents 1, start (-3,0,0) and direction (4,0,0) give 0.5 to 1 on the first axis; the other two
  // are parallel to the segment and only need the start between their faces.
  for (int i = 0; i < 3; ++i) {
    const float p = m_axes[i].Dot(offset);
    const float q = m_axes[i].Dot(segment.m_direction);
    const float e = m_halfExtents[i];
    if (std::fabs(q) > 1e-6f) {
      const float t1 = (-e - p) / q;
      const float t2 = (e - p) / q;
      if (t1 < t2) {
        if (t1 > tMin) tMin = t1, entryNormal = -m_axes[i];
        if (t2 < tMax) tMax = t2, exitNormal = m_axes[i];
      } else {
        if (t2 > tMin) tMin = t2, entryNormal = m_axes[i];
        if (t1 < tMax) tMax = t1, exitNormal = -m_axes[i];
      }
    } else if (std::fabs(p) > e) {
      return Finish(record, findContacts, false, {}, {}, 0.0f);
    }
    if (!(tMax >= tMin && tMax >= 0.0f)) return Finish(record, findContacts, false, {}, {}, 0.0f);
  }
  if (!(tMin <= 1.0f && tMax >= 0.0f)) return Finish(record, findContacts, false, {}, {}, 0.0f);
  CVector3 normal = entryNormal;
  // The start is inside, so the hit is moved to the start and takes the normal of the face the
  // line leaves by. A segment with no length has met no face and keeps a zero normal.
  if (tMin < 0.0f) {
    normal = exitNormal;
    tMin = 0.0f;
  }
  record.m_fraction = tMin;
  const float depth = record.m_isRay ? 0.0f : SafeLength(segment.m_direction * (1.0f - tMin));
  return Finish(record, findContacts, true, normal, segment.m_start + segment.m_direction * tMin, depth);
}

int CVolBox::TestCollision(const CPlane& plane, CCollision& record, bool findContacts) const {
  static const float kSigns[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, 1, 1},   {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}};
  CVector3 best(0.0f, 0.0f, 0.0f);
  float bestDistance = 0.0f;
  // Looks for the corner furthest behind the plane, or nearest to it in front. On a tie the first
  // in the table stays, so a box lying flat gives one corner as its contact.
  for (int c = 0; c < 8; ++c) {
    CVector3 corner = m_centre;
    for (int i = 0; i < 3; ++i) corner += m_axes[i] * (kSigns[c][i] * m_halfExtents[i]);
    const float s = plane.normal.Dot(corner) - plane.d;
    if (c == 0 || s < bestDistance) {
      best = corner;
      bestDistance = s;
    }
  }
  return Finish(record, findContacts, !(bestDistance >= 0.0f), -plane.normal, best - plane.normal * bestDistance,
                bestDistance);
}

int CVolBox::TestCollision(const CVolBox& other, CCollision& record, bool findContacts) const {
  const float* e = m_halfExtents;
  const float* e2 = other.m_halfExtents;
  const CVector3 t = other.m_centre - m_centre;
  float ta[3], tb[3], r[3][3];
  // Separating axis test: the boxes are apart if their projections on one of 15 axes do not
  // overlap. Axes 0-2 are this box's, 3-5 the other's, 6-14 the cross products of their edges. r
  // holds the dot products of the axes, so every projection is worked out without building the
  // axis.
  for (int i = 0; i < 3; ++i) {
    ta[i] = m_axes[i].Dot(t);
    tb[i] = other.m_axes[i].Dot(t);
    for (int j = 0; j < 3; ++j) r[i][j] = m_axes[i].Dot(other.m_axes[j]);
  }
  float best = 3.4028235e38f;
  int bestAxis = -1;
  float bestSign = 1.0f;
  auto test = [&](int axis, float l, float radiusA, float radiusB) {
    const float s = std::fabs(l) - (radiusA + radiusB);
    // Returns false once an axis separates the boxes, touching included. Half extents 1 and
    // centres 2.5 apart along a shared axis give 2.5 - 2 = 0.5.
    if (s >= 0.0f) return false;
    if (s < best) {
      best = s;
      bestAxis = axis;
      bestSign = Sign(l);
    }
    return true;
  };
  auto separated = [&]() {
    if (findContacts) record.RaiseState(VOLUME_NO_COLLISION);
    return VOLUME_NO_COLLISION;
  };
  for (int i = 0; i < 3; ++i) {
    if (!test(i, ta[i], e[i], e2[0] * std::fabs(r[i][0]) + e2[1] * std::fabs(r[i][1]) + e2[2] * std::fabs(r[i][2]))) {
      return separated();
    }
  }
  for (int j = 0; j < 3; ++j) {
    if (!test(3 + j, tb[j], e[0] * std::fabs(r[0][j]) + e[1] * std::fabs(r[1][j]) + e[2] * std::fabs(r[2][j]), e2[j])) {
      return separated();
    }
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float l = ta[i2] * r[i1][j] - ta[i1] * r[i2][j];
      // Parallel edges have a zero cross product: l and both radii are 0, which the test would
      // take for a separation. An axis on which the centres coincide cannot separate the boxes
      // anyway.
      if (l == 0.0f) continue;
      const float radiusA = e[i1] * std::fabs(r[i2][j]) + e[i2] * std::fabs(r[i1][j]);
      const float radiusB = e2[j1] * std::fabs(r[i][j2]) + e2[j2] * std::fabs(r[i][j1]);
      if (!test(6 + i * 3 + j, l, radiusA, radiusB)) return separated();
    }
  }
  if (!findContacts) return VOLUME_COLLISION;
  record.RaiseState(VOLUME_COLLISION);
  SClsnContact contact;
  contact.depth = best;
  if (bestAxis < 3) {
    const int i = bestAxis;
    contact.normal = m_axes[i] * bestSign;
    contact.point = other.m_centre;
    // Picks the other box's corner that reaches furthest against the normal, into this box.
    for (int j = 0; j < 3; ++j) contact.point += other.m_axes[j] * (-bestSign * Sign(r[i][j]) * e2[j]);
  } else if (bestAxis < 6) {
    const int j = bestAxis - 3;
    contact.normal = other.m_axes[j] * bestSign;
    contact.point = m_centre;
    for (int i = 0; i < 3; ++i) contact.point += m_axes[i] * (bestSign * Sign(r[i][j]) * e[i]);
  } else {
    const int i = (bestAxis - 6) / 3, j = (bestAxis - 6) % 3;
    contact.normal = VolumeNormalized(m_axes[i].Cross(other.m_axes[j]) * bestSign);
    contact.point = m_centre;
    for (int k = 0; k < 3; ++k) {
      // Leaving out axis i gives the middle of this box's edge along i that reaches furthest along
      // the normal.
      if (k != i) contact.point += m_axes[k] * (Sign(contact.normal.Dot(m_axes[k])) >= 0.0f ? e[k] : -e[k]);
    }
  }
  record.AddContact(contact);
  return VOLUME_COLLISION;
}

float CVolBox::ProjectedRadius(const CVector3& normal) const {
  // Half the length of the box's shadow on the normal. Half extents 1, 2, 3 on the world axes and
  // the normal (0.6, 0.8, 0) give 0.6 + 1.6 + 0 = 2.2.
  return std::fabs(m_halfExtents[0] * m_axes[0].Dot(normal)) + std::fabs(m_halfExtents[1] * m_axes[1].Dot(normal)) +
         std::fabs(m_halfExtents[2] * m_axes[2].Dot(normal));
}

void CVolBox::GetExtents(CVector3& min, CVector3& max) const {
  for (int c = 0; c < 3; ++c) {
    const float reach = std::fabs(m_halfExtents[0] * m_axes[0][c]) + std::fabs(m_halfExtents[1] * m_axes[1][c]) +
                        std::fabs(m_halfExtents[2] * m_axes[2][c]);
    min[c] = m_centre[c] - reach;
    max[c] = m_centre[c] + reach;
  }
}

// ---- frustum -------------------------------------------------------------------------

IVolume* CVolFrustum::Create() const { return new CVolFrustum; }

void CVolFrustum::TransformedCopy(const IVolume& source, const CMatrix& matrix) {
  const auto& frustum = static_cast<const CVolFrustum&>(source);
  CPlane planes[6];
  for (int i = 0; i < 6; ++i) planes[i] = frustum.m_planes[i];
  for (int i = 0; i < 6; ++i) {
    planes[i].Transform(matrix);
    m_planes[i] = planes[i];
  }
}

int CVolFrustum::TestCollision(const IVolume&, CCollision&, bool) const {
  SysPrintMsg("Undefined: CVolFrustum::TestCollision(const IVolume& volume, CCollision& context, bool findContacts)\n");
  return VOLUME_UNDEFINED;
}

int CVolFrustum::TestCollision(const CVolBox& box, CCollision&, bool) const {
  // The normals point outwards, so a box wholly in front of one plane is outside. A box near a
  // corner can be outside without clearing any single plane, and counts as a collision.
  for (const CPlane& plane : m_planes) {
    if (plane.normal.Dot(box.m_centre) - plane.d > box.ProjectedRadius(plane.normal)) return VOLUME_NO_COLLISION;
  }
  return VOLUME_COLLISION;
}

int CVolFrustum::TestCollision(const CVolSphere& sphere, CCollision&, bool) const {
  const float r = sphere.GetRadius();
  for (const CPlane& plane : m_planes) {
    const float s = plane.normal.Dot(sphere.m_centre) - plane.d;
    if (s > r) return VOLUME_NO_COLLISION;
    if (-r < s && s < r) return VOLUME_COLLISION;
  }
  return VOLUME_COLLISION;
}

int CVolFrustum::TestCollision(const CVector3& point, CCollision& record, bool findContacts) const {
  // The bounding sphere answers for points, segments and planes, and it reaches past the six
  // planes.
  return BoundingSphere().TestCollision(point, record, findContacts);
}

int CVolFrustum::TestCollision(const CLine3& segment, CCollision& record, bool findContacts) const {
  return BoundingSphere().TestCollision(segment, record, findContacts);
}

int CVolFrustum::TestCollision(const CPlane& plane, CCollision& record, bool findContacts) const {
  return BoundingSphere().TestCollision(plane, record, findContacts);
}

void CVolFrustum::GetExtents(CVector3& min, CVector3& max) const { BoundingSphere().GetExtents(min, max); }

void CVolFrustum::Set(float widthSlope, float heightSlope, float nearDistance, float farDistance) {
  // Replaces values that would give no volume. The near distance is settled before the far one is
  // compared with it: -1 and 0.05 become 0.1 and 1.1.
  if (widthSlope == 0.0f) widthSlope = 0.1f;
  if (heightSlope == 0.0f) heightSlope = 0.1f;
  if (nearDistance < 0.0f) nearDistance = 0.1f;
  if (farDistance < nearDistance) farDistance = nearDistance + 1.0f;
  m_widthSlope = widthSlope;
  m_heightSlope = heightSlope;
  m_near = nearDistance;
  m_far = farDistance;
  // The frustum opens along +Y from the origin. The slopes are full width and height per unit of
  // distance, hence the halves: a width slope of 1 spans x from -5 to 5 at y = 10.
  const float w = widthSlope * 0.5f, h = heightSlope * 0.5f;
  m_planes[0] = CPlane(CVector3(0.0f, -1.0f, 0.0f), -nearDistance);
  m_planes[1] = CPlane(CVector3(0.0f, 1.0f, 0.0f), farDistance);
  m_planes[2] = CPlane(VolumeNormalized(CVector3(-1.0f, -w, 0.0f)), 0.0f);
  m_planes[3] = CPlane(VolumeNormalized(CVector3(1.0f, -w, 0.0f)), 0.0f);
  m_planes[4] = CPlane(VolumeNormalized(CVector3(0.0f, -h, 1.0f)), 0.0f);
  m_planes[5] = CPlane(VolumeNormalized(CVector3(0.0f, -h, -1.0f)), 0.0f);
  m_localCentre = CVector3(0.0f, (nearDistance + farDistance) * 0.5f, 0.0f);
  // The corner where the first width side, the second height side and the far plane
  // meet: along the edge of the two side planes from the apex.
  const CVector3 apex(0.0f, 0.0f, 0.0f);
  const CVector3 edge = m_planes[5].normal.Cross(m_planes[2].normal);
  const float along = m_planes[1].normal.Dot(edge);
  float t;
  // Very wide slopes turn the edge almost parallel to the far plane, where the division would blow
  // up. The apex is the origin, so t is then 1.
  if (std::fabs(along) <= 0.001745328f * edge.Length()) {
    t = std::fabs(m_planes[1].normal.Dot(apex)) > 0.001745328f * apex.Length() ? -1.0f : 1.0f;
  } else {
    t = (m_planes[1].d - m_planes[1].normal.Dot(apex)) / along;
  }
  // The far corners lie furthest from the centre, so this radius takes in the near ones too. Both
  // slopes 1, near 2 and far 10 give the centre y = 6, a corner 5, 4 and 5 away from it, and a
  // radius of about 8.12.
  m_radius = (apex + edge * t).Distance(m_localCentre);
}

void CVolFrustum::Transform(const CMatrix& matrix) {
  // The planes are changed in place, while the world centre is worked out from the kept local one.
  // A second call would move the planes again from where they are, so call Set before giving a new
  // pose.
  for (CPlane& plane : m_planes) {
    plane.Transform(matrix);
    // The tests compare plane distances with radii, so the normals must be of unit length even
    // after a scaling matrix.
    plane.Normalize();
  }
  m_apex = matrix.GetPos();
  m_axisPoint = matrix.GetPos() + matrix.GetFront();
  m_worldCentre = matrix.TransformPoint(m_localCentre);
}
