#pragma once
// The scene-graph node a view is seen through. Its local-to-world matrix is the
// camera-to-world transform (rows right, front, up, position; in camera space x is
// right, y is the view direction, z is up). From it and the projection the camera
// derives, lazily, the world-to-camera, camera-to-clip and world-to-clip matrices.
// It embeds its camera shaker; a player's view's camera (ui/hud/CHudCamera.h) adds the
// view's heads-up display. Main thread only.
//
// Angles are radians; dt arguments are game ticks (1/59.94 s).

#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "render/CCameraShaker.h"
#include "render/CFrustum.h"
#include "scene/SceneNode.h"

// The horizontal half field of view, in degrees, that belongs to a 35-degree vertical
// half angle on a 4:3 screen (about 43.0335): the widescreen reference view.
extern float DEFAULT_HALF_HFOV_WIDE;
// degrees(atan(4/3 x tan(35 degrees))): the half horizontal angle of a 16:9 view whose
// 4:3 half angle is 35 degrees.
float ComputeDefaultHalfHFovWide();

class CDrawContext;

class CCamera : public SceneNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  // The current camera's matrices for render methods, published by name.
  static CMatrix g_WorldToCamera;
  static CMatrix g_CameraToWorld;

  // Start-up: publishes "Camera::CameraToWorld", "Camera::WorldToCamera" and
  // "Camera::CameraPosition".
  static void InitClass();

  CCamera() = default;
  static constexpr SceneNodeKind kSceneNodeKind{"CCamera"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : SceneNode::AsKind(kind);
  }
  // The scene destroys its cameras at level end.
  void Destroy() override { delete this; }

  // Makes this the shaker's camera and keeps the split-screen layout index (0 full
  // screen, 1-2 top/bottom halves, 3-4 left/right halves, 5-11 quarters).
  virtual void Initialize(int layout);
  virtual void Reset();
  // A player's view: Initialize with the layout, near and far at kPlayerNearPlane and
  // kPlayerFarPlane, a horizontal half angle of kPlayerHalfAngle (35 degrees) on the
  // screen's aspect and the layout.
  static constexpr float kPlayerNearPlane = 0.4f;
  static constexpr float kPlayerFarPlane = 200.0f;
  static constexpr float kPlayerHalfAngle = 0.6108652f;
  void SetUpPlayerView(int layout);

  // Transform changes; each invalidates world-to-camera and world-to-clip.
  void SetTMLocalToWorld(const CMatrix& matrix) override;
  void PreTransform(const CMatrix& matrix) override;  // matrix x camera-to-world (camera frame)
  void Transform(const CMatrix& matrix) override;     // camera-to-world x matrix (world frame)
  void Move(const CVector3& offset) override;         // world-space offset
  void Rotate(const CVector3& axis, float angle) override;  // axis in the camera's frame
  void Pitch(float angle) override;
  void Roll(float angle) override;
  void Yaw(float angle) override;
  void SetPosition(const CVector3& position) override;
  void SetBasis(const CVector3& right, const CVector3& front, const CVector3& up) override;
  void Orthonormalize() override;

  // Projections: half angles, or half extents in world units.
  void SetPerspective(float halfX, float halfY);
  void SetOrthographic(float halfWidth, float halfHeight);
  // Perspective for a horizontal half angle on this screen's aspect and layout.
  void CalculateAndSetPerspective(float halfAngle);
  float GetHFOV() const { return m_hfov; }
  // The current horizontal field of view over the reference one (70 degrees, or twice
  // DEFAULT_HALF_HFOV_WIDE with the widescreen setting): below 1 while zoomed in.
  // Squared distances times it give the distances a zoomed view sees things at.
  float GetZoomFactor() const;
  // The index of the local player whose view this is; render nodes filtered by player
  // compare it with their player id.
  uint8_t GetPlayerIndex() const { return m_playerIndex; }
  void SetPlayerIndex(uint8_t index) { m_playerIndex = index; }
  float GetVFOV() const { return m_vfov; }
  bool IsPerspective() const { return m_perspective != 0; }
  // Tangents of the half angles (perspective) or half extents (orthographic).
  float GetXExtent() const { return m_xExtent; }
  float GetYExtent() const { return m_yExtent; }
  bool IsProjectionChanged() const { return m_projectionChanged != 0; }
  void ClearProjectionChanged() { m_projectionChanged = 0; }

  void SetNearPlane(float distance);
  void SetFarPlane(float distance);
  float GetNearPlane() const { return m_near; }
  float GetFarPlane() const { return m_far; }
  // Three option bytes the level settings give every scene camera.
  void SetOptions(uint8_t first, uint8_t second, uint8_t third);
  const uint8_t* GetOptions() const { return m_options; }

  void BeginUpdate(float dt) override;
  void PostUpdate(float dt) override;
  void UpdateRendermethodGlobals();
  // A camera is never drawn, in a view or otherwise.
  bool IsVisible(CDrawContext&) const { return false; }
  virtual bool IsVisible() const { return false; }
  virtual void Draw() {}
  virtual bool IsDrawEnabled() const { return false; }

  // The cached matrices as last brought up to date.
  const CMatrix& GetWorldToCamera() const { return m_worldToCamera; }
  const CMatrix& GetCameraToClip() const { return m_cameraToClip; }
  const CMatrix& GetWorldToClip() const { return m_worldToClip; }
  void UpdateWorldToCamera();
  void UpdateCameraToClip();
  void UpdateWorldToClip();

  CFrustum& GetWorldFrustum() { return m_worldFrustum; }
  CFrustum& GetCameraFrustum() { return m_cameraFrustum; }
  int GetLayout() const { return m_layout; }
  CCameraShaker& GetShaker() { return m_shaker; }

  static void GetCameraShakeParams(int type, CCameraShaker::CameraShakeInitalizer& init);
  void StartCameraShake(int type, const CVector3* direction, float intensity);
  void StartCameraShake(CCameraShaker::CameraShakeInitalizer init, const CVector3* direction);

 private:
  void InvalidateView();
  void InvalidateProjection();
  void UpdateDerivedAndPublish();

  float m_near = 0.001f;
  float m_far = 1000.0f;
  float m_xExtent = 0.5f;
  float m_yExtent = 0.5f;
  float m_hfov = 0.0f;
  uint8_t m_playerIndex = 0;
  float m_vfov = 0.0f;
  CMatrix m_worldToCamera{true};
  CMatrix m_cameraToClip{true};
  CMatrix m_worldToClip{true};
  uint8_t m_perspective = 0;
  uint8_t m_worldToCameraValid = 1;
  uint8_t m_cameraToClipValid = 0;
  uint8_t m_worldToClipValid = 0;
  uint8_t m_projectionChanged = 1;
  CFrustum m_worldFrustum;
  CFrustum m_cameraFrustum;
  int m_layout = 0;
  CCameraShaker m_shaker;
  uint8_t m_options[3] = {};
};
