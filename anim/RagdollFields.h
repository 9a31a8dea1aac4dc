#pragma once
// The record types and field ids of the level stream's ragdoll records, shared by
// the ragdoll definition handler (anim/RagdollControlInfo.h) and the level writer in
// tools/. Ids are the CRC-32 of the names; fields without a name the program knows
// are given by id. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

namespace RagdollField {

// Record types.
constexpr uint32_t kDefinitionType = NameCrc("RagdollDefinitionType");
constexpr uint32_t kRigidBodyType = NameCrc("RagdollRigidBodyInfoType");
constexpr uint32_t kConstraintType = NameCrc("RagdollConstraintInfoType");
constexpr uint32_t kLimitedHingeType = NameCrc("RagdollLimitedHingeConstraintInfo");

// Accepted and ignored by every record type.
constexpr uint32_t kIgnored = 0x696A1A63;

// "RagdollDefinitionType": three integers.
constexpr uint32_t kDefinitionValues[3] = {0xC8DFBFA6, 0xA108FE75, 0x014467A5};

// "RagdollRigidBodyInfoType".
namespace Body {
constexpr uint32_t kMass = NameCrc("mass");
constexpr uint32_t kRadius = ResourceField::LowerCase::kRadius;
constexpr uint32_t kLinearDamping = NameCrc("linearDamping");
constexpr uint32_t kAngularDamping = NameCrc("angularDamping");
constexpr uint32_t kFriction = ResourceField::LowerCase::kFriction;
constexpr uint32_t kRestitution = NameCrc("restitution");
constexpr uint32_t kVertexA = NameCrc("vertexA");  // 3 floats
constexpr uint32_t kVertexB = NameCrc("vertexB");  // 3 floats
constexpr uint32_t kPosition = ResourceField::LowerCase::kPosition;  // 3 floats
constexpr uint32_t kRotation = ResourceField::LowerCase::kRotation;  // 4 floats: x, y, z, w
}  // namespace Body

// Both constraint types: the bodies (ids of body records) and the pivots (4 floats).
namespace Joint {
constexpr uint32_t kBodyA = NameCrc("bodyA");
constexpr uint32_t kBodyB = NameCrc("bodyB");
constexpr uint32_t kPivotInA = NameCrc("pivotInA");
constexpr uint32_t kPivotInB = NameCrc("pivotInB");
constexpr uint32_t kMaxFrictionTorque = NameCrc("maxFrictionTorque");
}  // namespace Joint

// "RagdollConstraintInfoType": axes of 4 floats, angles in radians.
namespace Ragdoll {
constexpr uint32_t kPlaneAxisInA = NameCrc("planeAxisInA");
constexpr uint32_t kPlaneAxisInB = NameCrc("planeAxisInB");
constexpr uint32_t kTwistAxisInA = NameCrc("twistAxisInA");
constexpr uint32_t kTwistAxisInB = NameCrc("twistAxisInB");
constexpr uint32_t kConeAngle = NameCrc("coneMinAngle");
constexpr uint32_t kPlaneMinAngle = NameCrc("planeMinAngle");
constexpr uint32_t kPlaneMaxAngle = NameCrc("planeMaxAngle");
constexpr uint32_t kTwistMinAngle = NameCrc("twistMinAngle");
constexpr uint32_t kTwistMaxAngle = NameCrc("twistMaxAngle");
}  // namespace Ragdoll

// "RagdollLimitedHingeConstraintInfo": five axes of 4 floats (V1 to V5) and the
// angle range.
namespace Hinge {
constexpr uint32_t kAxes[5] = {0x82080B9E, 0x1B015A24, 0x25C362D0, 0xBCCA336A, 0x8FFFCE71};
constexpr uint32_t kMinAngle = NameCrc("minAngle");
constexpr uint32_t kMaxAngle = NameCrc("maxAngle");
}  // namespace Hinge

}  // namespace RagdollField
