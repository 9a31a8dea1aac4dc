#pragma once
// The field ids and label values of the level stream's smart-object records
// ("SmartObjectType", "SOBStateType", "SOBLODLevelType", "SOBStateTransitionType",
// "SOBHitPointThresholdType"), shared by the definition handler
// (vehicles/SmartObjectDefinition.h) and the level writer in tools/. Field ids and
// labels are the CRC-32 of names the program does not keep. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

namespace SmartObjectField {

// "SmartObjectType".
namespace Definition {
constexpr uint32_t kState = NameCrc("state");  // a state id, once per state
constexpr uint32_t kMaxHitPoints = 0x40495730;
constexpr uint32_t kMinimumHits = 0x60E146C3;
constexpr uint32_t kFadeDistance = 0x90431869;  // integer
constexpr uint32_t kThreshold = 0x8017288B;     // a hit-point threshold id
constexpr uint32_t kName = NameCrc("AnimFolder");
constexpr uint32_t kSpareInteger = ResourceField::kSpareInteger;
constexpr uint32_t kLod1Distance = 0x969F3414;
constexpr uint32_t kLod2Distance = 0x0F9665AE;
constexpr uint32_t kLodHysteresis = 0xC69D496A;
constexpr uint32_t kContactListener = 0x6482E486;
constexpr uint32_t kStayAwake = 0xD44CF4AE;
constexpr uint32_t kHardImpactSound = 0x104DD585;
constexpr uint32_t kSoftImpactSound = 0xAED2EF20;
constexpr uint32_t kHardSlideSound = 0x58101412;
constexpr uint32_t kSoftSlideSound = 0xE68F2EB7;
}  // namespace Definition

// "SOBStateType".
namespace State {
constexpr uint32_t kInitial = 0xB4D386AD;
constexpr uint32_t kLodLevel = 0x8B7C3DD3;    // a LOD-level id
constexpr uint32_t kTransition = 0xB28276EA;  // a transition id
// Integer fields that set a state flag when non-zero, with their flags.
constexpr uint32_t kFlagFields[7][2] = {{0x5BCD23BE, 0x1},  {0xF5FEA1E8, 0x2},  {0x9F66DA47, 0x100},
                                        {0x4414B56A, 0x10}, {0x613C1A15, 0x8},  {0xE7525692, 0x200},
                                        {0x6E02FFB0, 0x400}};
constexpr uint32_t kTeam = NameCrc("team");
constexpr uint32_t kDensity = NameCrc("density");
constexpr uint32_t kFriction = ResourceField::LowerCase::kFriction;
constexpr uint32_t kElasticity = NameCrc("elasticity");
constexpr uint32_t kShape = 0x0078C8F1;
constexpr uint32_t kCollisionShape = 0x2536C624;
constexpr uint32_t kCollisionShape2 = 0xF0F9FC78;
constexpr uint32_t kMotion = NameCrc("animation");
constexpr uint32_t kMotionEndMode = 0xAC209B2C;
constexpr uint32_t kEndEvent = 0x3F95BC34;
constexpr uint32_t kMeshType = 0xFDD04B2C;
constexpr uint32_t kStaticMesh = 0xFD912A15;
constexpr uint32_t kSkeleton = ResourceField::LowerCase::kSkeleton;
constexpr uint32_t kCollisionGroups = NameCrc("collisionId");
constexpr uint32_t kRigId = 0xD9AA5966;
constexpr uint32_t kAnimationName = NameCrc("AnimState");
}  // namespace State

// "SOBLODLevelType".
namespace LodLevel {
constexpr uint32_t kStaticMesh = 0x3A8B5C53;
constexpr uint32_t kSkinnedMesh = 0x0900C08D;
constexpr uint32_t kTexture = ResourceField::LowerCase::kTexture;
constexpr uint32_t kIndex = 0x0DE54B15;
}  // namespace LodLevel

// "SOBStateTransitionType".
namespace Transition {
constexpr uint32_t kTarget = 0xA8AFE3CB;
constexpr uint32_t kEvent = NameCrc("event");  // text: the event's name
constexpr uint32_t kAction = NameCrc("action");  // text: one action statement
}  // namespace Transition

// "SOBHitPointThresholdType".
namespace Threshold {
constexpr uint32_t kPercentage = 0x74590CC9;
constexpr uint32_t kEvent = 0xB5911522;  // text: the event's name
}  // namespace Threshold

// The collision group that stands for every group in a state's group list.
constexpr uint32_t kAllCollisionGroups = 0x4A1FF687;

// Label tables: a label's position in its table is its value.
constexpr uint32_t kTeamLabels[3] = {0x9B611BEA, 0xB39A6B4E, 0x392027E6};
constexpr uint32_t kDensityLabels[14] = {0xD6680494, 0xB3974C18, 0x18E125ED, 0x2C070776, 0x9CAFB633,
                                         0x3AF23BDE, 0xBD4BC8D4, 0xF691E438, 0xAA030D25, 0x9362DAF0,
                                         0x4F5ECE97, 0x88A3CEF5, 0x46B749ED, 0xE79BB26F};
constexpr float kDensityValues[14] = {1, 25, 150, 250, 680, 1000, 1100, 2100, 2300, 2700, 7800, 11340, 19050, 19300};
constexpr uint32_t kFrictionLabels[5] = {0x3547C83B, 0x728E56D6, 0x26296DD2, 0xDC5B3252, 0x94E52BF1};
constexpr uint32_t kElasticityLabels[3] = {0x8DBC8D2E, 0x26296DD2, 0x9191AD20};
constexpr uint32_t kShapeLabels[4] = {0x525563B1, 0x0DD5981F, 0x30E40EDA, 0x9FB991B2};
constexpr uint32_t kEndModeLabels[3] = {0xD372DCEE, 0x016DB2D0, 0x0CF83CCA};
// Mesh types 1 (static), 2 (skinned, animated) and 3 (skinned): either table.
constexpr uint32_t kMeshTypeLabels[3] = {0x71A77B35, 0xB2A59A48, 0x109845D6};
constexpr uint32_t kMeshTypeLabels2[3] = {0xB0665431, 0x7D18A3D4, 0xDDFC3D0E};

}  // namespace SmartObjectField
