/*
 * Turns a field name from a level source into the number stored in the stream, using one constant
 * table for each record type listed in kTypes. A lookup goes from the type's id to its table, then
 * from the name to its id. A name the table lacks falls back to the hash of its own text, so a
 * misspelled name raises no error here: it quietly becomes a different id. The tables hold no ids
 * of their own but take them from the readers' headers, so writer and reader change together.
 * Nothing here is modified at run time, so the calls need no order.
 */
#include "tools/writers/LevelStreamFieldNames.h"

#include "core/ResourceFields.h"
#include "effects/GrainFields.h"
#include "game/flow/DropTable.h"
#include "game/flow/LevelData.h"
#include "objects/BulletFields.h"
#include "objects/StaticObjectTypeFields.h"
#include "objects/WeaponFields.h"
#include "player/tuning/PlayerLevelDataFields.h"
#include "player/weapon/PlayerWeaponFields.h"
#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {
namespace {

using Name = LevelStreamFieldName;
using Level = LevelDataRecord;
namespace PlayerField = PlayerLevelDataField;

// This one record type holds fields from three sets of ids, LevelDataRecord, GrainField and
// PlayerLevelDataField, so the table mixes them. Where the reader keeps an array of ids, each
// element gets its own name, and the index must match the reader's order. kShellShockColours is
// indexed by the shell shock type less one, then by colour: 0 to 2 are bloom, 3 to 5 blur and 6 to
// 8 flash, each as red, green, blue. ShellShock2BlurGreen is therefore [1][4]: row 2 - 1, column 3
// + 1. A swapped index would still compile and put the value in another field.
constexpr Name kLevelDataNames[] = {
    {"FarClipDistance", Level::kFarClipDistance},
    {"GrainIntensity", GrainField::kIntensity},
    {"GrainSize", GrainField::kSize},
    // The fog colour: red, green and blue, and a fourth word the program keeps unused.
    {"FogRed", Level::kFogColourFields[0]},
    {"FogGreen", Level::kFogColourFields[1]},
    {"FogBlue", Level::kFogColourFields[2]},
    {"FogFourthWord", Level::kFogColourFields[3]},
    {"FogStart", Level::kFogStart},
    {"FogEnd", Level::kFogEnd},
    {"FogRampStartPercent", Level::kFogPercentages[0]},
    {"FogRampEndPercent", Level::kFogPercentages[1]},
    {"ClearRed", Level::kClearColour[0]},
    {"ClearGreen", Level::kClearColour[1]},
    {"ClearBlue", Level::kClearColour[2]},
    {"BloomClampRed", Level::kBloomClamp[0]},
    {"BloomClampGreen", Level::kBloomClamp[1]},
    {"BloomClampBlue", Level::kBloomClamp[2]},
    {"BloomClampScale", Level::kBloomClamp[3]},
    {"BloomScaleModifier", Level::kBloomScaleModifier},
    {"AnimationBank", Level::kAnimationBank},
    {"AnimLightPoolSize", Level::kAnimLightPoolSize},
    {"RigidRenderNodeCount", Level::kRenderNodeCounts[0]},
    {"SkinnedRenderNodeCount", Level::kRenderNodeCounts[1]},
    {"ContainerRenderNodeCount", Level::kRenderNodeCounts[2]},
    {"WorldRenderNodeCount", Level::kRenderNodeCounts[3]},
    {"StaticObjectCount", Level::kStaticObjectCount},
    {"ThrownObjectCount", Level::kThrownObjectCount},
    {"SoldierCount", Level::kSoldierCount},
    {"AvatarBodyCount", Level::kAvatarBodyCount},
    {"PlayerWeaponCount", Level::kPlayerWeaponCount},
    {"DroppedItemCapacity", Level::kDroppedItemCapacity},
    {"SpecularLightDirection", Level::kSpecularLightDirection},
    {"TracerShape", Level::kTracerShape},
    {"SpecularMap", Level::kSpecularMap},
    {"ShadowAlpha", Level::kShadowAlpha},
    // The player's low-health bloom and blur.
    {"LowHealthBloomIntensity", PlayerField::kLowHealthBloomIntensity},
    {"LowHealthBloomLevel", PlayerField::kLowHealthBloomLevel},
    {"LowHealthBloomRed", PlayerField::kLowHealthBloomColour[0]},
    {"LowHealthBloomGreen", PlayerField::kLowHealthBloomColour[1]},
    {"LowHealthBloomBlue", PlayerField::kLowHealthBloomColour[2]},
    {"LowHealthBloomFadeTicks", PlayerField::kLowHealthBloomFadeTicks},
    {"LowHealthBloomPopFade", PlayerField::kLowHealthBloomPopFade},
    {"LowHealthBlurStrength", PlayerField::kLowHealthBlurStrength},
    {"LowHealthBlurRed", PlayerField::kLowHealthBlurColour[0]},
    {"LowHealthBlurGreen", PlayerField::kLowHealthBlurColour[1]},
    {"LowHealthBlurBlue", PlayerField::kLowHealthBlurColour[2]},
    {"LowHealthBlurPasses", PlayerField::kLowHealthBlurOption},
    {"LowHealthBlurPassStep", PlayerField::kLowHealthBlurAmount},
    {"LowHealthBlurAlphaLevel", PlayerField::kLowHealthBlurOption2},
    {"LowHealthBlurOutward", PlayerField::kLowHealthBlurSwitches[0]},
    {"LowHealthBlurAdditive", PlayerField::kLowHealthBlurSwitches[1]},
    {"LowHealthBlurMasked", PlayerField::kLowHealthBlurSwitches[2]},
    {"LowHealthBlurFade", PlayerField::kLowHealthBlurFade},
    {"LowHealthBlurPopFade", PlayerField::kLowHealthBlurPopFade},
    // Rally mode's view.
    {"RallyFirstThreshold", PlayerField::kRallyFirstThreshold},
    {"RallyFieldOfView", PlayerField::kRallyFieldOfView},
    {"RallyFieldOfViewRate", PlayerField::kRallyFieldOfViewRate},
    {"RallySecondThreshold", PlayerField::kRallySecondThreshold},
    {"RallySecondFieldOfViewRate", PlayerField::kRallySecondFieldOfViewRate},
    // Shell shock's colours of types 1 and 2, and whether it may bloom.
    {"ShellShock1BloomRed", PlayerField::kShellShockColours[0][0]},
    {"ShellShock1BloomGreen", PlayerField::kShellShockColours[0][1]},
    {"ShellShock1BloomBlue", PlayerField::kShellShockColours[0][2]},
    {"ShellShock1BlurRed", PlayerField::kShellShockColours[0][3]},
    {"ShellShock1BlurGreen", PlayerField::kShellShockColours[0][4]},
    {"ShellShock1BlurBlue", PlayerField::kShellShockColours[0][5]},
    {"ShellShock1FlashRed", PlayerField::kShellShockColours[0][6]},
    {"ShellShock1FlashGreen", PlayerField::kShellShockColours[0][7]},
    {"ShellShock1FlashBlue", PlayerField::kShellShockColours[0][8]},
    {"ShellShock2BloomRed", PlayerField::kShellShockColours[1][0]},
    {"ShellShock2BloomGreen", PlayerField::kShellShockColours[1][1]},
    {"ShellShock2BloomBlue", PlayerField::kShellShockColours[1][2]},
    {"ShellShock2BlurRed", PlayerField::kShellShockColours[1][3]},
    {"ShellShock2BlurGreen", PlayerField::kShellShockColours[1][4]},
    {"ShellShock2BlurBlue", PlayerField::kShellShockColours[1][5]},
    {"ShellShock2FlashRed", PlayerField::kShellShockColours[1][6]},
    {"ShellShock2FlashGreen", PlayerField::kShellShockColours[1][7]},
    {"ShellShock2FlashBlue", PlayerField::kShellShockColours[1][8]},
    {"ShellShockBloomAllowed", PlayerField::kShellShockBloomAllowed},
};

// The grain settings are split between two record types: the image is named here, while
// GrainIntensity and GrainSize are in kLevelDataNames. A name works only in its own type's table,
// so GrainImage written in a LevelSpecificDataType record would be hashed instead of giving
// GrainField::kImage.
constexpr Name kCommonDataNames[] = {
    {"RecycledThrownObjectCount", CommonDataRecord::kRecycledThrownObjectCount},
    {"CommonFloat", CommonDataRecord::kCommonFloat},
    {"GrainImage", GrainField::kImage},
};

// Items and category weights count from 1, as the tables' readers say "the fourth
// category weight".
constexpr Name kDropItemTableNames[] = {
    {"Item1", DropItemTable::kItemFields[0]},
    {"Item2", DropItemTable::kItemFields[1]},
    {"Item3", DropItemTable::kItemFields[2]},
    {"Item4", DropItemTable::kItemFields[3]},
    {"Item5", DropItemTable::kItemFields[4]},
    {"ItemWeight1", DropItemTable::kItemWeightFields[0]},
    {"ItemWeight2", DropItemTable::kItemWeightFields[1]},
    {"ItemWeight3", DropItemTable::kItemWeightFields[2]},
    {"ItemWeight4", DropItemTable::kItemWeightFields[3]},
    {"ItemWeight5", DropItemTable::kItemWeightFields[4]},
    {"CategoryWeight1", DropItemTable::kCategoryWeightFields[0]},
    {"CategoryWeight2", DropItemTable::kCategoryWeightFields[1]},
    {"CategoryWeight3", DropItemTable::kCategoryWeightFields[2]},
    {"CategoryWeight4", DropItemTable::kCategoryWeightFields[3]},
};

// PickupValue1 to PickupValue4 count from 1 in the source while kPickupValues counts from 0, so
// PickupValue3 is element 2. The thrown fields carry a "Thrown" prefix here, unlike the plain
// Friction and Restitution of kThrownBulletNames. Writing plain "Friction" in a StaticObjectType
// record finds no entry and is hashed.
constexpr Name kStaticObjectNames[] = {
    {"Mesh", StaticObjectTypeField::kMesh},
    {"MeshCount", StaticObjectTypeField::kMeshCount},
    {"Flags", StaticObjectTypeField::kFlags},
    {"LightingOff", StaticObjectTypeField::kLightingOff},
    {"FogOff", StaticObjectTypeField::kFogOff},
    {"PickupKindName", StaticObjectTypeField::kPickupKindName},
    {"ItemId", StaticObjectTypeField::kItemId},
    {"Amount", StaticObjectTypeField::kAmount},
    {"MultiplayerAmount", StaticObjectTypeField::kMultiplayerAmount},
    {"PickupValue1", StaticObjectTypeField::kPickupValues[0]},
    {"PickupValue2", StaticObjectTypeField::kPickupValues[1]},
    {"PickupValue3", StaticObjectTypeField::kPickupValues[2]},
    {"PickupValue4", StaticObjectTypeField::kPickupValues[3]},
    {"PickupFlag", StaticObjectTypeField::kPickupFlag},
    {"ThrownType", StaticObjectTypeField::kThrownType},
    {"ThrownFriction", StaticObjectTypeField::kThrownFriction},
    {"ThrownRestitution", StaticObjectTypeField::kThrownRestitution},
    {"Recyclable", StaticObjectTypeField::kRecyclable},
    {"ThrownLifeTime", StaticObjectTypeField::kThrownLifeTime},
    {"ThrownBulletResponse", StaticObjectTypeField::kThrownBulletResponse},
    {"ThrownMass", StaticObjectTypeField::kThrownMass},
};

// Nineteen of these names, ClipSize to ZoomFieldOfView and MeleeDamage, stand again in
// kPlayerWeaponNames with the same WeaponField ids, because both record types carry the common
// weapon fields. The two lists are separate, so renaming a shared field means changing both;
// otherwise the old name goes on working in one type and is hashed in the other. AiAimOffsetMin
// and AiAimOffsetMax are named for enemy weapons alone, while MinimumSpread, SpreadPerShot and
// HealAmount are named for player weapons alone.
constexpr Name kEnemyWeaponNames[] = {
    {"ClipSize", WeaponField::kClipSize},
    {"FireInterval", WeaponField::kFireInterval},
    {"HeatPerShot", WeaponField::kHeatPerShot},
    {"OverheatThreshold", WeaponField::kOverheatThreshold},
    {"BulletSpeed", WeaponField::kBulletSpeed},
    {"ProjectileBulletType", WeaponField::kProjectileBulletType},
    {"ThrownBulletType", WeaponField::kThrownBulletType},
    {"WeaponClass", WeaponField::kWeaponClass},
    {"NpcSpread", WeaponField::kNpcSpread},
    {"CameraKick", WeaponField::kCameraKick},
    {"CameraKickRestore", WeaponField::kCameraKickRestore},
    {"SoundIndex", WeaponField::kSoundIndex},
    {"BulletsPerShot", WeaponField::kBulletsPerShot},
    {"AmmoCapacity", WeaponField::kAmmoCapacity},
    {"LoopingFireSound", WeaponField::kLoopingFireSound},
    {"AiWeaponFlag", WeaponField::kAiWeaponFlag},
    {"ReloadOnlyWhenEmpty", WeaponField::kReloadOnlyWhenEmpty},
    {"ZoomFieldOfView", WeaponField::kZoomFieldOfView},
    {"MeleeDamage", WeaponField::kMeleeDamage},
    {"AiAimOffsetMin", WeaponField::kAiAimOffsetMin},
    {"AiAimOffsetMax", WeaponField::kAiAimOffsetMax},
};

// "StaticMesh", "Texture" and the muzzle fields are read by the hash of their own names.
constexpr Name kPlayerWeaponNames[] = {
    {"Skeleton", PlayerWeaponField::kSkeleton},
    {"SkinnedMesh", PlayerWeaponField::kSkinnedMesh},
    {"AnimationFolder", PlayerWeaponField::kAnimationFolder},
    {"NameText", PlayerWeaponField::kNameText},
    {"ZoomKind", PlayerWeaponField::kZoomKind},
    {"ObjectClass", PlayerWeaponField::kObjectClass},
    {"PickupValue1", PlayerWeaponField::kPickupValue1},
    {"PickupValue2", PlayerWeaponField::kPickupValue2},
    {"PickupValue3", PlayerWeaponField::kPickupValue3},
    {"PickupValue4", PlayerWeaponField::kPickupValue4},
    {"ShellObjectType", PlayerWeaponField::kShellObjectType},
    {"ClipObjectType", PlayerWeaponField::kClipObjectType},
    {"EjectVelocityMinX", PlayerWeaponField::kEjectVelocityMinX},
    {"EjectVelocityMinY", PlayerWeaponField::kEjectVelocityMinY},
    {"EjectVelocityMinZ", PlayerWeaponField::kEjectVelocityMinZ},
    {"EjectVelocityMaxX", PlayerWeaponField::kEjectVelocityMaxX},
    {"EjectVelocityMaxY", PlayerWeaponField::kEjectVelocityMaxY},
    {"EjectVelocityMaxZ", PlayerWeaponField::kEjectVelocityMaxZ},
    {"EjectAngleMinX", PlayerWeaponField::kEjectAngleMinX},
    {"EjectAngleMinY", PlayerWeaponField::kEjectAngleMinY},
    {"EjectAngleMinZ", PlayerWeaponField::kEjectAngleMinZ},
    {"EjectAngleMaxX", PlayerWeaponField::kEjectAngleMaxX},
    {"EjectAngleMaxY", PlayerWeaponField::kEjectAngleMaxY},
    {"EjectAngleMaxZ", PlayerWeaponField::kEjectAngleMaxZ},
    {"MuzzleLight", PlayerWeaponField::kMuzzleLight},
    {"ModelKeptInteger", PlayerWeaponField::kModelKeptInteger},
    {"MinimumZoomView", PlayerWeaponField::kMinimumZoomView},
    {"MaximumZoomView", PlayerWeaponField::kMaximumZoomView},
    {"AimOverlay", PlayerWeaponField::kAimOverlay},
    {"AimMask", PlayerWeaponField::kAimMask},
    {"ViewAngleMode", PlayerWeaponField::kViewAngleMode},
    {"ZoomStep", PlayerWeaponField::kZoomStep},
    {"ScopeTurnFactor", PlayerWeaponField::kScopeTurnFactor},
    {"ScopeLookFactor", PlayerWeaponField::kScopeLookFactor},
    {"CrouchSpreadShare", PlayerWeaponField::kCrouchSpreadShare},
    {"StandingSpreadShare", PlayerWeaponField::kStandingSpreadShare},
    {"ScopedSpreadShare", PlayerWeaponField::kScopedSpreadShare},
    {"ZoomSpreadShare", PlayerWeaponField::kZoomSpreadShare},
    {"KeptFloat1", PlayerWeaponField::kKeptFloat1},
    {"KeptFloat2", PlayerWeaponField::kKeptFloat2},
    {"KeptFloat3", PlayerWeaponField::kKeptFloat3},
    {"KeptFloat4", PlayerWeaponField::kKeptFloat4},
    {"KeptFloat5", PlayerWeaponField::kKeptFloat5},
    {"KeptFloat6", PlayerWeaponField::kKeptFloat6},
    {"IronSightPart", PlayerWeaponField::kIronSightPart},
    {"HipPart", PlayerWeaponField::kHipPart},
    {"DefaultVisibleParts", PlayerWeaponField::kDefaultVisibleParts},
    {"MeshActor", PlayerWeaponField::kMeshActor},
    {"MovementSpeedFactor", PlayerWeaponField::kMovementSpeedFactor},
    {"TurnSpeedFactor", PlayerWeaponField::kTurnSpeedFactor},
    {"SniperScope", PlayerWeaponField::kSniperScope},
    {"ScopedCameraKick", PlayerWeaponField::kScopedCameraKick},
    {"ScopedCameraKickRestore", PlayerWeaponField::kScopedCameraKickRestore},
    {"ThirdPersonValue", PlayerWeaponField::kThirdPersonValue},
    {"ThirdPersonMuzzleParticle", PlayerWeaponField::kThirdPersonMuzzleParticle},
    {"ThirdPersonMuzzleFlash", PlayerWeaponField::kThirdPersonMuzzleFlash},
    {"KeptInteger1", PlayerWeaponField::kKeptInteger1},
    {"KeptInteger2", PlayerWeaponField::kKeptInteger2},
    {"KeptFloat7", PlayerWeaponField::kKeptFloat7},
    {"KeptInteger3", PlayerWeaponField::kKeptInteger3},
    {"KeptInteger4", PlayerWeaponField::kKeptInteger4},
    {"KeptInteger5", PlayerWeaponField::kKeptInteger5},
    {"ClipSize", WeaponField::kClipSize},
    {"FireInterval", WeaponField::kFireInterval},
    {"HeatPerShot", WeaponField::kHeatPerShot},
    {"OverheatThreshold", WeaponField::kOverheatThreshold},
    {"BulletSpeed", WeaponField::kBulletSpeed},
    {"ProjectileBulletType", WeaponField::kProjectileBulletType},
    {"ThrownBulletType", WeaponField::kThrownBulletType},
    {"WeaponClass", WeaponField::kWeaponClass},
    {"NpcSpread", WeaponField::kNpcSpread},
    {"CameraKick", WeaponField::kCameraKick},
    {"CameraKickRestore", WeaponField::kCameraKickRestore},
    {"SoundIndex", WeaponField::kSoundIndex},
    {"BulletsPerShot", WeaponField::kBulletsPerShot},
    {"AmmoCapacity", WeaponField::kAmmoCapacity},
    {"LoopingFireSound", WeaponField::kLoopingFireSound},
    {"AiWeaponFlag", WeaponField::kAiWeaponFlag},
    {"ReloadOnlyWhenEmpty", WeaponField::kReloadOnlyWhenEmpty},
    {"ZoomFieldOfView", WeaponField::kZoomFieldOfView},
    {"MinimumSpread", WeaponField::kMinimumSpread},
    {"SpreadPerShot", WeaponField::kSpreadPerShot},
    {"RecordFlag87B71023", WeaponField::kRecordFlag87B71023},
    {"MeleeDamage", WeaponField::kMeleeDamage},
    {"HealAmount", WeaponField::kHealAmount},
    {"PlayerFlag6ADEAAB8", WeaponField::kPlayerFlag6ADEAAB8},
    {"PropertyFloat31", PlayerWeaponField::kPropertyFloat31},
    {"PropertyInteger34", PlayerWeaponField::kPropertyInteger34},
};

// SniperScope is also a name in kPlayerWeaponNames, but there it stands for
// PlayerWeaponField::kSniperScope and here for WeaponModifierField::kSniperScope. The type of the
// record holding the field decides which constant is used, so the two entries must not be merged
// into a shared list.
constexpr Name kWeaponModifierNames[] = {
    {"TargetWeapon", WeaponModifierField::kTargetWeapon},
    {"Order", WeaponModifierField::kOrder},
    {"ShowList", WeaponModifierField::kShowList},
    {"HideList", WeaponModifierField::kHideList},
    {"Launcher", WeaponModifierField::kLauncher},
    {"LauncherBulletType", WeaponModifierField::kLauncherBulletType},
    {"LoadedProjectilePart", WeaponModifierField::kLoadedProjectilePart},
    {"LauncherSpeed", WeaponModifierField::kLauncherSpeed},
    {"LauncherSecondValue", WeaponModifierField::kLauncherSecondValue},
    {"LauncherPitch", WeaponModifierField::kLauncherPitch},
    {"SniperScope", WeaponModifierField::kSniperScope},
};

// Texture has an entry here because this type's reader has a constant for it, kTexture, whereas in
// a PlayerWeaponType record the same word has no entry and goes through the hash. Damage likewise
// depends on the record: here it is ProjectileBulletField::kDamage, in a thrown bullet
// ThrownBulletField::kDamage.
constexpr Name kProjectileBulletNames[] = {
    {"Damage", ProjectileBulletField::kDamage},
    {"TracerScale", ProjectileBulletField::kTracerScale},
    {"TracerDelay", ProjectileBulletField::kTracerDelay},
    {"Life", ProjectileBulletField::kLife},
    {"PlayerTracerLead", ProjectileBulletField::kPlayerTracerLead},
    {"Attenuation", ProjectileBulletField::kAttenuation},
    {"MinAttenuationDistance", ProjectileBulletField::kMinAttenuationDistance},
    {"Texture", ProjectileBulletField::kTexture},
};

// Damage and ImpactDamage are separate fields, as are BlastRadius and FullDamageRadius, so each
// needs its own line in a source that sets both. Only the names are checked against this table:
// the kind and the values that follow on a field line are written as given, whatever the field
// expects.
constexpr Name kThrownBulletNames[] = {
    {"Mesh", ThrownBulletField::kMesh},
    {"Trail", ThrownBulletField::kTrail},
    {"MinSpeed", ThrownBulletField::kMinSpeed},
    {"MaxSpeed", ThrownBulletField::kMaxSpeed},
    {"Friction", ThrownBulletField::kFriction},
    {"Restitution", ThrownBulletField::kRestitution},
    {"Damage", ThrownBulletField::kDamage},
    {"ImpactDamage", ThrownBulletField::kImpactDamage},
    {"BlastRadius", ThrownBulletField::kBlastRadius},
    {"FullDamageRadius", ThrownBulletField::kFullDamageRadius},
    {"Fuse", ThrownBulletField::kFuse},
    {"ExplosionMeshActor", ThrownBulletField::kExplosionMeshActor},
    {"FreeTrailVelocity", ThrownBulletField::kFreeTrailVelocity},
    {"TrailAttached", ThrownBulletField::kTrailAttached},
    {"Tumbling", ThrownBulletField::kTumbling},
    {"Gravity", ThrownBulletField::kGravity},
    {"ExplodeOnImpact", ThrownBulletField::kExplodeOnImpact},
    {"Timed", ThrownBulletField::kTimed},
};

// Ties a record type's name to its table of field names. It owns nothing: both members point at
// constant data that lives as long as the program, so copies are cheap and a span handed to a
// caller stays valid.
struct TypeNames {
  // Kept as text and not as an id, because LevelStreamId is an ordinary function and cannot be
  // evaluated inside a constexpr table. The spelling must match the type name used in level
  // sources, since the match is made on the hash of this text.
  const char* type;
  // A view of one of the arrays above, with its length taken from the array itself, so adding an
  // entry to a table needs no count to be updated anywhere.
  std::span<const Name> names;
};

// A new table has no effect until it is listed here: without an entry, names in records of that
// type all go to the hash. The order of entries does not affect the result, since each type stands
// here once and the search compares whole ids. The names of the two bullet types are also close to
// field names such as ProjectileBulletType in the weapon tables, but those are looked up
// separately, as fields of a weapon record.
constexpr TypeNames kTypes[] = {
    {"LevelSpecificDataType", kLevelDataNames},
    {"CommonDataType", kCommonDataNames},
    {"DropItemTableType", kDropItemTableNames},
    {"StaticObjectType", kStaticObjectNames},
    {"EnemyWeaponType", kEnemyWeaponNames},
    {"WeaponModifierType", kWeaponModifierNames},
    {"PlayerWeaponType", kPlayerWeaponNames},
    {"ProjectileBulletType", kProjectileBulletNames},
    {"ThrownBulletType", kThrownBulletNames},
};

}  // namespace

// Takes the type as an id because that is all a parsed resource keeps of it. This also means a
// source may write its type as a number, "@" followed by the hash of "EnemyWeaponType" for
// instance, and its fields still find the enemy weapon table. The span returned refers to constant
// data, so the caller may keep it and has nothing to free.
std::span<const LevelStreamFieldName> LevelStreamFieldNames(uint32_t type) {
  // The search is linear and hashes type names again on each call, up to nine hashes when the type
  // is last in the list or absent. LevelStreamFieldId pays this for each field it resolves, so a
  // caller with many fields of one type can fetch the span once and search it itself.
  for (const TypeNames& entry : kTypes) {
    // Both sides come from the same hash function, so a type named in the source as text matches
    // its entry here exactly when the two texts give the same id.
    if (LevelStreamId(entry.type) == type) return entry.names;
  }
  // An empty span is an ordinary answer, not a failure: the loop in LevelStreamFieldId then runs
  // zero times and falls through to the hash.
  return {};
}

// The same name can give different ids in different records. "ClipSize" in an EnemyWeaponType
// record gives WeaponField::kClipSize, but in a DropItemTableType record it matches no entry and
// gives LevelStreamId("ClipSize"). The function cannot fail, so a caller that wants to reject
// unknown names has to search the table from LevelStreamFieldNames first. The "@" form for a bare
// number is not understood here; the parser strips it before calling.
uint32_t LevelStreamFieldId(uint32_t type, std::string_view name) {
  // An entry listed twice under one name would give the id of the first, so a later duplicate in a
  // table has no effect.
  for (const LevelStreamFieldName& entry : LevelStreamFieldNames(type)) {
    // The comparison covers the whole name and tells capitals from small letters: "clipsize" does
    // not match "ClipSize" and goes on to the hash below.
    if (name == entry.name) return entry.id;
  }
  // This path is needed for fields whose reader uses the hash of the name itself, such as
  // StaticMesh in a PlayerWeaponType record. It also lets a source name fields of types that have
  // no table at all.
  return LevelStreamId(name);
}

}  // namespace kestrel::tools
