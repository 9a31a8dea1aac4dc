// Seeds of WeaponRecords_fuzz: a level's weapon, modifier and bullet records, its
// property modifications (number and boolean) and a weapon modifier that applies
// them, and one with more records than its type entries announce.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/LevelStreamWriter.h"

namespace {

// Pairs seed names with level stream scripts, builds each script into bytes and stores them under
// its name. The scripts do not depend on one another: when one fails to build, its seed is left
// out and the loop moves on to the next.
void MakeWeaponRecordsSeeds(const std::string& folder) {
  struct Seed {
    const char* name;
    const char* text;
  };
  // Records refer to each other by name through crc fields, and the target may come later in the
  // text: LongClip names Rifle, which is declared after it. A and B in Scope's ShowList have no
  // record in that script. In over_announced each type line states 1 while two records of that
  // type follow.
  const Seed seeds[] = {
      {"level",
       "resource Rifle EnemyWeaponType\n field ClipSize 1 i:30\n field FireInterval 1 i:6\n"
       " field ProjectileBulletType 1 crc:RifleBullet\n field BulletsPerShot 1 i:1\n field BulletSpeed 1 f:3\n"
       "resource Launcher EnemyWeaponType\n field ThrownBulletType 1 crc:Grenade\n field BulletsPerShot 1 i:2\n"
       "resource Scope WeaponModifierType\n field Order 1 i:2\n field ShowList 4 crc:A crc:B\n"
       "resource RifleBullet ProjectileBulletType\n field Life 1 f:3\n field Damage 1 f:40\n"
       "resource Grenade ThrownBulletType\n field Fuse 1 f:2\n"},
      {"property_modifications",
       "resource Growth NumberModType\n field Mode 1 crc:add\n field Value 1 f:2.7\n"
       "resource Scale NumberModType\n field Mode 1 crc:multiply\n field Value 1 f:1e30\n"
       "resource OnlyWhenEmpty BooleanModType\n field Mode 1 crc:replace\n field Value 1 i:1\n"
       "resource LongClip WeaponModifierType\n field TargetWeapon 1 crc:Rifle\n field Order 1 i:1\n field @0x32A20F02 1 crc:Growth\n"
       " field @0x1C85A824 1 crc:OnlyWhenEmpty\n"
       "resource Rifle EnemyWeaponType\n field ClipSize 1 i:5\n"},
      {"over_announced",
       "type EnemyWeaponType 1\ntype ProjectileBulletType 1\n"
       "resource A EnemyWeaponType\n field ClipSize 1 i:5\n"
       "resource B EnemyWeaponType\n field ClipSize 1 i:-7\n"
       "resource P ProjectileBulletType\nresource Q ProjectileBulletType\n"},
  };
  for (const Seed& seed : seeds) {
    // Declared inside the loop so that one script's error cannot suppress the seeds after it.
    std::string error;
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(seed.text, &error);
    if (error.empty()) kestrel::fuzz::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_weaponRecordsSeeds, "WeaponRecords", MakeWeaponRecordsSeeds);
