#pragma once
// Particle definitions: one per "ProcParticleType" or "MeshParticleType" record of the
// level stream, read by the record handlers (ParticleTypeHandlers.h) and looked up by
// id through CPSManager. Systems made from a definition read it every frame; it is not
// changed after level start except by the fixed per-id adjustments.

#include <cstdint>

#include "core/ClassAllocation.h"

class CProcParticleDef;
class CMeshParticleDef;

class CParticleDef {
 public:
  virtual ~CParticleDef() = default;
  // Builds what the definition draws with; false when nothing was built.
  virtual bool Initialize() { return false; }
  virtual bool IsValid() const { return true; }
  virtual uint32_t Crc() const { return 0; }
  uint32_t GetId() const { return Crc(); }
  virtual void SetId(uint32_t) {}
  virtual CProcParticleDef* AsProcDef() { return nullptr; }
  virtual const CProcParticleDef* AsProcDef() const { return nullptr; }
  virtual CMeshParticleDef* AsMeshDef() { return nullptr; }
  virtual const CMeshParticleDef* AsMeshDef() const { return nullptr; }
};

// Orders two definitions by id taken as signed 32-bit integers: -1, 0 or 1. Sorting and
// searching both use it, so ids at or above 0x80000000 stay consistent.
int CompareDefs(const CParticleDef& a, const CParticleDef& b);
