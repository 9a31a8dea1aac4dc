#pragma once
// Bullets that fly as projectiles (tracer rounds). The scene moves them: one long
// ray predicts the impact, short rays are cast only once a frame's step reaches it.
// A hit hands the bullet to the struck node, which lets it penetrate or stops it; a
// stopped bullet rests one frame at its hit point, then goes.

#include "objects/BulletProperties.h"
#include "scene/CBullet.h"
#include "render/IRenderNode.h"

class CCamera;
class CScreen;

namespace ZQGL {
class DrawTexturedShared;
}

class CProjectileBullet : public CBullet, public CPseudoRenderNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr uint32_t kTracerColor = 0xFFFFFF7Fu;

  static void InitClass(CScreen* screen);
  static void DeInitTracerTexture();
  static ResourceManager::ProjectileBulletHandler* GetHandler();

  CProjectileBullet* AsProjectile() override { return this; }
  void UpdateFlight(float dt) override;
  CProjectileBullet* AsProjectileBullet() override { return this; }
  const CProjectileBullet* AsProjectileBullet() const override { return this; }

  // The four corners of a tracer and their texture coordinates, in strip order.
  struct TracerQuad {
    CVector3 corners[4];
    float uv[4][2];
  };
  // The render bin tracers are drawn in.
  static constexpr int kTracerBin = 18;
  // The renderer every tracer goes through: 200 vertices, shared.
  static ZQGL::DrawTexturedShared& GetTracerRenderer();
  static ZQGL::TAR* GetTracerTexture() { return sm_pTracerTexture; }
  static void SetTracerTexture(ZQGL::TAR* texture);
  // Queues the tracer's draw command in the view's tracer bin when it shows.
  void Draw(CDrawContext& drawContext) override;
  bool IsRenderNodeVisible(CDrawContext& drawContext) const override { return _IsVisible(drawContext); }
  // The draw-enabled flag, then the view's test on the sphere over the last step.
  bool _IsVisible(CDrawContext& drawContext) const;
  // The tracer seen by the camera: false when nothing is to be drawn.
  bool BuildTracer(const CCamera& camera, TracerQuad& quad) const;
  // A queued tracer command: the bullet's corners into the tracer renderer.
  static void ExecuteDraw(CDrawContext* drawContext, uint32_t* arguments);

  // Starts a flight: position, direction (normalised here), speed in units per
  // frame, the collision id, the shooter; added to the scene unless keepOutOfScene.
  void Init(int type, unsigned int weaponClass, ProjectileBulletProperties* properties, const CVector3& position,
            const CVector3& direction, float speed, uint32_t collisionId, float shootValue, SceneNode* shooter,
            bool keepOutOfScene);
  void Shutdown() override;
  void IGO_Recycle() override { MarkForDestruction(1); }
  void MarkForDestruction(int frameDelay) override;

  void BeginUpdate(float dt) override;
  // Raises the in-collision flag and lets the struck node handle the bullet; the
  // bullet stops unless the node let it penetrate.
  void OnCollision(const CCollision& collision) override;
  void PostUpdate(float dt) override;
  void Penetrate(const CCollision& collision) override;

  float GetDamage() const override { return m_properties != nullptr ? m_properties->damage : 0.0f; }
  // Writes the definition: every bullet of the type changes.
  void SetDamage(float damage) override {
    if (m_properties != nullptr) m_properties->damage = damage;
  }
  void SetAttenuation(float value) override {
    if (m_properties != nullptr) m_properties->attenuation = value;
  }
  float GetAttenuation() const override { return m_properties != nullptr ? m_properties->attenuation : 0.0f; }
  void SetMinAttenuationDistance(float value) override {
    if (m_properties != nullptr) m_properties->minAttenuationDistance = value;
  }
  float GetMinAttenuationDistance() const override {
    return m_properties != nullptr ? m_properties->minAttenuationDistance : 0.0f;
  }
  // Every begun unit of distance beyond the minimum, the first included, takes
  // attenuation x damage; the fraction of the last adds fraction x attenuation.
  float CalculateAttenuation(SceneNode* node) override;

  void SetTracerStartPos(const CVector3& position) { m_tracerStart = position; }
  void SetPlayerTracerEmitterPos(const CVector3& position) { m_playerTracerEmitterPosition = position; }
  void SetDrawForward(bool on) { m_drawForward = on; }
  void SetTracerEnabled(bool on) { m_tracerEnabled = on; }
  bool IsTracerEnabled() const { return m_tracerEnabled; }
  float GetSpeed() const { return m_speed; }
  float GetAge() const { return m_age; }
  float GetTracerCountdown() const { return m_tracerCountdown; }
  const CVector3& GetStartPosition() const { return m_startPosition; }
  const ProjectileBulletProperties* GetProperties() const { return m_properties; }

  // Flight state the scene reads and writes.
  float m_pullBackDistance = 0.0f;  // set by the firing weapon
  CVector3 m_predictedImpact{0.0f, 0.0f, 0.0f};
  CVector3 m_lastHitPoint{0.0f, 0.0f, 0.0f};
  bool m_impactPredicted = false;
  bool m_pulledBack = false;
  bool m_inCollision = false;
  bool m_stopped = false;

 private:
  ProjectileBulletProperties* m_properties = nullptr;
  float m_age = 0.0f;
  float m_speed = 0.0f;
  float m_tracerCountdown = 0.0f;
  float m_penetrationStep = -1.0f;
  bool m_tracerEnabled = false;
  bool m_shutDown = false;
  bool m_drawForward = false;
  uint32_t m_tracerColor = kTracerColor;
  CVector3 m_startPosition{0.0f, 0.0f, 0.0f};
  CVector3 m_tracerStart{0.0f, 0.0f, 0.0f};
  CVector3 m_playerTracerEmitterPosition{0.0f, 0.0f, 0.0f};

  static ZQGL::TAR* sm_pTracerTexture;
};
