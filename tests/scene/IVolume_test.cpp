// Collision volumes and collision records.

#include <gtest/gtest.h>

#include <cmath>

#include "scene/CCollision.h"
#include "scene/IVolume.h"
#include "scene/SceneNode.h"

namespace {

CVolBox UnitBox(const CVector3& centre) {
  CVolBox box;
  box.m_centre = centre;
  return box;
}

TEST(Volumes, SpheresTouchingExactlyDoNotCollide) {
  // The radii add up to 2. The centre of b is exactly 2 away, which counts as a miss; c is 1.5
  // away, which gives the depth 1.5 - 2 = -0.5. The contact point lies on the surface of a, not of
  // c.
  CVolSphere a(1.0f, CVector3(0, 0, 0)), b(1.0f, CVector3(2, 0, 0)), c(1.0f, CVector3(1.5f, 0, 0));
  CCollision record;
  EXPECT_EQ(a.TestCollision(b, record, true), VOLUME_NO_COLLISION);
  EXPECT_EQ(record.m_state, 1);
  EXPECT_EQ(a.TestCollision(c, record, true), VOLUME_COLLISION);
  ASSERT_EQ(record.m_numContacts, 1);
  EXPECT_FLOAT_EQ(record.m_contacts->depth, -0.5f);
  EXPECT_EQ(record.m_contacts->point, CVector3(1, 0, 0));
}

TEST(Volumes, SegmentStartingInsideASphereDependsOnTheRayFlag) {
  CVolSphere sphere(1.0f, CVector3(0, 0, 0));
  const CLine3 segment(CVector3(0, 0, 0), CVector3(3, 0, 0));
  // Without the ray flag a start inside the sphere is a hit that records no contact, so callers
  // must check m_numContacts before they read m_contacts.
  CCollision plain;
  EXPECT_EQ(sphere.TestCollision(segment, plain, true), VOLUME_COLLISION);
  EXPECT_EQ(plain.m_numContacts, 0);
  CCollision ray;
  ray.m_isRay = true;
  EXPECT_EQ(sphere.TestCollision(segment, ray, true), VOLUME_COLLISION);
  ASSERT_EQ(ray.m_numContacts, 1);
  EXPECT_EQ(ray.m_contacts->point, CVector3(0, 0, 0));
  EXPECT_FLOAT_EQ(ray.m_fraction, 0.0f);
}

TEST(Volumes, SphereCentreInsideABoxGetsAZeroNormal) {
  CVolBox box = UnitBox(CVector3(0, 0, 0));
  CVolSphere sphere(0.1f, CVector3(0.2f, 0.0f, 0.0f));
  CCollision record;
  EXPECT_EQ(box.TestCollision(sphere, record, true), VOLUME_COLLISION);
  ASSERT_EQ(record.m_numContacts, 1);
  EXPECT_EQ(record.m_contacts->normal, CVector3(0, 0, 0));
  EXPECT_EQ(record.m_contacts->point, CVector3(0.2f, 0, 0));
  // The nearest face is 0.5 - 0.2 = 0.3 away from the centre, and the radius adds another 0.1.
  EXPECT_FLOAT_EQ(record.m_contacts->depth, -0.3f - 0.1f);
}

TEST(Volumes, BoxesFaceToFaceAreSeparatedAndOverlappingOnesCollide) {
  CVolBox a = UnitBox(CVector3(0, 0, 0));
  CCollision record;
  EXPECT_EQ(a.TestCollision(UnitBox(CVector3(1, 0, 0)), record, true), VOLUME_NO_COLLISION);
  // Along x the boxes overlap by 0.25 (0.75 - 0.5 - 0.5), along y and z by a full 1.
  EXPECT_EQ(a.TestCollision(UnitBox(CVector3(0.75f, 0, 0)), record, true), VOLUME_COLLISION);
  EXPECT_EQ(record.m_state, 2);
  // The contact takes the axis with the smallest (most negative) separation: here y,
  // where the centres do not differ at all.
  ASSERT_EQ(record.m_numContacts, 1);
  EXPECT_FLOAT_EQ(record.m_contacts->depth, -1.0f);
}

// Two unit cubes, the second turned 45 degrees about x and then about y, whose edges
// pass each other: every face axis of either box sees them overlap, and only an edge
// axis (a cross product of an axis of each) separates them. Moved 0.1 closer, nothing
// separates them.
TEST(Volumes, BoxesSeparatedOnlyByAnEdgeAxisAreSeparated) {
  const float h = 0.70710678f;
  CVolBox turned;
  // The three axes must stay of unit length and at right angles to each other, so no entry can be
  // changed on its own.
  turned.m_axes[0] = CVector3(h, 0.5f, -0.5f);
  turned.m_axes[1] = CVector3(0.0f, h, h);
  turned.m_axes[2] = CVector3(h, -0.5f, 0.5f);
  CVolBox upright = UnitBox(CVector3(0, 0, 0));
  struct Case {
    float distance;  // of the centres, along (1, 1, 0)
    EVolumeResult result;
  };
  // The separating axis is the upright box's z crossed with m_axes[2], in the direction (0.5, h,
  // 0). Each box reaches about 0.697 along it, which parts them once the centres are more than
  // 1.414 apart: 1.47 is just clear, 1.37 just overlaps.
  for (const Case& c : {Case{1.47f, VOLUME_NO_COLLISION}, Case{1.37f, VOLUME_COLLISION}}) {
    turned.m_centre = CVector3(c.distance * h, c.distance * h, 0.0f);
    CCollision record;
    EXPECT_EQ(upright.TestCollision(turned, record, true), c.result) << c.distance;
  }
}

TEST(Volumes, BoxSegmentAndPlaneTests) {
  CVolBox box = UnitBox(CVector3(0, 0, 0));
  CCollision record;
  EXPECT_EQ(box.TestCollision(CLine3(CVector3(-2, 0, 0), CVector3(2, 0, 0)), record, true), VOLUME_COLLISION);
  // The segment is 4 long and meets the face at x = -0.5 after 1.5, and 1.5 / 4 = 0.375.
  EXPECT_FLOAT_EQ(record.m_fraction, 0.375f);
  EXPECT_EQ(record.m_contacts->normal, CVector3(-1, 0, 0));
  EXPECT_EQ(box.TestCollision(CLine3(CVector3(-2, 2, 0), CVector3(2, 2, 0)), record, false), VOLUME_NO_COLLISION);
  // A face parallel to the plane: the first tied corner in the visiting order wins.
  CCollision planeRecord;
  EXPECT_EQ(box.TestCollision(CPlane(CVector3(0, 0, 1), 0.0f), planeRecord, true), VOLUME_COLLISION);
  // The deepest corner is (-0.5, -0.5, -0.5); the contact point is that corner moved onto the
  // plane.
  EXPECT_EQ(planeRecord.m_contacts->point, CVector3(-0.5f, -0.5f, 0.0f));
  EXPECT_FLOAT_EQ(planeRecord.m_contacts->depth, -0.5f);
}

TEST(Volumes, FrustumSetMendsDegenerateParameters) {
  CVolFrustum frustum;
  // Zero slopes become 0.1, and a far distance of 1 in front of the near distance of 2 becomes 3,
  // one past it.
  frustum.Set(0.0f, 0.0f, 2.0f, 1.0f);
  EXPECT_FLOAT_EQ(frustum.m_widthSlope, 0.1f);
  EXPECT_FLOAT_EQ(frustum.m_heightSlope, 0.1f);
  EXPECT_FLOAT_EQ(frustum.m_far, 3.0f);
  frustum.Set(1.0f, 1.0f, -1.0f, 10.0f);
  EXPECT_FLOAT_EQ(frustum.m_near, 0.1f);
  frustum.Transform(CMatrix(true));
  CCollision record;
  // A sphere straddling the near plane answers collision even though a later side
  // plane would reject it.
  EXPECT_EQ(frustum.TestCollision(CVolSphere(0.2f, CVector3(50.0f, 0.1f, 0.0f)), record, false), VOLUME_COLLISION);
  // The far distance is 10 and the sphere begins at 19.8 along y, so it lies wholly beyond the far
  // plane.
  EXPECT_EQ(frustum.TestCollision(CVolSphere(0.2f, CVector3(0.0f, 20.0f, 0.0f)), record, false), VOLUME_NO_COLLISION);
  // The cast selects the overload for a general volume, which answers undefined although the
  // object is a sphere.
  EXPECT_EQ(frustum.TestCollision(static_cast<const IVolume&>(CVolSphere()), record, false), VOLUME_UNDEFINED);
}

TEST(Collision, ContactsAreNewestFirstAndCopiesReverseThem) {
  CCollision record;
  SClsnContact first, second;
  first.depth = 1.0f;
  second.depth = 2.0f;
  record.AddContact(first);
  record.AddContact(second);
  EXPECT_FLOAT_EQ(record.GetContact(0)->depth, 2.0f);
  const CCollision copy(record);
  EXPECT_FLOAT_EQ(copy.GetContact(0)->depth, 1.0f);
  CCollision assigned;
  assigned = copy;
  // Assigning a record to itself must keep both contacts; clearing the list before copying it
  // would lose them.
  assigned = assigned;
  EXPECT_EQ(assigned.m_numContacts, 2);
  record.SwapOrder();
  record.SwapOrder();
  EXPECT_EQ(record.m_first, nullptr);
}

TEST(Collision, AFullPoolDropsContactsAndAnIndexPastTheListBuildsNothing) {
  const int before = CCollision::GetNumContactsInUse();
  {
    CCollision hog;
    SClsnContact contact;
    // Counting starts at the contacts already in use, so that hog takes exactly the rest of the
    // pool.
    for (int i = before; i < CCollision::kPoolSize; ++i) ASSERT_TRUE(hog.AddContact(contact));
    CCollision record;
    record.RaiseState(2);
    EXPECT_FALSE(record.AddContact(contact));
    EXPECT_EQ(record.m_numContacts, 0);
    EXPECT_EQ(record.m_state, 2);
    CMatrix m(true);
    EXPECT_FALSE(record.BuildImpactMatrix(m, 0));
  }
  EXPECT_EQ(CCollision::GetNumContactsInUse(), before);
}

TEST(Collision, ImpactMatrixForAnUpNormalAndAVelocityAlongX) {
  class Moving : public SceneNode {
   public:
    CVector3 GetWorldLinearVelocity() const override { return {1.0f, 0.0f, 0.0f}; }
  } mover;
  CCollision record;
  record.m_first = &mover;
  SClsnContact contact;
  contact.normal = CVector3(0, 0, 1);
  contact.point = CVector3(5, 6, 7);
  record.AddContact(contact);
  CMatrix m;
  ASSERT_TRUE(record.BuildImpactMatrix(m, 0));
  // The matrix's up follows the velocity, x, and its right is up crossed with the normal: x cross
  // z is -y.
  EXPECT_EQ(m.GetUp(), CVector3(1, 0, 0));
  EXPECT_EQ(m.GetRight(), CVector3(0, -1, 0));
  EXPECT_EQ(m.GetPos(), CVector3(5, 6, 7));
}

}  // namespace
