#pragma once
// The scene object of every placed or spawned prop: scenery with a static mesh,
// dropped weapons and pickups (dump objects), destructible props. It lives in a slot
// of the static-object pool (StaticObjectFactory), draws through one pooled rigid
// render node, can be driven by a rigid body that it follows each frame, passes bullet
// hits and collisions on to its script object, and may destroy itself after a
// countdown. Main thread only (scene update and draw).

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "scene/CollisionGroups.h"
#include "scene/GameObjectFactory.h"
#include "render/CObjectFadeManager.h"
#include "scene/ISubject.h"
#include "scene/SceneNode.h"
#include "scriptobjects/ProximityTracker.h"

class CDrawContext;
class CLight;
class CRigidRenderNode;
class CThrownObject;
class CStaticMesh;
class IEventReceiver;
class MotionData;

namespace Physics::StaticObject {
class CollisionInstance;
class PhantomInstance;
}  // namespace Physics::StaticObject

class CStaticObject : public SceneNode, public IGameObject {
 public:
  // Bits of the flag byte.
  static constexpr uint8_t kDrawEnabled = 0x80;
  static constexpr uint8_t kDumpObject = 0x20;
  // The countdown value that means none.
  static constexpr float kNoCountdown = 3.4028235e38f;
  // Script events: a collision with a static object or the world, and one per steep
  // contact of it (|normal.z| below kSteepContactZ).
  static constexpr int kCollisionEvent = 77;
  static constexpr int kSteepContactEvent = 76;
  static constexpr float kSteepContactZ = 0.642f;
  // A dump object never sinks below this height.
  static constexpr float kLowestDumpHeight = -500.0f;
  // Yaw per frame of a spinning multiplayer pickup.
  static constexpr float kDumpSpinPerFrame = 0.012f;

  // Takes a rigid render node from its pool (none when the pool is full).
  CStaticObject();
  // Leaves the scene, destroys the body and phantom, hands the render node back and
  // lets go of the light.
  ~CStaticObject() override;

  // Called by every creator once it has set mesh, body, phantom, script and matrix.
  virtual void Init();
  virtual void SetScript(BSObject* scriptObject) { m_scriptObject = scriptObject; }
  virtual int GetObjectType() const { return 0; }
  virtual bool IsMoving() const { return false; }
  // An object with recorded motion follows a path.
  virtual bool IsFollowingPath() const { return m_motionData != nullptr; }
  // Plays the recorded motion (nothing without it): a motion node placed where the
  // object stands joins the scene's root, and the object rides beneath it from then
  // on, the track played once.
  virtual void StartMotionPlayback();
  virtual bool IsDrawEnabled() const { return (m_flags & kDrawEnabled) != 0; }
  // The object as a piece of physics debris; null for any other object.
  virtual CThrownObject* AsThrownObject() { return nullptr; }

  // SceneNode. Marking also takes the object off the proximity triggers.
  void MarkForDestruction(int frameDelay) override;
  void Destroy() override;
  void BeginUpdate(float dt) override;
  void OnCollision(const CCollision& collision) override;
  void HandleBulletCollision(CBullet& bullet, const CCollision& collision) override;
  void PostUpdate(float dt) override;
  CVector3 GetWorldLinearVelocity() const override { return m_velocity; }
  bool GetAttachPointMatrix(unsigned int id, CMatrix& matrix) override;
  bool IsVisible(CDrawContext& drawContext) const;
  uint32_t GetCollisionId() const override { return m_collisionId; }
  void SetCollisionId(uint32_t id) override;
  // The receiver of the object's damage events: the one its creator gave it, or none.
  IEventReceiver* GetEventReceiver() override { return m_eventReceiver; }
  const IEventReceiver* GetEventReceiver() const override { return m_eventReceiver; }
  BSObject* GetScriptObject() const override { return m_scriptObject; }
  bool DontFirePropTriggers() const override { return false; }
  static constexpr SceneNodeKind kSceneNodeKind{"CStaticObject"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : SceneNode::AsKind(kind);
  }
  void SetTMLocalToWorld(const CMatrix& matrix) override;
  void SetTMLocalToParent(const CMatrix& matrix) override;
  void EnterLightVolume(unsigned short id) override;
  void ExitLightVolume(unsigned short id) override;
  void GetShadowDir(CVector3& direction) override;
  uint32_t GetShadowColor() const override;

  // The light carried by the object at an offset in its own axes (null: none).
  void SetAttachedLight(CLight* light, const CVector3& offset);
  CLight* GetAttachedLight() const { return m_light.Get(); }

  void StaticObjectSetDrawEnabled(bool enabled);
  bool StaticObjectGetDrawEnabled() const;
  void FadeOut(float duration, float startFraction);
  // The render node's fade value; 0 without a render node.
  float FadeValue() const;
  void SetAlphaBase(float alpha);
  // In a multiplayer game a dump object turns about its up axis by the spin step.
  void SpinDumpObject();

  // Set by creators.
  void SetMesh(CStaticMesh* mesh) { m_mesh = mesh; }
  // The definition's recorded motion (not owned), or null.
  void SetMotionData(MotionData* motion) { m_motionData = motion; }
  MotionData* GetMotionData() const { return m_motionData; }
  CStaticMesh* GetMesh() const { return m_mesh; }
  // Owned from here on (destroyed with the object).
  void SetCollisionInstance(Physics::StaticObject::CollisionInstance* body) { m_body = body; }
  Physics::StaticObject::CollisionInstance* GetCollisionInstance() const { return m_body; }
  void SetPhantomInstance(Physics::StaticObject::PhantomInstance* phantom, const CVector3& offset);
  Physics::StaticObject::PhantomInstance* GetPhantomInstance() const { return m_phantom; }
  void SetEventReceiver(IEventReceiver* receiver) { m_eventReceiver = receiver; }
  void SetDumpObject(bool on);
  bool IsDumpObject() const { return (m_flags & kDumpObject) != 0; }
  // A dropped item that an Axis soldier let fall (the flag the script's dropped-item
  // record keeps for the dropper; nothing here reads it).
  void SetAxisDrop(bool on) { m_axisDrop = on; }
  bool IsAxisDrop() const { return m_axisDrop; }
  uint8_t GetFlags() const { return m_flags; }
  // Frames until the object marks itself for destruction; a negative value counts
  // updates instead; kNoCountdown: never.
  void SetSelfDestructCountdown(float frames) { m_countdown = frames; }
  float GetSelfDestructCountdown() const { return m_countdown; }
  float GetSpinStep() const { return m_spinStep; }
  CRigidRenderNode* GetRenderNode() const { return m_renderNode; }
  CObjectFadeManager& GetFader() { return m_fader; }
  // Registered with the proximity triggers by Init.
  ProximityTracker& GetProximityTracker() { return m_proximityTracker; }

 protected:
  // The world linear velocity: zero for placed objects, a thrown object's own motion.
  CVector3 m_velocity{0.0f, 0.0f, 0.0f};

 private:
  // Places the attached light at the offset in the object's axes.
  void PlaceLight();

  Physics::StaticObject::CollisionInstance* m_body = nullptr;
  Physics::StaticObject::PhantomInstance* m_phantom = nullptr;
  CStaticMesh* m_mesh = nullptr;
  MotionData* m_motionData = nullptr;
  BSObject* m_scriptObject = nullptr;
  IEventReceiver* m_eventReceiver = nullptr;
  uint32_t m_collisionId = CLSN_ID_NONE;
  uint8_t m_flags = kDrawEnabled;
  bool m_axisDrop = false;
  float m_spinStep = 0.0f;
  WeakPtr<CLight, 8> m_light;
  CVector3 m_lightOffset{0.0f, 0.0f, 0.0f};
  CObjectFadeManager m_fader;
  ProximityTracker m_proximityTracker;
  CRigidRenderNode* m_renderNode = nullptr;
  CVector3 m_phantomOffset{0.0f, 0.0f, 0.0f};
  float m_countdown = kNoCountdown;
};
