#pragma once
// A billboard's definition: a procedural particle definition whose system shows one
// particle at a fixed moment of its life, with the texture's name CRC beside its asset.

#include <cstdint>

#include "effects/CProcParticleDef.h"

class CBillboardDef : public CProcParticleDef {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The procedural defaults with one eternal emission of one still, constant particle.
  CBillboardDef();

  void SetTexture(uint32_t nameCrc, void* asset, uint32_t size) {
    m_textureCrc = nameCrc;
    SetTextureAsset(asset, size);
  }
  uint32_t GetTextureCrc() const { return m_textureCrc; }

 private:
  uint32_t m_textureCrc = 0;
};
