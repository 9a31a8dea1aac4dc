#pragma once
// The record types and field ids of the level stream's ragdoll records, shared by
// the ragdoll definition handler (anim/RagdollControlInfo.h) and the level writer in
// tools/. Ids are the CRC-32 of the names; fields without a name the program knows
// are given by id. Header only.

#include <cstdint>

namespace RagdollField {

// Record types.
constexpr uint32_t kDefinitionType = 0xCD553E38;      // "RagdollDefinitionType"
constexpr uint32_t kRigidBodyType = 0x3B8E1EC4;       // "RagdollRigidBodyInfoType"
constexpr uint32_t kConstraintType = 0xE9C7E6DA;      // "RagdollConstraintInfoType"
constexpr uint32_t kLimitedHingeType = 0xDE2122FF;    // "RagdollLimitedHingeConstraintInfo"

// Accepted and ignored by every record type.
constexpr uint32_t kIgnored = 0x696A1A63;

// "RagdollDefinitionType": three integers.
constexpr uint32_t kDefinitionValues[3] = {0xC8DFBFA6, 0xA108FE75, 0x014467A5};

// "RagdollRigidBodyInfoType".
namespace Body {
constexpr uint32_t kMass = 0x6C035B66;
constexpr uint32_t kRadius = 0x3B7C6E5A;
constexpr uint32_t kLinearDamping = 0xA818DE36;
constexpr uint32_t kAngularDamping = 0x9FAA813C;
constexpr uint32_t kFriction = 0x120C180B;
constexpr uint32_t kRestitution = 0x4FA8209D;
constexpr uint32_t kVertexA = 0x8583ABD1;  // 3 floats
constexpr uint32_t kVertexB = 0x1C8AFA6B;  // 3 floats
constexpr uint32_t kPosition = 0x462CE4F5;  // 3 floats
constexpr uint32_t kRotation = 0x297C98F1;  // 4 floats: x, y, z, w
}  // namespace Body

// Both constraint types: the bodies (ids of body records) and the pivots (4 floats).
namespace Joint {
constexpr uint32_t kBodyA = 0xF66DE420;
constexpr uint32_t kBodyB = 0x6F64B59A;
constexpr uint32_t kPivotInA = 0x70F6FF24;
constexpr uint32_t kPivotInB = 0xE9FFAE9E;
constexpr uint32_t kMaxFrictionTorque = 0x439E936F;
}  // namespace Joint

// "RagdollConstraintInfoType": axes of 4 floats, angles in radians.
namespace Ragdoll {
constexpr uint32_t kPlaneAxisInA = 0x5A95B28C;
constexpr uint32_t kPlaneAxisInB = 0xC39CE336;
constexpr uint32_t kTwistAxisInA = 0x2A0D1E1B;
constexpr uint32_t kTwistAxisInB = 0xB3044FA1;
constexpr uint32_t kConeAngle = 0xA7C5C771;  // "coneMinAngle"
constexpr uint32_t kPlaneMinAngle = 0x49728F6F;
constexpr uint32_t kPlaneMaxAngle = 0xAF12208E;
constexpr uint32_t kTwistMinAngle = 0x27691124;
constexpr uint32_t kTwistMaxAngle = 0xC109BEC5;
}  // namespace Ragdoll

// "RagdollLimitedHingeConstraintInfo": five axes of 4 floats (V1 to V5) and the
// angle range.
namespace Hinge {
constexpr uint32_t kAxes[5] = {0x82080B9E, 0x1B015A24, 0x25C362D0, 0xBCCA336A, 0x8FFFCE71};
constexpr uint32_t kMinAngle = 0x057E900F;
constexpr uint32_t kMaxAngle = 0xE31E3FEE;
}  // namespace Hinge

}  // namespace RagdollField
