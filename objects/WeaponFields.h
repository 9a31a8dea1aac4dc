#pragma once
// The field ids of the level stream's weapon records, shared by the weapon definition
// handlers (objects/WeaponProperties.h) and the level writer in tools/. Ids are the
// CRC-32 of names the program does not keep; the names in the level writer's table are
// this program's own. Header only.

#include <cstdint>

// "EnemyWeaponType": the fields a definition's properties read. A weapon modifier's
// property modifiers name the same ids as the properties they change.
namespace WeaponField {
enum : uint32_t {
  kClipSize = 0x32A20F02u,
  kFireInterval = 0xDD5C06D9u,
  kHeatPerShot = 0xBE787D19u,
  kOverheatThreshold = 0x50FB5A9Bu,
  kBulletSpeed = 0x22CCF15Cu,
  kProjectileBulletType = 0x40CFD4C1u,
  kThrownBulletType = 0xAEB8F060u,
  kWeaponClass = 0x4F2C21A8u,
  kMinimumSpread = 0xBF7475F1u,
  kNpcSpread = 0x0CACDCBBu,
  kSpreadPerShot = 0x50EB9816u,
  kCameraKick = 0x3264CA0Au,
  kCameraKickRestore = 0x6AF99558u,
  kModifierFloat6CDEEFB8 = 0x6CDEEFB8u,
  kSoundIndex = 0x83EC6C6Du,
  kBulletsPerShot = 0xCBE25099u,
  kAmmoCapacity = 0xD0622602u,
  kLoopingFireSound = 0x6428F6EDu,
  kAiWeaponFlag = 0x150B90A4u,
  kPlayerFlag6ADEAAB8 = 0x6ADEAAB8u,
  kReloadOnlyWhenEmpty = 0x1C85A824u,
  kRecordFlag87B71023 = 0x87B71023u,
  kMeleeDamage = 0x1DE165E4u,
  kZoomFieldOfView = 0xB0BB4D33u,
  kAiAimOffsetMin = 0xD7E1DC83u,
  kAiAimOffsetMax = 0xF7896149u,
  kAiAimOffsetMaxAlt = 0xEBECE3DAu,
  // The health a medical kit gives (the player's inventory item).
  kHealAmount = 0x108BB9AAu,
};
}  // namespace WeaponField

// "WeaponModifierType".
namespace WeaponModifierField {
enum : uint32_t {
  kTargetWeapon = 0x16D1DC4Eu,
  kOrder = 0x284B47DBu,
  kShowList = 0x62BC23E7u,
  kHideList = 0x38E0F021u,
  kRecordValueD4F4CA76 = 0xD4F4CA76u,
  kRecordFlag8C7BF84D = 0x8C7BF84Du,
  kLauncher = 0xEA7C69C4u,
  kLauncherBulletType = 0x01CE3E8Eu,
  kLoadedProjectilePart = 0x1840D187u,
  kLauncherSpeed = 0xECFDBBA8u,
  kLauncherSecondValue = 0xFB8E27CFu,
  kLauncherPitch = 0x6E52C287u,
  kSniperScope = 0x44B2FCFCu,
};
}  // namespace WeaponModifierField
