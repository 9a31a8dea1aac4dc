#pragma once
// The level's surface materials: one table from the level's shared collision file,
// which every compartment's triangles index. Main thread.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"

// One surface material as the collision file stores it (big-endian).
struct CDBMaterial {
  kestrel::be_u32 unused;
  // Bits 0x1 and 0x80: bullets pass through; 0x8: climbable.
  kestrel::be_u16 flags;
  kestrel::be_u16 soundIndex;  // 0: none
  kestrel::be_u32 decalCrc;
  kestrel::be_u32 effectIds[5];  // 0: empty slot
};
static_assert(sizeof(CDBMaterial) == 32);

class CSurfaceType {
 public:
  static constexpr int kNumEffectSlots = 5;

  // Takes the level's table (not copied; null or count 0: no materials).
  static void InitClass(const CDBMaterial* table, unsigned count);
  // The table in use, or null.
  static const CDBMaterial* GetTable();
  // Queries answer false or 0 for an index outside the table or with no table.
  static bool IsShootThru(unsigned material);
  static bool IsClimbable(unsigned material);
  static uint16_t GetSoundIndex(unsigned material);
  static uint32_t GetDecalCRC(unsigned material);
  // An impact effect of the material at least minimumSize large, cycling through
  // its effects in a shuffled order; 0 for none.
  static uint32_t GetParticleCRC(unsigned material, unsigned minimumSize);
  // The surface material of a bullet contact's surface key: on level geometry the key
  // is the console address of the struck triangle, an 8-byte big-endian record whose
  // fourth 16-bit word is the material. False when the key is no such address.
  static bool GetContactMaterial(uintptr_t surfaceKey, unsigned& material);

 private:
  static const CDBMaterial* Material(unsigned material);
};

extern const CDBMaterial* g_pMaterials;
