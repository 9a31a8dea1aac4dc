#pragma once
// Animated objects: everything drawn from a skeleton-animated mesh. One object joins a
// scene node carrying the world transform (always upright: a position and a heading
// about the world Z axis), a runtime skeleton with the choreographer that poses it, a
// pooled render node that draws the object's mesh for its selected level of detail
// (characters take a skinned body node besides, which then draws them posed by their
// skeleton), and optional hit-collision shapes posed from the skeleton. The object is the
// choreographer's client and hands the opcodes that clips reach to its opcode
// handler, which turns them into script events, rumble, messages and playback-speed
// changes. The anim-object factory (objects/IAnimObjectFactory.h) constructs objects
// in its pools and binds their data. Main thread, except construction in the
// level-load phases while the main thread leaves objects alone.

#include <cstdint>
#include <vector>

#include "anim/Choreographer.h"
#include "anim/Skeleton.h"
#include "objects/AnimObjectScriptCharacter.h"
#include "render/ISkinnedRenderNodeHost.h"
#include "scene/CollisionGroups.h"
#include "scene/GameObjectFactory.h"
#include "scene/SceneNode.h"
#include "scriptobjects/ProximityTracker.h"

class CRigidRenderNode;
class CSkinnedRenderNode;
class CThrownObject;
class IRenderNode;
class DamageEvent;
class CScreen;
class CStaticMesh;
class CStaticObject;
class IAvatarContext;
namespace ORVO::Character {
struct CollisionData;
}
namespace Physics::Character {
class CollisionInstance;
}

class CAnimObject : public SceneNode,
                    public ISkinnedRenderNodeHost,
                    public ORVO::Anim::Pose::ChoreographerClient,
                    public IGameObject {
 public:
  // CRC-32 of "JO_pelvis": the joint the hit-collision phantom follows.
  static constexpr uint32_t kPelvisJoint = 0x8EDA8DE5;
  static constexpr uint16_t kDefaultGroundSurface = 41;
  // Levels of detail of the mesh: 0 (full) to 4 (farthest).
  static constexpr int kNumMeshLODs = 5;

  // Fires a script event at its owner's script object when the task it was given to
  // completes (event -1: nothing).
  class StateDone : public ORVO::Anim::Pose::Observer {
   public:
    void OnAnimationCycleEnd(const ORVO::Character::Skeleton::Partition* partition) override;
    int32_t m_event = -1;
    CAnimObject* m_owner = nullptr;
  };

  class AO_OpcodeHandler : public ORVO::Character::Opcode::Handler {
   public:
    bool Execute(ORVO::Character::Opcode& opcode) override;
    // The rumble duration value of an extra value: tenths, 0 counting as 1.
    static float RumbleDuration(uint16_t extra);
    // The lower and upper playback-speed multipliers of a range parameter (0 to 4);
    // other parameters give exactly 1.0 both ways.
    static void PlaybackRange(uint32_t parameter, float& low, float& high);
    CAnimObject* m_owner = nullptr;
  };

  // Start-up.
  static void InitClass(CScreen* screen);

  // Takes a render node from the pools (none when they are empty: the object is then
  // neither drawn nor lit, and everything that would use the node skips it).
  CAnimObject();
  // Returns its render nodes to their pools.
  ~CAnimObject() override;

  // Returns the object to the anim-object factory.
  void Destroy() override;
  void BeginUpdate(float dt) override;
  // The model-space matrix of the joint whose name CRC is the id; false (output
  // untouched) when the skeleton has no matrices or no such joint.
  bool GetAttachPointMatrix(unsigned int jointId, CMatrix& matrix) override;
  bool IsVisible(CDrawContext& drawContext) const;
  uint32_t GetCollisionId() const override { return m_collisionId; }
  void SetCollisionId(uint32_t id) override { m_collisionId = id; }
  void TriggerScriptEvent(int event, void* data) override;
  BSObject* GetScriptObject() const override { return m_pScript; }
  // The node of the character its render nodes draw (ISkinnedRenderNodeHost).
  SceneNode* AsAnimObject() override { return this; }
  static constexpr SceneNodeKind kSceneNodeKind{"CAnimObject"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : SceneNode::AsKind(kind);
  }
  // An animated object's transform is set only through its position and heading.
  void PreTransform(const CMatrix&) override {}
  void Transform(const CMatrix&) override {}
  void Rotate(const CVector3&, float) override {}
  void Pitch(float) override {}
  void Roll(float) override {}
  void SetBasis(const CVector3&, const CVector3&, const CVector3&) override {}
  void Yaw(float angle) override;
  void SetPosition(const CVector3& position) override { SceneNode::SetPosition(position); }
  void EnterLightVolume(unsigned short id) override;
  void ExitLightVolume(unsigned short id) override;

  // The skinned-node host.
  CVector3 GetWorldPosition() const override { return SceneNode::GetPosition(); }
  CMatrix GetHostWorldMatrix() const override { return SceneNode::GetTMLocalToWorld(); }
  float FadeValue() const override { return 1.0f; }
  bool IsPlayerWeaponOrArms() const override { return false; }

  // The choreographer's client.
  using SceneNode::GetPosition;
  using SceneNode::GetTMLocalToWorld;
  ORVO::Character::Skeleton* GetSkeleton() override { return &m_skeleton; }
  // The skinned render nodes' questions, answered by the skeleton (GetSkeleton).
  void PrepareSkinning() override;
  const CMatrix* GetSkeletonMatrix(int joint) override;
  int FindSkeletonJoint(uint32_t nameCrc) override;
  // The skeleton the object is posed by (a derived object may pose another).
  virtual const ORVO::Character::Skeleton& GetPoseSkeleton() const { return m_skeleton; }
  void GetPosition(CVector3& position) const override { position = SceneNode::GetPosition(); }
  float GetOrientation() const override { return m_orientation; }
  // Brings the heading into [-pi, pi] and sets the upright world matrix for it.
  void SetOrientation(float heading) override;
  void GetTMLocalToWorld(CMatrix& matrix) const override { matrix = SceneNode::GetTMLocalToWorld(); }
  float GetValue(const char*) const override { return 0.0f; }
  // What the animation scripts' queries read of the object.
  ORVO::Anim::Pose::ScriptCharacter* GetScriptCharacter() override { return &m_objectScriptCharacter; }
  // Through the script host (anim/LUA.h), for this object.

  // Identity transform, no collision group, the default ground, skeleton and
  // choreographer linked, the opcode handler installed, the render node bound; a
  // skinned body node is bound to the object as its host and enters the scene.
  virtual void Init();
  virtual void InitLOD() {}
  // Creates the hit-collision shapes from the data; none without data.
  virtual void BindLocationCollision(const ORVO::Character::CollisionData* data);
  // Whether the segment from -> to, carried 3 units past its end, meets one of the
  // hit shapes posed from the skeleton with nothing of the world between its start
  // and the hit. A hit on the shapes gives the event the struck bone's location, the
  // hit point and the shape's normal (also when the world lies in between); false
  // without hit shapes.
  bool CheckHitLocation(const CVector3& from, const CVector3& to, DamageEvent* event, CVector3& hitPoint,
                        CVector3& hitNormal);
  // Gives the event where a hit struck: the location of the struck joint, with the
  // side flags from the bullet's travel against the body's front and right axes, and
  // the hit point and normal.
  void FillHitEvent(DamageEvent& event, uint32_t jointCrc, const CVector3& hitPoint, const CVector3& hitNormal) const;
  // A thrown object of the static-object type, initialised and in the scene at the
  // world matrix of the joint (the object's own matrix when the skeleton lacks it),
  // with its physics body and the listener that sounds where it strikes; null when
  // the type has no definition.
  CThrownObject* ThrowObjectFromJoint(uint32_t type, uint32_t jointCrc);
  virtual void SetScale(float scale);
  // Poses the skeleton for a step of dt frames.
  virtual void UpdateAnimation(float dt);
  virtual void SetScript(BSObject* script) { m_pScript = script; }
  // What tells the level's trigger volumes that the object came or went.
  ProximityTracker& GetProximityTracker() { return m_proximityTracker; }
  // Identity transform and heading 0; the animation state stays.
  virtual void Reset();
  virtual bool AttachObject(CStaticObject*, const char*, int) { return false; }
  virtual bool DetachObject(const char*) { return false; }
  virtual void ActivateAnchor() {}
  virtual void FadeOut(float) {}
  virtual void FadeIn(float) {}
  // The local player whose controller rumbles for this object's clips: the player a
  // first-person model belongs to; none for other objects (port 0).
  virtual const IAvatarContext* GetOwningAvatar() const { return nullptr; }
  void InitializeAiming() { GetChoreographer().InitializeAiming(); }
  void InitializeHeadTracking() { GetChoreographer().InitializeHeadTracking(); }
  void InitializeRotationModifier() { GetChoreographer().InitializeRotationModifier(); }

  // The choreographer that poses the object (a derived object may pose through another).
  virtual ORVO::Anim::Pose::Choreographer& GetChoreographer() { return m_choreographer; }
  uint16_t GetGroundSurfaceType() const { return m_groundSurfaceType; }
  void SetGroundSurfaceType(uint16_t surface) { m_groundSurfaceType = surface; }
  float GetScale() const { return m_scale; }
  StateDone& GetStateDone() { return m_stateDone; }
  AO_OpcodeHandler& GetOpcodeHandler() { return m_opcodeHandler; }
  Physics::Character::CollisionInstance* GetCollisionInstance() const { return m_pCollision; }
  const CVector3& GetRootDelta() const { return m_rootDelta; }

  // Levels of detail: the mesh drawn at each level (not owned), and the level the
  // level-of-detail manager selects. Level 4 draws only its own mesh; a lower level
  // without a mesh draws nothing. With a skinned body node, binding a mesh also binds
  // a skinned mesh over its model at the level, with the hidden parts hidden, and the
  // rigid node is switched off once the body node has a mesh to draw: the object is
  // drawn once, posed. Selecting a level selects it on both nodes.
  void BindMeshLOD(CStaticMesh* mesh, int level);
  void SelectMeshLOD(int level);
  // Ids of the parts the skinned meshes bound from now on draw hidden (the
  // definition's hides).
  void SetHiddenParts(const uint32_t* ids, int count) { m_hiddenParts.assign(ids, ids + (count > 0 ? count : 0)); }
  // The shape files every skinned mesh of the body binds, in order (uniform variants).
  void SetBodyShapeFiles(const void* const* files, int count) {
    m_bodyShapeFiles.assign(files, files + (count > 0 ? count : 0));
  }
  int GetSelectedMeshLOD() const { return m_selectedLOD; }
  CStaticMesh* GetLODMesh(int level) const;
  CRigidRenderNode* GetRenderNode() const { return m_pRenderNode; }
  // The skinned body node; null for objects drawn rigid, or when the skinned pool had
  // no node for the character.
  CSkinnedRenderNode* GetBodyRenderNode() const { return m_pBodyNode; }
  // The node that draws the object: the skinned body node when there is one, else the
  // rigid node (null when neither exists). Its draw-enabled flag and player filter say
  // whether and to whom the object shows.
  IRenderNode* GetDrawNode() const;
  // Non-zero: the render nodes skip their visibility test.
  void SetAlwaysVisible(uint32_t value);
  uint32_t GetAlwaysVisible() const { return m_alwaysVisible; }

 protected:
  // Characters drawn skinned call it in their constructor: a node from the skinned
  // pool becomes their body node (none when the pool is empty: the rigid node then
  // draws them as their meshes stand).
  void AllocateBodyNode();
  // Binds a skinned mesh over the static mesh's model, with the hidden parts hidden and
  // the shape files bound, to the node at the level; nothing for a mesh without a model.
  void BindSkinnedMeshLOD(CSkinnedRenderNode& node, CStaticMesh* mesh, int level, const void* const* shapeFiles,
                          int shapeFileCount);

  CSkinnedRenderNode* m_pBodyNode = nullptr;

 private:
  // Keeps the render nodes on the object's world matrix (the rigid one scaled) and
  // the rigid one on its level mesh.
  static void OnWorldMatrixUpdated(SceneNode& node);
  void UpdateRenderNode();
  // A skinned mesh over the static mesh's model bound to the body node at the level;
  // the rigid node is switched off once the body node has a mesh.
  void BindBodyMesh(CStaticMesh* mesh, int level);

  float m_scale = 1.0f;
  Physics::Character::CollisionInstance* m_pCollision = nullptr;
  BSObject* m_pScript = nullptr;
  ProximityTracker m_proximityTracker;
  uint32_t m_collisionId = CLSN_ID_NONE;
  float m_orientation = 0.0f;
  uint16_t m_groundSurfaceType = kDefaultGroundSurface;
  StateDone m_stateDone;
  CRigidRenderNode* m_pRenderNode = nullptr;
  ORVO::Anim::Pose::Choreographer m_choreographer{this};
  ORVO::Character::Skeleton m_skeleton;
  AO_OpcodeHandler m_opcodeHandler;
  uint8_t m_dynamicLighting = 1;
  uint8_t m_irradianceLighting = 1;
  CVector3 m_rootDelta{0.0f, 0.0f, 0.0f};
  float m_rootRotationDelta = 0.0f;
  CStaticMesh* m_lodMeshes[kNumMeshLODs] = {};
  int m_selectedLOD = 0;
  uint32_t m_alwaysVisible = 0;
  std::vector<uint32_t> m_hiddenParts;
  std::vector<const void*> m_bodyShapeFiles;
  AnimObjectScriptCharacter m_objectScriptCharacter{*this};
};
