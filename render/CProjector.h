#pragma once
// Texture projectors: scene nodes that project a texture along their front axis onto
// the level's geometry through a perspective frustum (characters' shadows, scripted
// projectors). Definitions come from the level stream's "ProjectorType" records. The
// world's projector pass calls StateSetup before drawing with an enabled projector,
// so that render methods find its texture matrix, texture and strength under their
// published names:
//   "CProjector::ProjectionInfo"  g_ProjInfo: 1, 1, 1 and the projector's alpha (0-255)
//   "gQOR3ProjectorTexture"       the shared projection texture
//   "gQORProjectorMatrix"         g_texture_projection_matrix: world to projector
//                                 texture coordinates
// Published values are big-endian, as render methods read them. Main thread only.
//
// "ProjectorType" fields (by field id, listed in CProjector.cpp): identifier, texture
// asset, type, width, height, near, far, intensity (0 counts as 1), two further floats,
// ease-in and ease-out times (seconds).

#include <cstdint>

#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "core/ClassAllocation.h"
#include "scene/IVolume.h"
#include "scene/SceneNode.h"

struct PublishedMatrix;
class CDrawContext;
namespace ZQGL {
class TAR;
}

struct CProjectorSystemDef {
  uint32_t identifier = 0;
  const void* asset = nullptr;
  uint32_t assetSize = 0;
  int32_t type = 0;
  float width = 0.0f;
  float height = 0.0f;
  float nearDistance = 0.0f;
  float farDistance = 0.0f;
  float intensity = 0.0f;
  float further1 = 0.0f;
  float further2 = 0.0f;
  float easeIn = 0.0f;   // seconds
  float easeOut = 0.0f;  // seconds
  ZQGL::TAR* texture = nullptr;  // owned
};

struct PublishedProjectionInfo {
  kestrel::be_f32 values[4];
};
extern PublishedProjectionInfo g_ProjInfo;
extern PublishedMatrix g_texture_projection_matrix;
extern bool g_bProjectorReady;

class CProjector : public SceneNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  enum EEaseState : int32_t { kIdle = 0, kEasingIn = 1, kEasingOut = 2, kDone = 3 };

  // Start-up: registers the "ProjectorType" handler.
  static void InitClass();
  // Level load (fix-up phase 4): publishes the three names over an empty shared
  // projection texture.
  static void FixupData();
  // Level end: the definitions, their textures and the shared texture go; the names
  // are withdrawn.
  static void Shutdown();
  // A projector from the first definition with the identifier (null: none), added to
  // the scene when `addToScene`.
  static CProjector* Create(unsigned int identifier, bool addToScene);
  // The definitions of the level, in record order.
  static int GetDefinitionCount();
  static CProjectorSystemDef* GetDefinition(int index);
  static ZQGL::TAR* g_QOR3ProjectionTexture;

  explicit CProjector(CProjectorSystemDef& definition);
  ~CProjector() override;

  void UpdateProjection();
  // Sets the node's matrix and the culling volume from the full width and height.
  void SetTMLocalToWorld(const CMatrix& matrix) override;
  void BeginUpdate(float frames) override;
  void Destroy() override;
  // A projector attached to the thing it observes leaves the tree and is marked for
  // destruction (three frames on) when the thing is marked or destroyed.
  void HandleEvent(ISubject* subject, ESubjectEvent event) override;
  bool IsVisible(CDrawContext&) const { return true; }
  static constexpr SceneNodeKind kSceneNodeKind{"CProjector"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : SceneNode::AsKind(kind);
  }
  SceneList GetSceneList() const override { return SceneList::Projectors; }
  // Publishes this projector's matrix, texture and strength; a projector whose
  // definition has no texture, or whose volume gives no perspective, is not drawn
  // (false).
  bool StateSetup();
  void StateCleanup() {}

  void SetEnabled(bool enabled) { m_enabled = enabled; }
  bool IsEnabled() const { return m_enabled; }
  void SetAlphaScale(float alpha) { m_alphaScale = alpha; }
  void SetOwner(SceneNode* owner) { m_owner = owner; }
  SceneNode* GetOwner() const { return m_owner; }
  void SetVolume(float width, float height, float nearDistance, float farDistance);
  // The centre point of the culling volume: halfway between the near and far distances
  // along the projector's front (for a character's shadow, about the character himself).
  CVector3 GetCentrePoint() const { return m_frustum.m_worldCentre; }
  float GetEaseAlpha() const { return m_easeAlpha; }
  EEaseState GetEaseState() const { return m_easeState; }
  const CMatrix& GetProjection() const { return m_projection; }
  // The culling volume, in world space.
  const CVolFrustum& GetFrustum() const { return m_frustum; }
  const CProjectorSystemDef& GetDef() const { return *m_def; }
  int32_t GetType() const { return m_type; }
  // The shadow texture of the view being drawn: the scene's draw clears it for every
  // view, a skinned node drawn as this projector's shadow sets it.
  ZQGL::TAR* GetShadowTexture() const { return m_shadowTexture; }
  void SetShadowTexture(ZQGL::TAR* texture) { m_shadowTexture = texture; }

 private:
  void UpdateEaseInOutAlpha(float frames);
  void SetFrustum(float w, float h);

  SceneNode* m_owner = nullptr;
  CVolFrustum m_frustum;
  CMatrix m_projection{true};
  bool m_hasProjection = false;  // the volume last made into m_projection gave a perspective
  float m_width = 0.0f;
  float m_height = 0.0f;
  float m_near = 0.0f;
  float m_far = 0.0f;
  float m_alphaScale = 1.0f;
  int32_t m_type = 0;
  bool m_enabled = false;
  float m_easeInDuration = 0.0f;  // frames
  float m_easeOutDuration = 0.0f;
  float m_easeInRemaining = 0.0f;
  float m_easeOutRemaining = 0.0f;
  float m_easeAlpha = 1.0f;
  EEaseState m_easeState = kIdle;
  ZQGL::TAR* m_shadowTexture = nullptr;
  CProjectorSystemDef* m_def;
};
