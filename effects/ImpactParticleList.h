#pragma once
// The particle effects of impacts by surface. The list is empty: purging finds
// nothing.

class ImpactParticleList {
 public:
  // Never null.
  static ImpactParticleList* Instance();
  void PurgeSizeList();
};
