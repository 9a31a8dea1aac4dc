/*
 * Fills in a mesh particle definition and builds the static mesh it owns. The setters bound
 * lifetimes, scales, emission and colours, and cap lifetime and scale variances at their base
 * value, so base minus variance cannot fall below zero. SetMesh only records the asset, so it has
 * to run before Initialize, which builds the mesh once; the destructor deletes it.
 */
#include "effects/CMeshParticleDef.h"

#include <algorithm>
#include <cstdio>

#include "core/AllocInfo.h"
#include "render/CStaticMesh.h"

namespace {

CMeshParticleDef::Rgba Clamped(const CMeshParticleDef::Rgba& c) {
  return {std::clamp(c.r, 0.0f, 255.0f), std::clamp(c.g, 0.0f, 255.0f), std::clamp(c.b, 0.0f, 255.0f),
          std::clamp(c.a, 0.0f, 255.0f)};
}

}  // namespace

CMeshParticleDef::~CMeshParticleDef() { delete m_staticMesh; }

bool CMeshParticleDef::Initialize() {
  // With a mesh already built, a repeat call reports true and builds nothing; with neither asset
  // nor mesh it reports false.
  if (m_meshAsset == nullptr || m_staticMesh != nullptr) return m_staticMesh != nullptr;
  char name[40];
  // The text takes 16 characters, 8 hex digits and the terminator: 25 bytes of the 40.
  std::snprintf(name, sizeof name, "mesh particle 0x%08X", m_id);
  AllocInfo label("ParticleDefInit");
  m_staticMesh = new CStaticMesh(static_cast<StaticMesh*>(m_meshAsset), m_meshAssetSize, name);
  return m_staticMesh != nullptr;
}

void CMeshParticleDef::SetMesh(uint32_t name, void* asset, uint32_t size) {
  m_meshName = name;
  m_meshAsset = asset;
  m_meshAssetSize = asset != nullptr ? size : 0;
}

void CMeshParticleDef::SetSystemLife(float lifetime, float variance) {
  m_systemLife = std::max(lifetime, 0.0f);
  // The base is bounded first because std::clamp needs an upper limit no lower than 0; lifetime 5
  // with variance 8 stores 5 and 5.
  m_systemLifeVariance = std::clamp(variance, 0.0f, m_systemLife);
}

void CMeshParticleDef::SetParticleLife(float lifetime, float variance) {
  m_particleLife = lifetime <= 0.0f ? 0.001f : lifetime;
  m_particleLifeVariance = std::clamp(variance, 0.0f, m_particleLife);
}

void CMeshParticleDef::SetEmission(float interval, float count) {
  m_emissionInterval = std::max(interval, 0.001f);
  m_emissionCount = std::max(count, 0.0f);
}

void CMeshParticleDef::SetStartBox(float x, float z, float y) {
  // Reorders the arguments: SetStartBox(1, 2, 3) stores (1, 3, 2).
  m_startBox = CVector3(std::max(x, 0.0f), std::max(y, 0.0f), std::max(z, 0.0f));
}

void CMeshParticleDef::SetStartDir(const CVector3& direction, float spread) {
  m_startDir = direction;
  m_dirSpread = spread;
}

void CMeshParticleDef::SetStartSpeed(float speed, float variance) {
  m_startSpeed = speed;
  m_speedVariance = variance;
}

void CMeshParticleDef::SetAccel(const CVector3& acceleration, float damping) {
  m_accel = acceleration;
  m_damping = std::clamp(damping, 0.0f, 1.0f);
}

void CMeshParticleDef::SetScale(float start, float startVariance, float end, float endVariance) {
  m_scaleStart = std::max(start, 0.0f);
  m_scaleStartVariance = std::clamp(startVariance, 0.0f, m_scaleStart);
  m_scaleEnd = std::max(end, 0.0f);
  m_scaleEndVariance = std::clamp(endVariance, 0.0f, m_scaleEnd);
}

void CMeshParticleDef::SetStartColor(const Rgba& color) { m_startColor = Clamped(color); }
void CMeshParticleDef::SetEndColor(const Rgba& color) { m_endColor = Clamped(color); }
