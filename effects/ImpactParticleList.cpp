#include "effects/ImpactParticleList.h"

ImpactParticleList* ImpactParticleList::Instance() {
  static constinit ImpactParticleList s_list;
  return &s_list;
}

void ImpactParticleList::PurgeSizeList() {}
