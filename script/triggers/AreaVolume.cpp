/*
 * Turns a trigger's record into a volume, tests points against it and builds the physics phantom
 * that stands for it. Contains and AddAreaProbePhantom each switch on the same type, so a new
 * shape needs a case in both and a place in the range IsKnown accepts.
 */
#include "script/triggers/AreaVolume.h"

#include <cmath>

#include "core/CMatrix.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "world/MotionProbes.h"
#include "world/PlayerWorldQueries.h"

AreaVolume AreaVolume::Read(const propertydata::FlexProp& property) {
  AreaVolume volume;
  volume.type = property.GetInt(LogicTriggerField::kAreaVolumeType);
  volume.radius = std::fabs(property.GetFloat(LogicTriggerField::kAreaRadius));
  volume.top = property.GetFloat(LogicTriggerField::kAreaTop);
  volume.bottom = property.GetFloat(LogicTriggerField::kAreaBottom);
  volume.halfSize = CVector3(std::fabs(property.GetFloat(LogicTriggerField::kAreaHalfX)),
                             std::fabs(property.GetFloat(LogicTriggerField::kAreaHalfY)),
                             std::fabs(property.GetFloat(LogicTriggerField::kAreaHalfZ)));
  return volume;
}

// Relies on the shape constants being consecutive, with the sphere lowest and the box highest; the
// default type of -1 falls outside.
bool AreaVolume::IsKnown() const { return type >= LogicTriggerField::kAreaSphere && type <= LogicTriggerField::kAreaBox; }

bool AreaVolume::Contains(const CVector3& centre, const CVector3& point) const {
  const CVector3 d = point - centre;
  switch (type) {
    case LogicTriggerField::kAreaSphere:
      return d.x * d.x + d.y * d.y + d.z * d.z <= radius * radius;
    case LogicTriggerField::kAreaUpright:
      // With the centre at z 10, bottom -1 and top 2, heights from 9 to 12 count as inside.
      return d.x * d.x + d.y * d.y <= radius * radius && point.z >= centre.z + bottom && point.z <= centre.z + top;
    case LogicTriggerField::kAreaBox:
      return d.x * d.x <= halfSize.x * halfSize.x && d.y * d.y <= halfSize.y * halfSize.y &&
             d.z * d.z <= halfSize.z * halfSize.z;
    default:
      return false;
  }
}

void AreaVolume::CapsuleAxis(CVector3& upper, CVector3& lower) const {
  // The ends are drawn in by the radius so that the round caps finish at top and bottom: top 3,
  // bottom -1 and radius 0.5 give 2.5 and -0.5. Near the rim of either end the phantom is
  // therefore smaller than the cylinder Contains tests.
  upper = CVector3(0.0f, 0.0f, top - radius);
  lower = CVector3(0.0f, 0.0f, bottom + radius);
}

Physics::ObjectId AddAreaProbePhantom(const AreaVolume& volume, const CVector3& position, uint32_t filterInfo,
                                      SceneNode* owner) {
  switch (volume.type) {
    case LogicTriggerField::kAreaBox: {
      CMatrix placement(true);
      placement.SetPos(position);
      return Physics::AddBoxProbePhantom(placement, volume.halfSize, filterInfo, owner);
    }
    case LogicTriggerField::kAreaSphere:
      return Physics::AddSpherePhantom(position, volume.radius, filterInfo, owner);
    case LogicTriggerField::kAreaUpright: {
      CVector3 upper;
      CVector3 lower;
      volume.CapsuleAxis(upper, lower);
      return Physics::AddCapsuleProbePhantom(position, upper, lower, volume.radius, filterInfo, owner);
    }
    default:
      return 0;
  }
}
