#pragma once
// Bounding volumes for overlap tests and view culling: spheres, oriented boxes and
// view-shaped frustums. A test answers 1 (no collision) or 2 (collision); with
// findContacts it raises the record's state to at least its result and, for a
// collision, adds contacts (surface key 0). The view tests are render/'s
// (render/IVolumeVisibility.cpp). Main thread only.

#include "core/CLine3.h"
#include "core/ClassAllocation.h"
#include "core/CMatrix.h"
#include "core/CPlane.h"
#include "core/CVector3.h"

class CCollision;
class CDrawContext;
class CVolBox;
class CVolSphere;

enum EVolumeResult : int { VOLUME_UNDEFINED = 0, VOLUME_NO_COLLISION = 1, VOLUME_COLLISION = 2 };

class IVolume {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  virtual ~IVolume() = default;
  // A new default volume of the same class.
  virtual IVolume* Create() const = 0;
  // This volume becomes a copy of a volume of the same class under a transform.
  virtual void TransformedCopy(const IVolume& source, const CMatrix& matrix) = 0;
  virtual int TestCollision(const IVolume& volume, CCollision& record, bool findContacts) const = 0;
  virtual int TestCollision(const CVolBox& box, CCollision& record, bool findContacts) const = 0;
  virtual int TestCollision(const CVolSphere& sphere, CCollision& record, bool findContacts) const = 0;
  virtual int TestCollision(const CVector3& point, CCollision& record, bool findContacts) const = 0;
  virtual int TestCollision(const CLine3& segment, CCollision& record, bool findContacts) const = 0;
  virtual int TestCollision(const CPlane& plane, CCollision& record, bool findContacts) const = 0;
  virtual bool TestVisibility(CDrawContext& drawContext) const = 0;
  virtual void GetExtents(CVector3& min, CVector3& max) const = 0;
  virtual float GetRadius() const { return -1.0f; }
  virtual void SetRadius(float) {}
};

class CVolSphere : public IVolume {
 public:
  CVolSphere() = default;
  CVolSphere(float radius, const CVector3& centre) : m_radius(radius), m_centre(centre) {}
  IVolume* Create() const override;
  void TransformedCopy(const IVolume& source, const CMatrix& matrix) override;
  int TestCollision(const IVolume& volume, CCollision& record, bool findContacts) const override;
  int TestCollision(const CVolBox& box, CCollision& record, bool findContacts) const override;
  int TestCollision(const CVolSphere& sphere, CCollision& record, bool findContacts) const override;
  int TestCollision(const CVector3& point, CCollision& record, bool findContacts) const override;
  int TestCollision(const CLine3& segment, CCollision& record, bool findContacts) const override;
  int TestCollision(const CPlane& plane, CCollision& record, bool findContacts) const override;
  // Against the draw context's camera frustum: false when wholly outside a plane.
  bool TestVisibility(CDrawContext& drawContext) const override;
  void GetExtents(CVector3& min, CVector3& max) const override;
  float GetRadius() const override { return m_radius; }
  void SetRadius(float radius) override { m_radius = radius; }

  float m_radius = 0.0f;
  CVector3 m_centre{0.0f, 0.0f, 0.0f};
};

class CVolBox : public IVolume {
 public:
  CVolBox() = default;
  IVolume* Create() const override;
  void TransformedCopy(const IVolume& source, const CMatrix& matrix) override;
  int TestCollision(const IVolume& volume, CCollision& record, bool findContacts) const override;
  // The separating-axis test of two oriented boxes.
  int TestCollision(const CVolBox& box, CCollision& record, bool findContacts) const override;
  int TestCollision(const CVolSphere& sphere, CCollision& record, bool findContacts) const override;
  int TestCollision(const CVector3& point, CCollision& record, bool findContacts) const override;
  int TestCollision(const CLine3& segment, CCollision& record, bool findContacts) const override;
  int TestCollision(const CPlane& plane, CCollision& record, bool findContacts) const override;
  bool TestVisibility(CDrawContext& drawContext) const override;
  void GetExtents(CVector3& min, CVector3& max) const override;
  // The box's reach along a unit normal from its centre.
  float ProjectedRadius(const CVector3& normal) const;

  float m_halfExtents[3] = {0.5f, 0.5f, 0.5f};
  CVector3 m_axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  CVector3 m_centre{0.0f, 0.0f, 0.0f};
};

class CVolFrustum : public IVolume {
 public:
  CVolFrustum() = default;
  IVolume* Create() const override;
  // Copies only the six planes, each moved by the matrix.
  void TransformedCopy(const IVolume& source, const CMatrix& matrix) override;
  // Not answered: a message and result 0.
  int TestCollision(const IVolume& volume, CCollision& record, bool findContacts) const override;
  int TestCollision(const CVolBox& box, CCollision& record, bool findContacts) const override;
  int TestCollision(const CVolSphere& sphere, CCollision& record, bool findContacts) const override;
  int TestCollision(const CVector3& point, CCollision& record, bool findContacts) const override;
  int TestCollision(const CLine3& segment, CCollision& record, bool findContacts) const override;
  int TestCollision(const CPlane& plane, CCollision& record, bool findContacts) const override;
  bool TestVisibility(CDrawContext& drawContext) const override;
  void GetExtents(CVector3& min, CVector3& max) const override;

  // Width and height slopes, near and far distances; looks along +y from the origin.
  // Zero slopes become 0.1, a negative near 0.1, a far below near near + 1.
  void Set(float widthSlope, float heightSlope, float nearDistance, float farDistance);
  // Moves the planes (fresh from Set) by the matrix and places apex and centre.
  void Transform(const CMatrix& matrix);

  CVector3 m_apex{0.0f, 0.0f, 0.0f};
  CVector3 m_axisPoint{0.0f, 0.0f, 0.0f};
  CVector3 m_localCentre{0.0f, 0.0f, 0.0f};
  CVector3 m_worldCentre{0.0f, 0.0f, 0.0f};
  CPlane m_planes[6] = {};
  float m_radius = 0.0f;
  float m_widthSlope = 0.0f;
  float m_heightSlope = 0.0f;
  float m_near = 0.0f;
  float m_far = 0.0f;

 private:
  CVolSphere BoundingSphere() const { return CVolSphere(m_radius, m_worldCentre); }
};
