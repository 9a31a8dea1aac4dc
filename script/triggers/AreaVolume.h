#pragma once
// The volume an area trigger's record describes around the trigger's position: a
// sphere, an upright cylinder (a capsule where a phantom stands for it) or a box along
// world axes, read from the area fields of script/triggers/LogicTriggerFields.h. Sizes (radius
// and half sizes) are taken as their absolute values, since a size has no direction;
// top and bottom are signed heights above the trigger, so a volume may reach below it.

#include <cstdint>

#include "core/CVector3.h"
#include "world/HavokBase.h"

namespace propertydata {
class FlexProp;
}
class SceneNode;

struct AreaVolume {
  int32_t type = -1;  // kAreaSphere, kAreaUpright, kAreaBox, or a value no volume has
  float radius = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
  CVector3 halfSize{0.0f, 0.0f, 0.0f};

  static AreaVolume Read(const propertydata::FlexProp& property);

  // Whether the type names one of the three volumes.
  bool IsKnown() const;
  // Whether the point lies in the volume placed at the centre, boundaries included; the
  // upright volume is a cylinder here. An unknown type holds no point.
  bool Contains(const CVector3& centre, const CVector3& point) const;
  // The ends of the capsule a phantom of the upright volume stands on, relative to its
  // position: from top - radius down to bottom + radius along world Z.
  void CapsuleAxis(CVector3& upper, CVector3& lower) const;
};

// A probe phantom of the volume at the position, in the collision filter and owned by
// the node (which may be null), until Physics::RemoveProbePhantom; 0 for an unknown type
// or without a world.
Physics::ObjectId AddAreaProbePhantom(const AreaVolume& volume, const CVector3& position, uint32_t filterInfo,
                                      SceneNode* owner);
