/*
 * Turns gameplay numbers into the pieces of sound alias names and looks finished names up in the
 * level's alias table. The four name functions check their number and fall back to "", so a caller
 * can use the result without a null check. A look-up hashes the name with CRC32 and has the sound
 * manager fill one shared pool. Since every look-up clears that pool first, its entries must be
 * used before the next look-up.
 */
#include "audio/GameSoundNames.h"

#include <cstdio>
#include <cstring>

#include "audio/SoundEntryPool.h"
#include "audio/SoundMan.h"
#include "core/CRC32.h"

namespace Vantor {

namespace {

// The weapons' sound names by gun type, as the alias tables spell them; row 51 is named
// by SetWithheldGunSoundName.
constexpr const char* kGunSoundNames[kNumGunTypes] = {
    "NPC_Model_14", "Spec9", "Colt_45", "NPC_Colt_45", "Welrod", "NPC_Welrod", "NPC_Luger", "NPC_Arisaka_38",
    "Springfield", "NPC_Springfield", "M1_Garand", "NPC_M1_Garand", "NPC_Lee_Enfield", "Shotgun", "NPC_Shotgun",
    "Thompson", "Thompson", "NPC_Sten", "Sten_Silenced", "NPC_Sten_Silenced", "Model_11", "NPC_Model_11",
    "Model_99", "NPC_Model_99", "BAR", "NPC_BAR", "Model_99_Gren", "NPC_Model_99_Gren", "Mk2_Frag_Gren",
    "NPC_Mk2_Frag_Gren", "NPC_Mortar", "PTBoat_MG", "WC_MMG", "Model_11_MG", "Lewis_MG", "Howitzer", "AA_Gun",
    "Bazooka", "Mortar", "NPC_Model_11_MG", "NPC_PTBoat_MG", "NPC_WC_MMG", "NPC_Lewis_MG", "NPC_Howitzer",
    "NPC_AA_Gun", "NPC_Bazooka", "Jap_plane_MG", "Knife", "Shovel", "TankTurret", "P90", "", "MP40",
    "StickGrenadeThrow", "MG42", "NPC_MP40", "Bren", "Kar98", "Moisan", "Tokarev", "PPSH", "Veh_T-34_Cannon",
    "Veh_T-34_MMG", "Webley", "Gewehr", "Gewehr_Sniper", "Enfield", "Enfield_Sniper", "Moisan_Sniper", "Sten",
    "MP28", "Degtyarev", "StG44", "MG34", "Browning", "FragGrenadeThrow", "BazookaM9", "Panzerfaust60", "Boys",
    "Mills", "Veh_HalfTrack_MMG", "Veh_King_Tiger_Cannon", "Veh_King_Tiger_MMG", "Veh_Matilda_Cannon",
    "Veh_Matilda_MMG", "Veh_Panzer_IV_Cannon", "Veh_Panzer_IV_MMG", "Veh_Sherman_M4_Cannon", "Veh_Sherman_M4_MMG",
    "Veh_Tiger_1_Cannon", "Veh_Tiger_1_MMG", "MG42_B", "MG42_C"};

constexpr const char* kProjectileSoundNames[kNumProjectileTypes] = {
    "Bullet", "Grenade", "Sword", "Helmet", "Melee", "Knife", "Bayonet", "Shovel", "Weapon"};

// The empty rows hold places, so that later numbers keep theirs: surface 18 reads row 17 and gets
// "", surface 19 reads row 18 and gets "GlassBullethole".
constexpr const char* kSurfaceSoundNames[kNumSurfaceSounds] = {
    "MetalLight", "Marble", "MetalHeavy", "WoodHollow", "WoodSolid", "Plaster", "Concrete", "Grass", "Snow",
    "DirtDry", "SnowSlush", "SandDry", "Mud", "GlassSpiderweb", "Ice", "GlassShatter", "GlassShatterLarge", "",
    "GlassBullethole", "Rubble", "Cloth", "Rug", "WaterShallow", "WaterDeep", "", "", "", "", "", "", "", "", "",
    "GrassDry", "MetalGrate", "", "Rubber", "Gravel", "", "", "NoTag_Default", "Flesh", "Helmet"};

constexpr const char* kMovementSoundNames[kNumMovementCodes] = {
    "Scuff_Short",  "Scuff_Long",   "Skid",         "Tap",           "Jump_Land",    "Step_Stop",   "Step_Walk",
    "Crouch",       "Prone",        "Step_Run",     "BodyFall_Sml",  "BodyFall_Med", "BodyFall_Lrg", "Stand2Crouch",
    "Stand2Prone",  "Crouch2Stand", "Crouch2Prone", "Prone2Stand",   "Prone2Crouch", "Rustle_Medium",
    "Rustle_Dramatic"};

char s_withheldGunName[32] = {};

}  // namespace

const char* GunSoundName(int gunType) {
  if (gunType < 0 || gunType >= kNumGunTypes) return "";
  // Row 51 of the table is an empty placeholder that keeps "MP40" at 52. The name comes from the
  // buffer instead, so a pointer returned for it shows a later SetWithheldGunSoundName too.
  return gunType == kWithheldGunType ? s_withheldGunName : kGunSoundNames[gunType];
}

const char* ProjectileSoundName(int projectileType) {
  return projectileType >= 1 && projectileType <= kNumProjectileTypes ? kProjectileSoundNames[projectileType - 1] : "";
}

const char* SurfaceSoundName(int surface) {
  return surface >= 1 && surface <= kNumSurfaceSounds ? kSurfaceSoundNames[surface - 1] : "";
}

const char* MovementSoundName(int movementCode) {
  return movementCode >= 0 && movementCode < kNumMovementCodes ? kMovementSoundNames[movementCode] : "";
}

void SetWithheldGunSoundName(const char* name) {
  // The name goes in as an argument, not as the format, so a percent sign in it is copied as it
  // is. Null empties the name.
  std::snprintf(s_withheldGunName, sizeof(s_withheldGunName), "%s", name != nullptr ? name : "");
}

SoundEntryPool& GameSoundScratchPool() {
  static SoundEntryPool s_pool;
  return s_pool;
}

bool LookUpAlias(const char* name) {
  SoundEntryPool& pool = GameSoundScratchPool();
  // Cleared before the table check, so that a failed look-up leaves no entries of an earlier sound
  // behind.
  pool.Clear();
  SoundMan* manager = SoundMan::Instance();
  if (!manager->HasAliasTable()) return false;
  manager->GetSoundEntries(pool, ZQ::CRC32::CalcString(name));
  return !pool.IsEmpty();
}

bool LookUpZonedAlias(const char* name, int zone) {
  // With zone 3, "Step" is tried as "Step_Zone3" and then as "Step"; zone 0 or below goes straight
  // to the plain name.
  if (zone > 0) {
    char zoned[256];
    std::snprintf(zoned, sizeof(zoned), "%s_Zone%d", name, zone);
    if (LookUpAlias(zoned)) return true;
  }
  return LookUpAlias(name);
}

}  // namespace Vantor
