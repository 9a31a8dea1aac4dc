// Seeds of WeaponRecords_fuzz: a level's weapon, modifier and bullet records, and one
// with more records than its type entries announce.

#include <string>
#include <vector>

#include "fuzz/seeds/SeedMaker.h"
#include "tools/writers/LevelStreamWriter.h"

namespace {

void MakeWeaponRecordsSeeds(const std::string& folder) {
  struct Seed {
    const char* name;
    const char* text;
  };
  // Field ids: @0x32A20F02 clip size, @0xDD5C06D9 fire interval, @0x40CFD4C1 projectile
  // bullet type, @0xAEB8F060 thrown bullet type, @0xCBE25099 bullets per shot,
  // @0x22CCF15C bullet speed, @0x284B47DB modifier order, @0x62BC23E7 parts shown,
  // @0xC49152DE life or fuse, @0x1664515A damage.
  const Seed seeds[] = {
      {"level",
       "resource Rifle EnemyWeaponType\n field @0x32A20F02 1 i:30\n field @0xDD5C06D9 1 i:6\n"
       " field @0x40CFD4C1 1 crc:RifleBullet\n field @0xCBE25099 1 i:1\n field @0x22CCF15C 1 f:3\n"
       "resource Launcher EnemyWeaponType\n field @0xAEB8F060 1 crc:Grenade\n field @0xCBE25099 1 i:2\n"
       "resource Scope WeaponModifierType\n field @0x284B47DB 1 i:2\n field @0x62BC23E7 4 crc:A crc:B\n"
       "resource RifleBullet ProjectileBulletType\n field @0xC49152DE 1 f:3\n field @0x1664515A 1 f:40\n"
       "resource Grenade ThrownBulletType\n field @0xC49152DE 1 f:2\n"},
      {"over_announced",
       "type EnemyWeaponType 1\ntype ProjectileBulletType 1\n"
       "resource A EnemyWeaponType\n field @0x32A20F02 1 i:5\n"
       "resource B EnemyWeaponType\n field @0x32A20F02 1 i:-7\n"
       "resource P ProjectileBulletType\nresource Q ProjectileBulletType\n"},
  };
  for (const Seed& seed : seeds) {
    std::string error;
    const std::vector<uint8_t> bytes = kestrel::tools::BuildLevelStreamFromText(seed.text, &error);
    if (error.empty()) kestrel::fuzz::WriteSeed(folder, seed.name, bytes.data(), bytes.size());
  }
}

}  // namespace

KESTREL_FUZZ_SEEDS(g_weaponRecordsSeeds, "WeaponRecords", MakeWeaponRecordsSeeds);
