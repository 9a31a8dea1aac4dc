#pragma once
// Spherical card occluders: spheres placed in a level that hide what lies behind them
// as seen from the camera. The level stream's "SphericalCardOccluderType" resources
// give one record each; every view, each occluder whose trigger ring holds the camera
// yields an anti-frustum (the cone from the eye around the sphere, cut off at a near
// plane beyond it), and geometry wholly inside a triggered anti-frustum is not drawn.
// Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/ResourceManager.h"
#include "render/CFrustum.h"
#include "world/SphericalCardOccluderFields.h"

class CDrawContext;

struct SphericalCardOccluder {
  CVector3 centre{0.0f, 0.0f, 0.0f};
  float radius = 0.0f;
  float nearOffset = 0.0f;
  float farOffset = 0.0f;
  CVector3 triggerCentre{0.0f, 0.0f, 0.0f};
  float triggerInnerRadius = 0.0f;
  float triggerOuterRadius = 0.0f;
  CVector3 fixedEyePosition{0.0f, 0.0f, 0.0f};
  uint8_t farPlane = 0;        // the far plane is tested too
  uint8_t useFixedEye = 0;     // the cone starts at the fixed eye, not the camera
  uint8_t nearPlaneOnly = 0;   // only the near plane is tested
};

class SphericalCardOccluderManager : public Vantor::ResourceManager::Handler {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // Records the manager has room for; the per-view tables hold kMaxAntiFrustums, so
  // only that many records are ever used. Resources past the room are ignored.
  static constexpr int kMaxRecords = 25;
  static constexpr int kMaxAntiFrustums = 24;

  // Object-class start-up (with the compartments): makes the one manager and registers
  // it for "SphericalCardOccluderType". Later calls do nothing.
  static void InitClass();
  // Compartment shutdown: the list empties.
  static void Shutdown();
  static SphericalCardOccluderManager* g_SphericalCardOccluderResourceHandler;

  bool BeginResource(const Vantor::ResourceManager::Id& type, int resource) override;
  void ProcessField(const Vantor::ResourceManager::Id& type, int resource,
                    const Vantor::ResourceManager::Field& field) override;
  void EndResource(const Vantor::ResourceManager::Id& type, int resource) override;
  // Any notification empties the list.
  void Notify(const Vantor::ResourceManager::Id& type, const Vantor::ResourceManager::NotifyParams& params) override;

  int GetCount() const { return m_count; }
  const SphericalCardOccluder& GetRecord(int index) const { return m_records[index]; }

  // Builds the view's anti-frustums from its camera: one for each occluder whose
  // trigger ring holds the camera (the trigger always measures from the camera).
  static void SetCullingAntiFrustum(CDrawContext& drawContext);
  // The planes culling tests for occluder `index`: near and sides (0x3D), the far
  // plane too (0x02) with the far-plane flag, only the near plane (0x01) with the
  // near-plane-only flag.
  static uint32_t GetCullingPlaneMask(int index);

 private:
  int m_count = 0;
  SphericalCardOccluder m_records[kMaxRecords];
};

// The current view's anti-frustums by record index, and whether each is triggered.
extern CFrustum g_AntiFrustum[SphericalCardOccluderManager::kMaxAntiFrustums];
extern uint8_t g_AntiFrustumTriggered[SphericalCardOccluderManager::kMaxAntiFrustums];
