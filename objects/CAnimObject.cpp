/*
 * Keeps a skeleton-animated object's transform, pose, render nodes, hit shapes and clip opcodes in
 * step. Init links skeleton, choreographer and opcode handler; each BeginUpdate then evaluates the
 * pose and moves the hit phantom to the pelvis. A change of world matrix comes back through a
 * callback to UpdateRenderNode, which also runs after scale or mesh changes, so the render nodes
 * hold copies that must be refreshed whenever those inputs change. Opcodes reached by clips go to
 * Execute, which turns them into script events, rumble, messages or playback-speed changes.
 */
#include "objects/CAnimObject.h"

#include <cstdint>

#include "scene/DamageEvent.h"
#include "core/CMatrix.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/IEvent.h"
#include "objects/CSoldierObject.h"
#include "objects/CThrownObject.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/ObjectSteps.h"
#include "objects/StaticObjectFactory.h"
#include "scene/IAvatarContext.h"
#include "render/CCharacterShadow.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/RenderNodeFactory.h"
#include "scene/CollisionGroups.h"
#include "scriptobjects/BSUtil.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

// Constant-initialised, so the table is ready before dynamic initialisers run in other translation
// units. A step may be unset: the rumble step is tested for null before it is called.
constinit kestrel::objects::Steps kestrel::objects::g_steps;

namespace {

using kestrel::core::kPi;

// How far past its end a segment is carried into the hit shapes.
constexpr float kHitSegmentExtension = 3.0f;

// A script event's data word carried in the pointer argument.
void* DataWord(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

}  // namespace

void CAnimObject::InitClass(CScreen*) { CCharacterShadow::InitClass(); }

CAnimObject::CAnimObject() {
  // An empty pool gives null, which the cast keeps as null, so later uses of the rigid node test
  // for it.
  m_pRenderNode = static_cast<CRigidRenderNode*>(RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kRigidRenderNode));
  SetLocalToWorldUpdatedCallback(&CAnimObject::OnWorldMatrixUpdated);
}

CAnimObject::~CAnimObject() {
  // The object leaves the scene before its nodes and shapes go, so the scene does not hold an
  // object that is half torn down.
  CScene::g_scene.Remove(*this);
  RenderNodeFactory::DeallocateRenderNode(m_pBodyNode);
  m_pBodyNode = nullptr;
  RenderNodeFactory::DeallocateRenderNode(m_pRenderNode);
  m_pRenderNode = nullptr;
  delete m_pCollision;
  m_pCollision = nullptr;
}

void CAnimObject::AllocateBodyNode() {
  // A second call keeps the node already held; taking another would lose the first without
  // returning it to its pool.
  if (m_pBodyNode != nullptr) return;
  IRenderNode* node = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kSkinnedRenderNode);
  m_pBodyNode = node != nullptr ? node->AsSkinnedRenderNode() : nullptr;
}

IRenderNode* CAnimObject::GetDrawNode() const {
  if (m_pBodyNode != nullptr) return m_pBodyNode;
  return m_pRenderNode;
}

void CAnimObject::SetAlwaysVisible(uint32_t value) {
  m_alwaysVisible = value;
  if (m_pBodyNode != nullptr) m_pBodyNode->SetAlwaysVisible(value);
}

void CAnimObject::Destroy() { IAnimObjectFactory::GetSingleton()->ReleaseObject(this); }

void CAnimObject::Init() {
  SetTMLocalToWorld(CMatrix(true));
  m_collisionId = CLSN_ID_NONE;
  m_groundSurfaceType = kDefaultGroundSurface;
  // The skeleton and the handler's owner are set before the handler is installed, since Execute
  // takes nothing while its owner is null.
  GetChoreographer().SetSkeleton(GetSkeleton());
  m_opcodeHandler.m_owner = this;
  GetChoreographer().SetOpcodeHandler(&m_opcodeHandler);
  if (m_pRenderNode != nullptr) {
    m_pRenderNode->Init(m_lodMeshes[m_selectedLOD]);
    UpdateRenderNode();
  }
  if (m_pBodyNode != nullptr) {
    m_pBodyNode->Init(this, CSkinnedRenderNode::SHADOW_NONE);
    UpdateRenderNode();
  }
}

void CAnimObject::BindLocationCollision(const ORVO::Character::CollisionData* data) {
  // Null data leaves shapes bound earlier in place; only new data replaces them.
  if (data == nullptr) return;
  Physics::Character::CollisionInstanceCinfo cinfo;
  cinfo.owner = this;
  cinfo.world = Physics::g_phkWorld;
  cinfo.skeleton = GetSkeleton();
  cinfo.data = data;
  cinfo.collisionGroup = CLSN_ID_HIT_SHAPES;
  // This object owns a single instance, so the former one is deleted before its pointer is
  // overwritten.
  delete m_pCollision;
  m_pCollision = new Physics::Character::CollisionInstance(cinfo);
}

bool CAnimObject::CheckHitLocation(const CVector3& from, const CVector3& to, DamageEvent* event, CVector3& hitPoint,
                                   CVector3& hitNormal) {
  if (m_pCollision == nullptr) return false;
  // The segment is lengthened along its own direction. From x = 0 to x = 10 it ends at x = 13, so
  // a shape just behind the struck bounds is still reached.
  CVector3 extension = to - from;
  extension.SetLength(kHitSegmentExtension);
  const CVector3 end = to + extension;
  // The shapes are posed right before the cast, from the pose skeleton and the current world
  // matrix, so the ray meets the body as it stands now.
  m_pCollision->Pose(2, GetPoseSkeleton(), SceneNode::GetTMLocalToWorld());
  Physics::Character::CollisionRayCastOutput output;
  // 1.0 stands for no hit, so the cast must bring the fraction below it to count, even when
  // CastRay returns true.
  output.hitFraction = 1.0f;
  if (!m_pCollision->CastRay(from, end, output) || !(output.hitFraction < 1.0f)) return false;
  const float fraction = output.hitFraction;
  // The fraction runs over the lengthened segment, so it is applied to end and not to to. With x
  // from 0 to 13, a fraction of 0.5 gives x = 6.5.
  hitPoint = from * (1.0f - fraction) + end * fraction;
  // The shapes report their normal in the object's frame.
  hitNormal = SceneNode::GetTMLocalToWorld().TransformVector(output.normal);
  if (event != nullptr) FillHitEvent(*event, output.jointCrc, hitPoint, hitNormal);
  float worldFraction = 1.0f;
  // The world is tested only as far as the hit point, so geometry behind the body does not block.
  // The hit point and normal are already written by now, so a caller must go by the result and not
  // by the outputs.
  return !Physics::CastRay(from, hitPoint, worldFraction, CLSN_RAY_HIT_LINE);
}

void CAnimObject::FillHitEvent(DamageEvent& event, uint32_t jointCrc, const CVector3& hitPoint,
                               const CVector3& hitNormal) const {
  // The bone with the event's two behind flags, which the bullet's direction set.
  event.SetHitLocationFromBoneCRC(jointCrc, event.GetBehindNarrow(), event.GetBehindWide());
  event.SetHitPosition(hitPoint);
  event.SetHitNormal(hitNormal);
}

CThrownObject* CAnimObject::ThrowObjectFromJoint(uint32_t type, uint32_t jointCrc) {
  CThrownObject* object = StaticObjectFactory::CreateThrownObject(type);
  if (object == nullptr) return nullptr;
  object->Init();
  CScene::g_scene.Add(*object, nullptr);
  // Starts as the object's own matrix, which remains the launch matrix when the joint is not
  // found.
  CMatrix placed = SceneNode::GetTMLocalToWorld();
  CMatrix joint;
  // The joint matrix is in model space, so it is applied first and the object's world matrix after
  // it.
  if (GetAttachPointMatrix(jointCrc, joint)) placed.Multiply(joint, SceneNode::GetTMLocalToWorld());
  object->SetTMLocalToWorld(placed);
  // The physics body is set up last, once the object stands at its launch matrix.
  object->SetupHavokBodyAndListener();
  return object;
}

void CAnimObject::SetScale(float scale) {
  m_scale = scale;
  // The skinned body gets its size through the skeleton, the rigid node through the matrix built
  // in UpdateRenderNode, so both have to be told.
  GetSkeleton()->SetScale(scale);
  UpdateRenderNode();
}

void CAnimObject::UpdateAnimation(float dt) {
  // Turns frames into seconds: a dt equal to kTicksPerSecond advances the pose by one second. It
  // evaluates the object's own choreographer directly, so a class that returns another from
  // GetChoreographer must override this to pose through it.
  m_choreographer.EvalPose(dt / kTicksPerSecond, m_rootDelta, m_rootRotationDelta);
}

void CAnimObject::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  if (m_pRenderNode != nullptr) m_pRenderNode->UpdateLightVolumeRn(dt);
  if (m_pBodyNode != nullptr) m_pBodyNode->UpdateLightVolumeRn(dt);
  // The pose is evaluated before the pelvis is read below, so the phantom follows this step's pose
  // and not the last one.
  UpdateAnimation(dt);
  if (m_pCollision != nullptr) {
    // Without a pelvis joint the phantom stays on the object's own position.
    CVector3 centre = SceneNode::GetPosition();
    CMatrix pelvis;
    if (GetAttachPointMatrix(kPelvisJoint, pelvis)) centre = SceneNode::GetTMLocalToWorld().TransformPoint(pelvis.GetPos());
    m_pCollision->SetPosition(centre);
  }
}

bool CAnimObject::GetAttachPointMatrix(unsigned int jointId, CMatrix& matrix) {
  // Reads the pose skeleton and not GetSkeleton, so an object posed by another skeleton gives
  // attach points that match it.
  const ORVO::Character::Skeleton& skeleton = GetPoseSkeleton();
  if (skeleton.GetMatrices() == nullptr) return false;
  const CMatrix* joint = skeleton.GetMatrix(skeleton.FindJoint(jointId));
  if (joint == nullptr) return false;
  matrix = *joint;
  return true;
}

void CAnimObject::PrepareSkinning() {
  // GetSkeleton is virtual, so a derived object may have none; this and the two lookups below
  // allow for null.
  if (const ORVO::Character::Skeleton* skeleton = GetSkeleton()) skeleton->PrepForSkinning();
}

const CMatrix* CAnimObject::GetSkeletonMatrix(int joint) {
  const ORVO::Character::Skeleton* skeleton = GetSkeleton();
  return skeleton != nullptr ? skeleton->GetMatrix(joint) : nullptr;
}

int CAnimObject::FindSkeletonJoint(uint32_t nameCrc) {
  const ORVO::Character::Skeleton* skeleton = GetSkeleton();
  return skeleton != nullptr ? skeleton->FindJoint(nameCrc) : -1;
}

bool CAnimObject::IsVisible(CDrawContext& drawContext) const {
  const IRenderNode* node = GetDrawNode();
  if (node == nullptr) return false;
  // Always visible skips the visibility test only; a node whose drawing is switched off still
  // counts as hidden.
  if (m_alwaysVisible != 0) return node->m_drawEnabled != 0;
  return node->IsRenderNodeVisible(drawContext);
}

void CAnimObject::TriggerScriptEvent(int event, void* data) {
  if (m_pScript != nullptr) BSObjectTriggerEvent(m_pScript, event, data, nullptr);
}

// The volume lights the node that draws the object.
void CAnimObject::EnterLightVolume(unsigned short id) {
  if (IRenderNode* node = GetDrawNode()) node->EnterLightVolumeRn(id);
}

void CAnimObject::ExitLightVolume(unsigned short id) {
  if (IRenderNode* node = GetDrawNode()) node->ExitLightVolumeRn(id);
}

// Goes through SetOrientation so that the sum is wrapped: a heading of 3.0 turned by 0.5 becomes
// 3.5 and is stored as about -2.78.
void CAnimObject::Yaw(float angle) { SetOrientation(m_orientation + angle); }

void CAnimObject::SetOrientation(float heading) {
  // A heading that is not a number stays as it is rather than looping forever.
  if (heading != heading) heading = 0.0f;
  while (heading > kPi) heading -= 2.0f * kPi;
  while (heading < -kPi) heading += 2.0f * kPi;
  m_orientation = heading;
  CMatrix world;
  world.BuildRotZ(heading);
  // The matrix is built afresh from the heading, so the present position has to be put back or the
  // object would jump to the origin.
  world.SetPos(SceneNode::GetPosition());
  SceneNode::SetTMLocalToWorld(world);
}

void CAnimObject::Reset() {
  SetTMLocalToWorld(CMatrix(true));
  // The heading is stored apart from the matrix, so both are cleared; otherwise the next Yaw would
  // turn from the old heading.
  m_orientation = 0.0f;
}

void CAnimObject::BindMeshLOD(CStaticMesh* mesh, int level) {
  if (level < 0 || level >= kNumMeshLODs) return;
  m_lodMeshes[level] = mesh;
  // Binding also selects the level, so after several binds the last level bound is the one the
  // rigid node shows until SelectMeshLOD is called.
  m_selectedLOD = level;
  BindBodyMesh(mesh, level);
  UpdateRenderNode();
}

void CAnimObject::BindSkinnedMeshLOD(CSkinnedRenderNode& node, CStaticMesh* mesh, int level,
                                     const void* const* shapeFiles, int shapeFileCount) {
  ZQGL::Model* model = mesh != nullptr ? mesh->GetModel(0) : nullptr;
  // Without a model the node keeps whatever it had at this level.
  if (model == nullptr) return;
  CSkinnedRenderNode::MeshPointer skinned = ORVO::Anim::Pose::Mesh::Create(model);
  if (skinned) {
    for (uint32_t part : m_hiddenParts) skinned->Hide(part);
    for (int i = 0; i < shapeFileCount; ++i) skinned->Bind(shapeFiles[i]);
  }
  node.BindMeshLOD(skinned, static_cast<CSkinnedRenderNode::SKIN_LOD>(level));
}

void CAnimObject::BindBodyMesh(CStaticMesh* mesh, int level) {
  if (m_pBodyNode == nullptr) return;
  BindSkinnedMeshLOD(*m_pBodyNode, mesh, level, m_bodyShapeFiles.data(), static_cast<int>(m_bodyShapeFiles.size()));
  // The body draws through its skinned node only.
  if (m_pBodyNode->GetCurrentMesh() && m_pRenderNode != nullptr) m_pRenderNode->m_drawEnabled = 0;
}

void CAnimObject::SelectMeshLOD(int level) {
  if (level < 0 || level >= kNumMeshLODs) return;
  m_selectedLOD = level;
  if (m_pBodyNode != nullptr) m_pBodyNode->SelectMeshLOD(static_cast<CSkinnedRenderNode::SKIN_LOD>(level));
  UpdateRenderNode();
}

CStaticMesh* CAnimObject::GetLODMesh(int level) const {
  return level >= 0 && level < kNumMeshLODs ? m_lodMeshes[level] : nullptr;
}

void CAnimObject::OnWorldMatrixUpdated(SceneNode& node) {
  // The callback is static and receives a plain scene node, so the object is recovered by kind;
  // other kinds are ignored.
  if (CAnimObject* object = SceneNodeCast<CAnimObject>(&node)) object->UpdateRenderNode();
}

void CAnimObject::UpdateRenderNode() {
  // The body node takes the unscaled world matrix, because SetScale has already given the size to
  // the skeleton.
  if (m_pBodyNode != nullptr) m_pBodyNode->m_transform = SceneNode::GetTMLocalToWorld();
  if (m_pRenderNode == nullptr) return;
  CMatrix scale;
  scale.BuildScale(CVector3(m_scale, m_scale, m_scale));
  // Scale comes before the world matrix, so the mesh grows about its own origin and the object's
  // position is not multiplied.
  m_pRenderNode->m_transform.Multiply(scale, SceneNode::GetTMLocalToWorld());
  // The index stays within 0 to 4 because BindMeshLOD and SelectMeshLOD turn away other levels. A
  // level without a mesh passes null.
  m_pRenderNode->SetMesh(m_lodMeshes[m_selectedLOD]);
}

void CAnimObject::StateDone::OnAnimationCycleEnd(const ORVO::Character::Skeleton::Partition*) {
  if (m_event == -1 || m_owner == nullptr) return;
  BSObjectTriggerEvent(m_owner->GetScriptObject(), m_event, nullptr, nullptr);
}

float CAnimObject::AO_OpcodeHandler::RumbleDuration(uint16_t extra) {
  // An extra of 25 gives 2.5, and 0 gives 0.1, the same as 1.
  return static_cast<float>(extra == 0 ? 1 : extra) / 10.0f;
}

void CAnimObject::AO_OpcodeHandler::PlaybackRange(uint32_t parameter, float& low, float& high) {
  static constexpr float kSpread[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  // Parameter 2 gives 0.7 to 1.3. From 5 up the table has no entry and both bounds become 1.0,
  // which the caller reads as no variation.
  if (parameter >= sizeof kSpread / sizeof kSpread[0]) {
    low = high = 1.0f;
    return;
  }
  low = 1.0f - kSpread[parameter];
  high = 1.0f + kSpread[parameter];
}

// Returns true when the opcode is taken, even if it had no effect on this owner, and false for an
// unknown opcode or a handler without an owner.
bool CAnimObject::AO_OpcodeHandler::Execute(ORVO::Character::Opcode& opcode) {
  CAnimObject* owner = m_owner;
  if (owner == nullptr) return false;
  const uint32_t parameter = opcode.GetParameter();
  auto event = [owner](int id, void* data = nullptr) { owner->TriggerScriptEvent(id, data); };
  switch (static_cast<uint16_t>(opcode.type)) {
    case 0xC802: event(58, DataWord(parameter)); return true;
    case 0xC803: event(59, DataWord(parameter)); return true;
    case 0xC804: event(57); return true;
    // Passes the address of the opcode's type field, not a data word, so the pointer is good only
    // as long as the opcode itself.
    case 0xC805: event(60, &opcode.type); return true;
    case 0xC806: event(62, DataWord(parameter)); return true;
    // The sense is inverted: parameter 0 sends 1 and other values send 0. Opcode 0xCA81 does the
    // same.
    case 0xC808: event(73, DataWord(parameter == 0 ? 1 : 0)); return true;
    case 0xC80B: {
      const IAvatarContext* player = g_GameSettings.IsMultiplayer() ? owner->GetOwningAvatar() : nullptr;
      // Port 0 serves single player as well as objects that belong to no player.
      const int port = player != nullptr ? player->GetPlayerIndex() : 0;
      if (kestrel::objects::g_steps.rumble != nullptr) {
        kestrel::objects::g_steps.rumble(static_cast<uint8_t>(port), static_cast<uint8_t>(parameter & 0xFF),
                                         RumbleDuration(opcode.extra));
      }
      return true;
    }
    case 0xC80C: event(66); return true;
    case 0xC810: event(67); return true;
    case 0xC811: event(68, DataWord(parameter)); return true;
    case 0xC812: event(65, DataWord(parameter)); return true;
    case 0xC814: event(93); return true;
    case 0xC815: event(92); return true;
    case 0xCA1E:
      if (parameter == 3) event(70);
      return true;
    case 0xCA81: event(72, DataWord(parameter == 0 ? 1 : 0)); return true;
    case 0xCA82: event(64); return true;
    case 0xCB26: {
      MessageEvent message(parameter, 0);
      owner->SendEventToFamily(message);
      return true;
    }
    case 0xCB27: owner->ActivateAnchor(); return true;
    case 0xCB29: event(69); return true;
    case 0xCBE1: {
      float low = 1.0f;
      float high = 1.0f;
      PlaybackRange(parameter, low, high);
      // Equal bounds skip the random draw and set normal speed. The multiplier stays on the
      // choreographer until it is set again, as 0xCBE2 does with 1.0.
      owner->GetChoreographer().SetPlaybackMultiplier(low == high ? 1.0f : MathFunRandomReal(low, high));
      return true;
    }
    case 0xCBE2: owner->GetChoreographer().SetPlaybackMultiplier(1.0f); return true;
    // A soldier's clip (his death) asks for his ragdoll.
    case 0xCB30:
      if (CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(owner)) soldier->EnableRagDoll();
      return true;
    // Player arms, soldiers, their AI objects and rigs, and the movement and
    // animation sounds: the owner kinds and services these act on answer for
    // nothing here, so the opcodes are taken without effect.
    case 0xC807:
    case 0xC80D:
    case 0xC80E:
    case 0xC820:
    case 0xCA00:
    case 0xCA0A:
    case 0xCA13:
    case 0xCAF0:
    case 0xCB25:
    case 0xCB28:
    case 0xCB31:
    case 0xCB32:
    case 0xCB33:
    case 0xCB34:
    case 0xCB35:
    case 0xCB36:
    case 0xCB37:
      return true;
    default:
      return false;
  }
}
