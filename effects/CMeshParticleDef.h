#pragma once
// A mesh particle definition: a system that throws small static meshes (debris, shell
// casings, splinters). Setters apply the clamps of each group.

#include <cstdint>

#include "core/CVector3.h"
#include "effects/CParticleDef.h"

class CStaticMesh;

class CMeshParticleDef : public CParticleDef {
  CORE_CLASS_ALLOCATION(0)

 public:
  struct Rgba {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
  };
  // A start value and its ± variance, and a rate (per third of a second) with its own.
  struct Turn {
    float start = 0.0f, variance = 0.0f, rate = 0.0f, rateVariance = 0.0f;
  };

  CMeshParticleDef() = default;
  ~CMeshParticleDef() override;
  CMeshParticleDef(const CMeshParticleDef&) = delete;
  CMeshParticleDef& operator=(const CMeshParticleDef&) = delete;

  // Builds the static mesh over the mesh asset; false without one.
  bool Initialize() override;
  uint32_t Crc() const override { return m_id; }
  void SetId(uint32_t id) override { m_id = id; }
  CMeshParticleDef* AsMeshDef() override { return this; }
  const CMeshParticleDef* AsMeshDef() const override { return this; }

  void SetPriority(int priority) { m_priority = priority; }
  void SetParticleLimit(int limit) { m_particleLimit = limit; }
  void SetMesh(uint32_t name, void* asset, uint32_t size);
  void SetSoundAliasId(uint32_t id) { m_soundAliasId = id; }
  void SetSystemLife(float lifetime, float variance);
  void SetParticleLife(float lifetime, float variance);
  // Seconds between emissions (at least 0.001) and particles an emission (at least 0).
  void SetEmission(float interval, float count);
  void SetStartPos(const CVector3& position) { m_startPos = position; }
  // The setter's second argument is the z extent and its third the y extent.
  void SetStartBox(float x, float z, float y);
  void SetStartDir(const CVector3& direction, float spread);
  void SetStartSpeed(float speed, float variance);
  void SetAccel(const CVector3& acceleration, float damping);
  void SetYaw(const Turn& turn) { m_yaw = turn; }
  void SetPitch(const Turn& turn) { m_pitch = turn; }
  void SetRoll(const Turn& turn) { m_roll = turn; }
  void SetScale(float start, float startVariance, float end, float endVariance);
  void SetStartColor(const Rgba& color);
  void SetEndColor(const Rgba& color);

  int GetPriority() const { return m_priority; }
  int GetParticleLimit() const { return m_particleLimit; }
  uint32_t GetMeshName() const { return m_meshName; }
  CStaticMesh* GetStaticMesh() const { return m_staticMesh; }
  float GetSystemLife() const { return m_systemLife; }
  float GetSystemLifeVariance() const { return m_systemLifeVariance; }
  float GetParticleLife() const { return m_particleLife; }
  float GetParticleLifeVariance() const { return m_particleLifeVariance; }
  float GetEmissionInterval() const { return m_emissionInterval; }
  float GetEmissionCount() const { return m_emissionCount; }
  const CVector3& GetStartPos() const { return m_startPos; }
  const CVector3& GetStartBox() const { return m_startBox; }
  const CVector3& GetStartDir() const { return m_startDir; }
  float GetDirSpread() const { return m_dirSpread; }
  float GetStartSpeed() const { return m_startSpeed; }
  float GetSpeedVariance() const { return m_speedVariance; }
  const CVector3& GetAccel() const { return m_accel; }
  float GetDamping() const { return m_damping; }
  const Turn& GetYaw() const { return m_yaw; }
  const Turn& GetPitch() const { return m_pitch; }
  const Turn& GetRoll() const { return m_roll; }
  float GetScaleStart() const { return m_scaleStart; }
  float GetScaleStartVariance() const { return m_scaleStartVariance; }
  float GetScaleEnd() const { return m_scaleEnd; }
  float GetScaleEndVariance() const { return m_scaleEndVariance; }
  const Rgba& GetStartColor() const { return m_startColor; }
  const Rgba& GetEndColor() const { return m_endColor; }

 private:
  uint32_t m_id = 0;
  int m_priority = 0;
  uint32_t m_meshName = 0;
  void* m_meshAsset = nullptr;
  uint32_t m_meshAssetSize = 0;
  int m_particleLimit = 0;
  float m_systemLife = 0.0f, m_systemLifeVariance = 0.0f;  // seconds; 0 eternal
  float m_particleLife = 0.001f, m_particleLifeVariance = 0.0f;
  float m_emissionInterval = 0.001f, m_emissionCount = 0.0f;
  CVector3 m_startPos{0.0f, 0.0f, 0.0f};
  CVector3 m_startBox{0.0f, 0.0f, 0.0f};  // half extents in x, y, z
  CVector3 m_startDir{0.0f, 0.0f, 0.0f};
  float m_dirSpread = 0.0f;
  float m_startSpeed = 0.0f, m_speedVariance = 0.0f;
  CVector3 m_accel{0.0f, 0.0f, 0.0f};  // world units a second squared
  float m_damping = 0.0f;
  Turn m_yaw, m_pitch, m_roll;  // degrees
  float m_scaleStart = 0.0f, m_scaleStartVariance = 0.0f, m_scaleEnd = 0.0f, m_scaleEndVariance = 0.0f;
  Rgba m_startColor, m_endColor;
  uint32_t m_soundAliasId = 0;
  CStaticMesh* m_staticMesh = nullptr;  // owned
};
