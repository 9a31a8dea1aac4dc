/*
 * Fills the player's tuning record from a trigger object's properties. BuildTuningVariables walks
 * tables that pair a field id with an offset, a type, a conversion and a range, and ReadField
 * stores each value that passes. A refused value is reported and the one already in the record
 * stays. Class settings are found by building a key from the class name and taking its CRC. The
 * controller's tuning is filled last, and only while its own record has not been loaded.
 */
#include "player/tuning/PlayerTuning.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "core/CRC32.h"
#include "core/MathFun.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "input/ControllerTuning.h"
#include "scriptobjects/TriggerObject.h"

// Initialised at compile time, so it can be read before any dynamic initialiser runs. Its starting
// values stand until a field is accepted over them.
constinit PlayerTuning g_playerTuning;

namespace {

// offsetof is only guaranteed for standard-layout types. A virtual method or a mix of access
// levels among the data members would break that, and these checks stop the build.
static_assert(std::is_standard_layout_v<PlayerTuning>, "the field table addresses the record by offset");
static_assert(std::is_standard_layout_v<ControllerTuning>, "the field table addresses the record by offset");

// Picks the type written through the offset. It must agree with the member's real type, as nothing
// checks this: Int on a float member would store an integer's bits there.
enum class Kind : uint8_t { Float, Int, Bool };
// How a read value is stored.
enum class Convert : uint8_t {
  None,
  Degrees,           // degrees read, radians stored
  SprintTurnLimit,   // above 1.0 becomes 0.5
  EdgeTurnBoost,     // at or below 1.0 becomes 1.5
  Percent,           // percent read, a fraction within 0.1 .. 1.0 stored
};

// One value of the record: its field id, where it lives, how it is read and stored,
// and the range a read value must lie in (floats, after conversion; bounds included).
struct TuningField {
  uint32_t id;
  // Counted in bytes from the start of the record handed to ReadField, so each table must be used
  // with the record type it was built for.
  size_t offset;
  Kind kind;
  Convert convert;
  // For a Degrees field the bounds are in radians, because the check follows the conversion: 90
  // read is tested as about 1.571.
  float low;
  float high;
};

// Stands for no practical limit, yet it is finite and below the largest float, so a value such as
// 1e31 is still refused.
constexpr float kAny = 1e30f;
// The upper bound of the SPEED rows and also of the controller fields below.
constexpr float kMaxSpeed = 100.0f;

// The member may be an array element, such as respawnViewAngles[2], which gives each element its
// own id and row.
#define FIELD(id, member, kind, convert, low, high) {id, offsetof(PlayerTuning, member), kind, convert, low, high}
#define SPEED(id, member) FIELD(id, member, Kind::Float, Convert::None, 0.0f, kMaxSpeed)
// Negative values pass, so in practice only infinities, values that are no number and absurdly
// large ones are refused.
#define VALUE(id, member) FIELD(id, member, Kind::Float, Convert::None, -kAny, kAny)
// Despite its name this is a float, not a whole number: 0.25 passes and -1 is refused.
#define COUNT(id, member) FIELD(id, member, Kind::Float, Convert::None, 0.0f, kAny)

// Every value outside the class blocks, the field of view and the controller block.
constexpr TuningField kFields[] = {
    SPEED(0x6A6733EF, runSpeed),
    SPEED(0x1B424119, backSpeed),
    SPEED(0x1DBAE33B, sideSpeed),
    SPEED(0x00513ED6, jumpSpeed),
    COUNT(0xEC2DBB84, jumpCooldown),
    FIELD(0x4D11C602, sprintTurnLimit, Kind::Float, Convert::SprintTurnLimit, 0.0f, 1.0f),
    COUNT(0xB901409F, sprintRegenerationRate),
    COUNT(0x34650D7A, sprintDrainRate),
    FIELD(0xAB9AE161, sprintNeedsFullPoints, Kind::Bool, Convert::None, 0.0f, 1.0f),
    VALUE(0x05DFF340, contactAngleLimit),
    SPEED(0x72F145A7, crouchForwardSpeed),
    SPEED(0x635D1ECD, crouchBackSpeed),
    SPEED(0x546B4158, crouchSideSpeed),
    SPEED(0x55FBD4B0, proneForwardSpeed),
    SPEED(0xE0A9919B, proneBackSpeed),
    SPEED(0x5CBBFC29, proneSideSpeed),
    FIELD(0x4D9DEE81, slowedMovementFactor, Kind::Float, Convert::None, 0.0f, 1.0f),
    COUNT(0x32F419D9, flareTime),
    VALUE(0x79FB56D3, flareTerminalSpeed),
    VALUE(0x2524F43A, gravityScale),
    VALUE(0xED4A1F67, terminalSpeed),
    SPEED(0x10A9EE08, parachuteSidewaysSpeed),
    SPEED(0x19DED6FC, parachuteForwardSpeed),
    VALUE(0xB9CC9CC2, gradualTurnFraction),
    VALUE(0xE948EAA9, flareTilt),
    VALUE(0xA52A0009, parachutePhantomHeight),
    COUNT(0x6B1B8B5C, parachuteRadius),
    FIELD(0x8FDF1B00, respawnViewAngles[0], Kind::Float, Convert::Degrees, -kAny, kAny),
    FIELD(0xB3D22459, respawnViewAngles[1], Kind::Float, Convert::Degrees, -kAny, kAny),
    FIELD(0xD60D4B55, respawnViewAngles[2], Kind::Float, Convert::Degrees, -kAny, kAny),
    FIELD(0xEA00740C, respawnViewAngles[3], Kind::Float, Convert::Degrees, -kAny, kAny),
    COUNT(0xC8FE0D34, accuracyDrawDistance),
    VALUE(0x303F96FE, stickyAimFactors[0]),
    VALUE(0x086C3408, stickyAimFactors[1]),
    COUNT(0x239F5FD6, grenadeThrowTimer),
    VALUE(0x92FF583E, lowStrengthThrowThreshold),
    VALUE(0x9DAA4D3C, kickGrenadeLaunchAngle),
    SPEED(0x7AE40245, kickGrenadeSpeed),
    COUNT(0xBDAB342A, meleeImpactDistances[0]),
    COUNT(0xDFDD90A0, meleeImpactDistances[1]),
    COUNT(0x3A40A685, maximumHealth[0]),
    COUNT(0x79B215AA, maximumHealth[1]),
    COUNT(0x3D57D6B5, maximumHealth[2]),
    COUNT(0x5EC1F302, maximumHealth[3]),
    COUNT(0xC76FDC50, healthRegenerationRate),
    COUNT(0xF1887970, healthRegenerateDelay),
    COUNT(0xBBC996F1, footstepLoudness[0]),
    COUNT(0x9B24F123, footstepLoudness[1]),
    COUNT(0x983219A3, footstepLoudness[2]),
    COUNT(0x3792C753, reloadLoudness),
    COUNT(0x7B55A003, thrownBulletLoudness),
    COUNT(0x84367813, shotLoudness),
    VALUE(0x7DE1DA59, bulletFactors[0]),
    VALUE(0x70262F0B, bulletFactors[1]),
    VALUE(0xFF4EA376, bulletFactors[2]),
    COUNT(0x0617C1C3, avatarHitZoneFactors[0]),
    COUNT(0xD2515952, avatarHitZoneFactors[1]),
    COUNT(0x40410913, avatarHitZoneFactors[2]),
    COUNT(0x198795B2, avatarHitZoneFactors[3]),
    COUNT(0x8A5D892B, soldierHitZoneFactors[0]),
    COUNT(0x91CF1EFF, soldierHitZoneFactors[1]),
    COUNT(0xB2956060, soldierHitZoneFactors[2]),
    COUNT(0xEB53FCC1, soldierHitZoneFactors[3]),
    COUNT(0x8D4B6DBD, fallHeights[0]),
    COUNT(0x5A1ABFE0, fallDamages[0]),
    COUNT(0x14423C07, fallHeights[1]),
    COUNT(0xC313EE5A, fallDamages[1]),
    COUNT(0x63450C91, fallHeights[2]),
    COUNT(0xB414DECC, fallDamages[2]),
    FIELD(0x13261FF8, damageKickSpringBackLimits[0], Kind::Float, Convert::Degrees, -kAny, kAny),
    FIELD(0xABDD48FE, damageKickSpringBackLimits[1], Kind::Float, Convert::Degrees, -kAny, kAny),
    FIELD(0xA647BEE4, damageKickAngles[0], Kind::Float, Convert::Degrees, -kAny, kAny),
    FIELD(0x48A3C21A, damageKickAngles[1], Kind::Float, Convert::Degrees, -kAny, kAny),
    FIELD(0x1D9624E2, damageKickAngles[2], Kind::Float, Convert::Degrees, -kAny, kAny),
    FIELD(0xBEC3FFC8, damageKickAngles[3], Kind::Float, Convert::Degrees, -kAny, kAny),
    VALUE(0x6C29E527, demolitionChargeDetonation),
    COUNT(0x4ED8A55C, medkitReach),
    COUNT(0x11FF3083, medkitViewWidth),
    COUNT(0x2AB0EFB9, medkitViewHeight),
    FIELD(0x7EE553F9, maximumCarriedItems, Kind::Int, Convert::None, 0.0f, kAny),
    FIELD(0x258F95D4, itemDropChance, Kind::Float, Convert::Percent, 0.1f, 1.0f),
    FIELD(0xB9D56A32, medalsPerAward, Kind::Int, Convert::None, 0.0f, kAny),
    COUNT(0xF492C1AF, sprintBonusPerLevel),
    COUNT(0x3E7D8045, healthRegenerationBonusPerLevel),
    COUNT(0x702F12EF, totalHealthBonusPerLevel),
    COUNT(0xD32EE242, checkpointFadeInTime),
    COUNT(0x2C42AF42, checkpointFadeInDelay),
    COUNT(0xAAD8EEF1, rallyDrainRate),
    FIELD(0x41E04C58, rallyFreeAmmunition, Kind::Bool, Convert::None, 0.0f, 1.0f),
    COUNT(0x8AD63F6C, rallyDamageFactor),
    COUNT(0x0D89B454, rallyCategoryPoints[0]),
    COUNT(0xCDAC75E5, rallyCategoryPoints[1]),
    COUNT(0xAAA7D3AC, rallyCategoryPoints[2]),
    COUNT(0xB26A854A, rallyCategoryPoints[3]),
    COUNT(0x90FA121B, rallyCategoryPoints[4]),
    COUNT(0x34516289, rallyCategoryPoints[5]),
    COUNT(0x9F95C3DE, rallyCategoryPoints[6]),
    COUNT(0xAF4B22CC, rallyStreakBonuses[0]),
    COUNT(0x79954D6D, rallyStreakBonuses[1]),
    COUNT(0xA897A867, rallyStreakBonuses[2]),
    COUNT(0x6F3A91BC, rallyStreakBonuses[3]),
    COUNT(0x0BA792DF, collisionSizeFactors[0][0]),
    COUNT(0xABF5EF13, collisionSizeFactors[0][1]),
    COUNT(0xEE4251D4, collisionSizeFactors[0][2]),
    COUNT(0x7AFB696C, collisionSizeFactors[0][3]),
    COUNT(0x18526526, collisionSizeFactors[1][0]),
    COUNT(0x51A950B7, collisionSizeFactors[1][1]),
    COUNT(0xF9CBCA02, collisionSizeFactors[1][2]),
    COUNT(0xFDD5C295, collisionSizeFactors[1][3]),
    COUNT(0x0CB0E2EF, collisionSizeFactors[2][0]),
    COUNT(0xACE29F23, collisionSizeFactors[2][1]),
    COUNT(0xE95521E4, collisionSizeFactors[2][2]),
    COUNT(0x7DEC195C, collisionSizeFactors[2][3]),
    COUNT(0xD77B46AC, collisionSizeFactors[3][0]),
    COUNT(0x8FE4F24C, collisionSizeFactors[3][1]),
    COUNT(0xE7064061, collisionSizeFactors[3][2]),
    COUNT(0x3A057CE8, collisionSizeFactors[3][3]),
};

// The shell-shock blocks, in ShellShockTuning's order.
constexpr TuningField kShellShockFields[] = {
    // Type 0.
    VALUE(0xF9947377, shellShock[0].duration),
    FIELD(0x5B734428, shellShock[0].bloomIntensity, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0x5C4F7FB8, shellShock[0].bloomLevel, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0x55A8F753, shellShock[0].bloomFadeTicks, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xF727F685, shellShock[0].bloomPopFade, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xFC69DA47, shellShock[0].blurStrength, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0x3126BBF2, shellShock[0].blurOption, Kind::Int, Convert::None, -kAny, kAny),
    VALUE(0x22BC0149, shellShock[0].blurAmount),
    FIELD(0x641FC6FA, shellShock[0].blurOption2, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xBBD2FEEE, shellShock[0].blurSwitch1, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xA50E69B2, shellShock[0].blurSwitch2, Kind::Int, Convert::None, -kAny, kAny),
    VALUE(0xAF87D48B, shellShock[0].blurFade),
    VALUE(0x938E4DE8, shellShock[0].fadeTime),
    VALUE(0xBE41933A, shellShock[0].motionBlurAmount),
    VALUE(0x5B402ED3, shellShock[0].motionBlurRampIn),
    VALUE(0xF6CA53D4, shellShock[0].motionBlurRampOut),
    FIELD(0x2B425F30, shellShock[0].blurSwitch3, Kind::Int, Convert::None, -kAny, kAny),
    VALUE(0xFBB68E38, shellShock[0].flashValues[0]),
    VALUE(0x2DE9502C, shellShock[0].flashValues[1]),
    VALUE(0xA1746B88, shellShock[0].rumbleValues[0]),
    VALUE(0xF2BAD167, shellShock[0].rumbleValues[1]),
    FIELD(0x913F56BD, shellShock[0].cameraShakeType, Kind::Int, Convert::None, -kAny, kAny),
    // Type 1.
    VALUE(0x916DDAC9, shellShock[1].duration),
    FIELD(0x2F17DA42, shellShock[1].bloomIntensity, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xA9A0E6A3, shellShock[1].bloomLevel, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xD5ED758D, shellShock[1].bloomFadeTicks, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0x96CC4CD4, shellShock[1].bloomPopFade, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0x29252AC4, shellShock[1].blurStrength, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xD17BF7A5, shellShock[1].blurOption, Kind::Int, Convert::None, -kAny, kAny),
    VALUE(0xC2E14D1E, shellShock[1].blurAmount),
    FIELD(0x84428AAD, shellShock[1].blurOption2, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0x3142D89B, shellShock[1].blurSwitch1, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0x85EB7C27, shellShock[1].blurSwitch2, Kind::Int, Convert::None, -kAny, kAny),
    VALUE(0x2517F2FE, shellShock[1].blurFade),
    VALUE(0xB36B587D, shellShock[1].fadeTime),
    VALUE(0x34D1B54F, shellShock[1].motionBlurAmount),
    VALUE(0x1FCC17F7, shellShock[1].motionBlurRampIn),
    VALUE(0xCA8D3B3C, shellShock[1].motionBlurRampOut),
    FIELD(0x8651B3E8, shellShock[1].blurSwitch3, Kind::Int, Convert::None, -kAny, kAny),
    VALUE(0x7BF30CE6, shellShock[1].flashValues[0]),
    VALUE(0x4C02EA7D, shellShock[1].flashValues[1]),
    VALUE(0x549BF293, shellShock[1].rumbleValues[0]),
    VALUE(0x12E79D30, shellShock[1].rumbleValues[1]),
    FIELD(0xE55BC8D7, shellShock[1].cameraShakeType, Kind::Int, Convert::None, -kAny, kAny),
    // Type 2.
    VALUE(0xCD750AEF, shellShock[2].duration),
    FIELD(0x8183BD05, shellShock[2].bloomIntensity, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xC6B89A73, shellShock[2].bloomLevel, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xC882EE7E, shellShock[2].bloomFadeTicks, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xB26580E9, shellShock[2].bloomPopFade, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0x6C28272C, shellShock[2].blurStrength, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0x7970C673, shellShock[2].blurOption, Kind::Int, Convert::None, -kAny, kAny),
    VALUE(0x6AEA7CC8, shellShock[2].blurAmount),
    FIELD(0x2C49BB7B, shellShock[2].blurOption2, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0xB7FE1233, shellShock[2].blurSwitch1, Kind::Int, Convert::None, -kAny, kAny),
    FIELD(0x5D60EB37, shellShock[2].blurSwitch2, Kind::Int, Convert::None, -kAny, kAny),
    VALUE(0xA3AB3856, shellShock[2].blurFade),
    VALUE(0x6BE0CF6D, shellShock[2].fadeTime),
    VALUE(0xB26D7FE7, shellShock[2].motionBlurAmount),
    VALUE(0xFB3AE21E, shellShock[2].motionBlurRampIn),
    VALUE(0x13BF9715, shellShock[2].motionBlurRampOut),
    FIELD(0x6E47F3BC, shellShock[2].blurSwitch3, Kind::Int, Convert::None, -kAny, kAny),
    VALUE(0x669C9715, shellShock[2].flashValues[0]),
    VALUE(0x68AB2640, shellShock[2].flashValues[1]),
    VALUE(0x3B838E43, shellShock[2].rumbleValues[0]),
    VALUE(0xBAECACE6, shellShock[2].rumbleValues[1]),
    FIELD(0x4BCFAF90, shellShock[2].cameraShakeType, Kind::Int, Convert::None, -kAny, kAny),
};

// The controller tuning (offsets into ControllerTuning): read only while no
// controller-tuning record has been.
#define CONTROLLER_FIELD(id, member, convert, low) \
  {id, offsetof(ControllerTuning, member), Kind::Float, convert, low, kMaxSpeed}
// BuildTuningVariables picks these rows by index, so their order matters: the two aiming speeds
// are 0 and 1, the edge boost 2 and the edge distance 3. The boost's lower bound refuses no finite
// value, since the conversion has already raised anything at or below 1.0 to 1.5.
constexpr TuningField kControllerFields[] = {
    CONTROLLER_FIELD(ControllerTuningField::kLeftRightAimingSpeed, leftRightAimingSpeed, Convert::None, 0.0f),
    CONTROLLER_FIELD(ControllerTuningField::kUpDownAimingSpeed, upDownAimingSpeed, Convert::None, 0.0f),
    CONTROLLER_FIELD(ControllerTuningField::kEdgeTurnBoost, edgeTurnBoost, Convert::EdgeTurnBoost, 1.0f),
    CONTROLLER_FIELD(ControllerTuningField::kEdgeDistance, edgeDistance, Convert::None, 0.0f),
};
#undef CONTROLLER_FIELD

#undef COUNT
#undef VALUE
#undef SPEED
#undef FIELD

// The ids of the full angle for the usual view and for two local players; ReadFieldOfView chooses
// one of them.
constexpr uint32_t kFieldOfView = 0x8EAB772B;
constexpr uint32_t kFieldOfViewTwoPlayers = 0x5D0B8A65;
using kestrel::core::kDegreesToRadians;

// The position is the class index used for PlayerTuning's classes. The names are also part of the
// property keys, so changing one changes the CRC of each key of that class.
const char* const kClassNames[PlayerTuning::kNumClasses] = {"Soldier", "Sniper", "HeavyWeapon", "Rifleman", "General"};
// In the same order as the pointers in ReadClass; a key moved here without its pointer would fill
// the wrong member.
const char* const kClassFloatKeys[5] = {"Class%sHealthTotal", "Class%sHealthRegenerationRate",
                                        "Class%sHealthRegenerateDelay", "Class%sMoveSpeedFactor",
                                        "Class%sMoveSpeedFactorCarryingFlag"};
// The first index is the side, 0 Allied and 1 Axis. The second is the slot in the block's weapons:
// two weapons, their two upgrades, the grenade and its upgrade.
const char* const kClassWeaponKeys[2][6] = {
    {"Class%sAlliedWeapon1", "Class%sAlliedWeapon2", "Class%sAlliedWeaponUpgrade1", "Class%sAlliedWeaponUpgrade2",
     "Class%sAlliedGrenade", "Class%sAlliedGrenadeUpgrade"},
    {"Class%sAxisWeapon1", "Class%sAxisWeapon2", "Class%sAxisWeaponUpgrade1", "Class%sAxisWeaponUpgrade2",
     "Class%sAxisGrenade", "Class%sAxisGrenadeUpgrade"}};
// Indexed by side as above, but the slots differ: 0 to 2 are the starting ammunition for the two
// weapons and the grenade, 3 to 5 the same three for pickups.
const char* const kClassAmmunitionKeys[2][6] = {
    {"Class%sAlliedStartAmmoWeapon1", "Class%sAlliedStartAmmoWeapon2", "Class%sAlliedStartAmmoGrenade",
     "Class%sAlliedPickupAmmoWeapon1", "Class%sAlliedPickupAmmoWeapon2", "Class%sAlliedPickupAmmoGrenade"},
    {"Class%sAxisStartAmmoWeapon1", "Class%sAxisStartAmmoWeapon2", "Class%sAxisStartAmmoGrenade",
     "Class%sAxisPickupAmmoWeapon1", "Class%sAxisPickupAmmoWeapon2", "Class%sAxisPickupAmmoGrenade"}};

// Expects a finite value; ReadField sees to that. The result still has to pass the field's range,
// so a negative sprint turn limit comes through unchanged and is then refused.
float Converted(float value, Convert convert) {
  switch (convert) {
    case Convert::Degrees: return value * kDegreesToRadians;
    // 1.5 becomes 0.5, while exactly 1.0 is kept.
    case Convert::SprintTurnLimit: return value > 1.0f ? 0.5f : value;
    // 1.0 becomes 1.5, while 1.2 is kept.
    case Convert::EdgeTurnBoost: return value <= 1.0f ? 1.5f : value;
    case Convert::Percent: {
      const float fraction = value / 100.0f;
      // 50 gives 0.5, 5 gives 0.05 and is raised to 0.1, and 250 gives 2.5 and is lowered to 1.0.
      // The result is within the field's range for any finite input, so such a percentage is
      // corrected rather than refused.
      return fraction < 0.1f ? 0.1f : fraction > 1.0f ? 1.0f : fraction;
    }
    case Convert::None: break;
  }
  return value;
}

// A float field as its bits: a value that is no number is refused by Accepted with the
// record's name, and the value kept, rather than read as the 0.0 a plain read gives.
float FloatBits(const FlexProp& property, uint32_t id) { return std::bit_cast<float>(property.GetInt(id)); }

// A float the record may take: finite and within the range; otherwise refused.
bool Accepted(const TriggerObject& trigger, uint32_t id, float value, float low, float high) {
  // Both bounds are allowed. A value that is no number or is infinite fails whatever the range.
  if (std::isfinite(value) && value >= low && value <= high) return true;
  // The value shown is the one tested, so for a Degrees field the alert gives radians and not the
  // degrees in the record.
  PRINT_string(PRINT_CHANNEL_ALERT,
               "PlayerTuning \"%s\": field 0x%08X holds %f, outside %g .. %g; the value is kept\n", trigger.GetName(),
               static_cast<unsigned>(id), static_cast<double>(value), static_cast<double>(low),
               static_cast<double>(high));
  return false;
}

// Reads the field into the record its table addresses (PlayerTuning or
// ControllerTuning).
void ReadField(const TriggerObject& trigger, const TuningField& field, void* record) {
  // The record must be the one the field's table was built from, since only the offset says where
  // the value goes. Nothing is written unless Accepted agrees, which is how an earlier value
  // survives a bad field.
  const FlexProp& property = trigger.GetProperty();
  auto* place = static_cast<unsigned char*>(record) + field.offset;
  switch (field.kind) {
    case Kind::Bool: {
      // A yes-or-no word is 0 or 1: any other (a float's bits among them) is refused.
      const int32_t word = property.GetInt(field.id);
      // The float 1.0 has the bits 0x3F800000, which as an integer is 1065353216, so a flag saved
      // as a float falls outside 0 .. 1 and is refused.
      if (Accepted(trigger, field.id, static_cast<float>(word), field.low, field.high)) {
        *reinterpret_cast<bool*>(place) = word != 0;
      }
      return;
    }
    case Kind::Int: {
      const int32_t value = property.GetInt(field.id);
      // The float copy serves only the range check; the integer itself is stored, so large values
      // lose no digits. An int32 always fits within -kAny .. kAny, so those rows accept any word,
      // while rows starting at 0 refuse negatives.
      if (Accepted(trigger, field.id, static_cast<float>(value), field.low, field.high)) {
        *reinterpret_cast<int32_t*>(place) = value;
      }
      return;
    }
    case Kind::Float: {
      const float read = FloatBits(property, field.id);
      // Infinities must skip the conversion, or it would hide them: an infinite sprint turn limit
      // would become 0.5 and be accepted. Left as read, they are refused and reported.
      const float value = std::isfinite(read) ? Converted(read, field.convert) : read;
      if (Accepted(trigger, field.id, value, field.low, field.high)) *reinterpret_cast<float*>(place) = value;
      return;
    }
  }
}

// The full angle read, halved; a full angle outside (0, 180) degrees is refused.
void ReadFieldOfView(const TriggerObject& trigger, PlayerTuning& tuning) {
  // Needs both a multiplayer game and exactly two local players; any other case uses the usual
  // angle.
  const bool twoPlayers = g_GameSettings.IsMultiplayer() && g_GameSettings.GetLocalPlayerCount() == 2;
  const uint32_t id = twoPlayers ? kFieldOfViewTwoPlayers : kFieldOfView;
  const float full = FloatBits(trigger.GetProperty(), id);
  // The check is on the full angle in degrees, before halving: 90 stores 45, while 180 is refused
  // and the former half angle stays.
  if (Accepted(trigger, id, full, 1e-3f, 179.9f)) tuning.defaultFieldOfView = full * 0.5f;
}

// A curve through (0, 0), (0.4, h1), (0.7, h2), (0.99, h3), (1, 1); refused whole
// when a height is not a finite number.
void ReadCurve(const TriggerObject& trigger, const uint32_t (&ids)[3], IControlContext::CBezierCurve& curve) {
  // The heights are gathered first and the curve is touched only after the last one passes, so a
  // bad third height cannot leave it half changed.
  float heights[3];
  for (int i = 0; i < 3; ++i) {
    heights[i] = FloatBits(trigger.GetProperty(), ids[i]);
    if (!Accepted(trigger, ids[i], heights[i], -kAny, kAny)) return;
  }
  // Only the middle heights come from the record; the horizontal positions and both end points are
  // fixed, so the curve is always given 0 at 0 and 1 at 1.
  const CVector2 points[5] = {{0.0f, 0.0f}, {0.4f, heights[0]}, {0.7f, heights[1]}, {0.99f, heights[2]}, {1.0f, 1.0f}};
  curve.Initialize(points, 5);
}

// Puts the class name into the pattern and returns the key's CRC as the field id:
// "Class%sHealthTotal" with "Sniper" looks up "ClassSniperHealthTotal". The pattern must hold
// exactly one %s.
uint32_t ClassKeyCrc(const char* pattern, const char* name) {
  // The longest key from the tables above, HeavyWeapon's speed factor with the flag, has 43
  // characters. A key that outgrew the buffer would be cut short and give a different CRC.
  char key[96];
  std::snprintf(key, sizeof key, pattern, name);
  return ZQ::CRC32::CalcString(key);
}

// Fills one class's block. The five floats go through Accepted and keep their old value when
// refused; the weapons and ammunition are stored as read, so each call replaces them.
void ReadClass(const TriggerObject& trigger, int index, PlayerClassTuning& block) {
  const FlexProp& property = trigger.GetProperty();
  const char* name = kClassNames[index];
  block.name = name;
  // Runs parallel to kClassFloatKeys, so loop index i names the key and its destination at once.
  float* floats[5] = {&block.healthTotal, &block.healthRegenerationRate, &block.healthRegenerateDelay,
                      &block.moveSpeedFactor, &block.moveSpeedFactorCarryingFlag};
  for (int i = 0; i < 5; ++i) {
    const uint32_t id = ClassKeyCrc(kClassFloatKeys[i], name);
    const float value = FloatBits(property, id);
    // Zero is allowed and negatives are refused, for the speed factors as well as for the health
    // values.
    if (Accepted(trigger, id, value, 0.0f, kAny)) *floats[i] = value;
  }
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i < 6; ++i) {
      const char* text = property.GetString(ClassKeyCrc(kClassWeaponKeys[side][i], name));
      // The weapon is kept as the CRC of its name, not as text. A null string is hashed as empty
      // text, so CalcString is not handed a null pointer.
      block.weapons[side][i] = ZQ::CRC32::CalcString(text != nullptr ? text : "");
    }
    for (int i = 0; i < 6; ++i) block.ammunition[side][i] = property.GetInt(ClassKeyCrc(kClassAmmunitionKeys[side][i], name));
  }
}

}  // namespace

// Can be called again with another record: accepted values overwrite the earlier ones and refused
// ones leave them. A null trigger changes nothing.
void BuildTuningVariables(TriggerObject* trigger) {
  if (trigger == nullptr) return;
  PlayerTuning& tuning = g_playerTuning;
  // Both tables hold offsets into PlayerTuning and so share this record; the controller's table
  // must not be read into it.
  for (const TuningField& field : kFields) ReadField(*trigger, field, &tuning);
  for (const TuningField& field : kShellShockFields) ReadField(*trigger, field, &tuning);
  ReadFieldOfView(*trigger, tuning);
  for (int index = 0; index < PlayerTuning::kNumClasses; ++index) ReadClass(*trigger, index, tuning.classes[index]);
  ControllerTuning& controller = g_controllerTuning;
  // Once a controller-tuning record has been loaded its values win, and this record's copies are
  // ignored. The flag is only tested here, not set, so filling the controller from this record
  // does not block a later call.
  if (controller.loaded) return;
  ReadField(*trigger, kControllerFields[0], &controller);
  ReadField(*trigger, kControllerFields[1], &controller);
  // The curves are built from three heights each and have no row in the table, which is why they
  // are read by their own function between the indexed fields.
  ReadCurve(*trigger, ControllerTuningField::kTurnCurve, controller.turnCurve);
  ReadCurve(*trigger, ControllerTuningField::kLookCurve, controller.lookCurve);
  ReadField(*trigger, kControllerFields[2], &controller);
  ReadField(*trigger, kControllerFields[3], &controller);
}
