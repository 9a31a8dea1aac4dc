/*
 * Notes particle ids while a level loads and later answers with their size class. The ids sit
 * unsorted in a fixed array whose first m_count entries are valid, and both adding and asking
 * search it linearly.
 */
#include "effects/ImpactParticleList.h"

#include "core/Print.h"
#include "effects/CPSManager.h"
#include "effects/CParticleDef.h"
#include "effects/CProcParticleDef.h"

ImpactParticleList* ImpactParticleList::Instance() {
  static constinit ImpactParticleList s_list;
  return &s_list;
}

void ImpactParticleList::AddLevelParticle(uint32_t id) {
  if (id == 0) return;
  // Duplicates are looked for before the limit is tested, so noting a known id again on a full
  // list gives no message.
  for (int i = 0; i < m_count; ++i)
    if (m_ids[i] == id) return;
  if (m_count >= kMaxLevelParticles) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ImpactParticleList: more than %d level particles; 0x%08X is not noted\n",
                 kMaxLevelParticles, id);
    return;
  }
  m_ids[m_count++] = id;
}

unsigned ImpactParticleList::SizeOf(uint32_t id) const {
  for (int i = 0; i < m_count; ++i) {
    if (m_ids[i] != id) continue;
    // Read when asked: the definitions are searchable only once the level has started.
    const CParticleDef* def = CPSManager::FindDefinition(id);
    const CProcParticleDef* proc = def != nullptr ? def->AsProcDef() : nullptr;
    return proc != nullptr ? static_cast<unsigned>(proc->GetPartSize()) : 0u;
  }
  return 0;
}

// The old ids stay in the array but are not read again, as the searches stop at m_count.
void ImpactParticleList::PurgeSizeList() { m_count = 0; }
