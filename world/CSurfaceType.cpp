/*
 * Answers questions about a surface from a table of materials, and picks impact effects in
 * shuffled order. GetContactMaterial turns a struck triangle's address into a material index,
 * which the other queries pass to Material; an index outside the table, or no table, gives them
 * false or 0. InitClass must install the table first. The shuffle state is shared by all callers.
 */
#include "world/CSurfaceType.h"

#include <cstddef>

#include "core/MathRandom.h"
#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleArena.h"
#include "render/RenderSteps.h"
#include "world/CdbForHavok.h"
#include "world/WorldSteps.h"

// Borrowed, not copied: the table must outlive its use here.
const CDBMaterial* g_pMaterials = nullptr;

namespace {

unsigned s_numMaterials = 0;

// The impact-effect choice, kept across calls and levels.
unsigned s_lastMaterial = 0xFFFFFFFFu;
// Next position to read in s_particleList; kNumEffectSlots means the list must be shuffled before
// the next pick.
int s_lastParticle = CSurfaceType::kNumEffectSlots;
int s_particleList[CSurfaceType::kNumEffectSlots] = {0, 1, 2, 3, 4};

// The size class of an impact effect: that of its particles (world/WorldSteps.h), 0
// without them.
unsigned EffectSize(uint32_t effect) {
  return kestrel::world::g_steps.impactEffectSize != nullptr ? kestrel::world::g_steps.impactEffectSize(effect) : 0;
}

uint32_t DecalTypeOfSurface(uintptr_t surfaceKey) {
  unsigned material = 0;
  return CSurfaceType::GetContactMaterial(surfaceKey, material) ? CSurfaceType::GetDecalCRC(material) : 0;
}

}  // namespace

// Bullet decals take their type from the materials from here on.
void CSurfaceType::InitClass(const CDBMaterial* table, unsigned count) {
  g_pMaterials = count != 0 ? table : nullptr;
  s_numMaterials = g_pMaterials != nullptr ? count : 0;
  kestrel::render::g_steps.decalTypeOfSurface = &DecalTypeOfSurface;
}

const CDBMaterial* CSurfaceType::GetTable() { return g_pMaterials; }

const CDBMaterial* CSurfaceType::Material(unsigned material) {
  return g_pMaterials != nullptr && material < s_numMaterials ? &g_pMaterials[material] : nullptr;
}

bool CSurfaceType::GetContactMaterial(uintptr_t surfaceKey, unsigned& material) {
  const auto* triangle = reinterpret_cast<const uint8_t*>(surfaceKey);
  // The key is an address, so the whole triangle record must lie in the arena before it is read.
  // On failure the output is left untouched.
  if (surfaceKey == 0 || !kestrel::InConsoleArena(triangle, sizeof(CDBTriForHavok))) return false;
  material = kestrel::LoadBE16(triangle + offsetof(CDBTriForHavok, material));
  return true;
}

bool CSurfaceType::IsShootThru(unsigned material) {
  const CDBMaterial* entry = Material(material);
  // Either bit is enough: flags of 0x80 or 0x01 both pass.
  return entry != nullptr && (entry->flags & 0x81) != 0;
}

bool CSurfaceType::IsClimbable(unsigned material) {
  const CDBMaterial* entry = Material(material);
  return entry != nullptr && (entry->flags & 0x8) != 0;
}

uint16_t CSurfaceType::GetSoundIndex(unsigned material) {
  const CDBMaterial* entry = Material(material);
  return entry != nullptr ? entry->soundIndex.get() : 0;
}

uint32_t CSurfaceType::GetDecalCRC(unsigned material) {
  const CDBMaterial* entry = Material(material);
  return entry != nullptr ? entry->decalCrc.get() : 0;
}

uint32_t CSurfaceType::GetParticleCRC(unsigned material, unsigned minimumSize) {
  // The order was drawn for another material's slots, so a change of material forces a new
  // shuffle.
  if (material != s_lastMaterial) {
    s_lastMaterial = material;
    s_lastParticle = kNumEffectSlots;
  }
  const CDBMaterial* entry = Material(material);
  if (entry == nullptr) return 0;
  for (int attempt = 0; attempt < kNumEffectSlots; ++attempt) {
    int pick;
    if (s_lastParticle >= kNumEffectSlots) {
      for (int i = 0; i < kNumEffectSlots; ++i) s_particleList[i] = i;
      unsigned filled = 0;
      for (int i = 0; i < kNumEffectSlots; ++i) filled += entry->effectIds[i] != 0 ? 1 : 0;
      // Shuffles only the first `filled` positions, so a record's used slots must come before its
      // empty ones. With three used, 0 to 2 trade places while 3 and 4 stay last.
      for (unsigned i = 0; i < filled; ++i) {
        const unsigned j = MathFunRandomUI32Raw() % filled;
        const int swap = s_particleList[i];
        s_particleList[i] = s_particleList[j];
        s_particleList[j] = swap;
      }
      pick = s_particleList[0];
      s_lastParticle = 1;
    } else {
      pick = s_particleList[s_lastParticle++];
    }
    // A rejected pick still uses up its position. Without the size step each size is 0, so a
    // minimum above 0 rejects every pick and the call returns 0.
    if (EffectSize(entry->effectIds[pick]) >= minimumSize) return entry->effectIds[pick];
  }
  return 0;
}
