#include "objects/CSoldierObject.h"

#include <cmath>

#include "ai/DamageEvent.h"
#include "ai/DialogueManager.h"
#include "ai/EncounterManager.h"
#include "ai/PathfinderManager.h"
#include "audio/GameSoundEvents.h"
#include "core/CQuaternion.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "core/Print.h"
#include "effects/CPSManager.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/GameplayStatManager.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "objects/CBullet.h"
#include "objects/CCharacterObject.h"
#include "player/IAvatarContext.h"
#include "player/LookAtController.h"
#include "player/PlayerSquad.h"
#include "player/Player.h"
#include "player/PlayerWeaponObject.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownBullet.h"
#include "objects/CThrownObject.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/LODManager.h"
#include "objects/SoldierObjectFactory.h"
#include "platform/arena/ConsoleAddress.h"
#include "objects/StaticObjectFactory.h"
#include "render/CCamera.h"
#include "render/CCollision.h"
#include "render/CDrawContext.h"
#include "render/CRigidRenderNode.h"
#include "render/CScene.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/RenderNodeFactory.h"
#include "script/DumpObjects.h"
#include "script/ProximityManagement.h"
#include "ui/CHeadsUpDisplay.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/SmartObjectManager.h"
#include "world/CharacterProxy.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace {

// The active HUD's compass; null without one.
hud::Compass* ActiveCompass() {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  return hud != nullptr ? hud->GetCompass() : nullptr;
}

// Attach points of the skeleton the soldier uses by name.
constexpr const char* kRightHand = "rt_hand";
constexpr const char* kLeftHand = "lt_hand";
constexpr const char* kThrowable = "JO_object_L";
constexpr const char* kHelmetJoint = "JO_helmet";
constexpr const char* kChestJoint = "JO_thoracic";
constexpr const char* kLeftEyelidJoint = "JO_eyeLid_L";
constexpr const char* kRightEyelidJoint = "JO_eyeLid_R";
constexpr const char* kPropJoint = "JO_prop";
constexpr const char* kParachutePart = "parachuteShape";  // the pack on the body mesh
// Everything a soldier can hold, in the order RemoveAndDestroyWeapons empties it.
constexpr const char* kCarryPoints[] = {"lt_hand", "rt_hand", "JO_prop", "JO_gun", "JO_object_R", "JO_object_L", "JO_csw"};

// Collision ids of the proxy and groups of the hit shapes by team affiliation.
constexpr uint32_t kAlliedProxyId = 6;
constexpr uint32_t kAxisProxyId = 3;
constexpr uint32_t kNoTeamProxyId = 0;
constexpr uint32_t kNoCollisionId = 255;
constexpr uint32_t kAlliedHitGroup = 17;
constexpr uint32_t kAxisHitGroup = 14;
constexpr uint32_t kNoTeamHitGroup = 18;
// How far past the bullet's position a bullet check's world ray reaches.
constexpr float kBulletCheckExtension = 5.0f;
// Player statistics: hits and kills.
constexpr int kStatHits = 1;
constexpr int kStatKills = 2;
constexpr int kStatAlliesLost = 9;
constexpr int kStatSquadMatesLost = 11;
constexpr float kNiceShotDistanceSquared = 900.0f;
// Agent request words under which the soldier's weapon stays hidden (beside the
// hanging ones).
constexpr uint32_t kStillFacingRequest = 0x27F5109C;
constexpr uint32_t kHiddenWeaponRequest1 = 0x18120B04;
constexpr uint32_t kHiddenWeaponRequest2 = 0xB9D676B0;
// Rig types: a melee rig (the CRC-32 of "Melee") and the rig a checkpoint stores a
// soldier on.
const uint32_t kMeleeRigType = ZQ::CRC32::CalcString("Melee");
constexpr uint32_t kCheckpointRigType = 0x4CC9A9C1;

uint32_t Crc(const char* name) { return ZQ::CRC32::CalcString(name); }

CStaticMesh* MeshOf(SceneNode* object) {
  if (object == nullptr) return nullptr;
  CStaticObject* staticObject = object->AsStaticObject();
  return staticObject != nullptr ? staticObject->GetMesh() : nullptr;
}

// The attach point of a mesh with the id, in stored order.
bool FindMeshAttachPoint(const CStaticMesh* mesh, uint32_t id, CMatrix& matrix) {
  return mesh != nullptr && mesh->GetAttachPointMatrix(id, matrix);
}

// The soldiers the checkpoint restore may reach, by pool slot.
IGameObject* SoldierSlotObject(int32_t index) {
  GameObjectFactory& pool = IAnimObjectFactory::GetSingleton()->GetSoldierPool();
  if (index < 0 || index >= pool.GetCapacity()) return nullptr;
  GameObjectFactory::Cursor cursor = pool.Begin();
  cursor.slot += static_cast<intptr_t>(index) * cursor.stride;
  return cursor.Header()->object;
}

ICheckpointable* FindSoldier(int32_t index) {
  IGameObject* object = SoldierSlotObject(index);
  return object != nullptr ? static_cast<CSoldierObject*>(static_cast<CAnimObject*>(object)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

CSoldierObject::CSoldierObject() {
  m_lipSync.InitFilterData(this, this);
  AllocateBodyNode();
  IRenderNode* head = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kSkinnedRenderNode);
  m_pHeadNode = head != nullptr ? head->AsSkinnedRenderNode() : nullptr;
}

CSoldierObject::~CSoldierObject() {
  if (m_lookAtTarget != nullptr) {
    if (CinematicTools::LookAtController* controller = CinematicTools::LookAtController::m_pLookAtController) {
      controller->Remove(*m_lookAtTarget);
    }
    delete m_lookAtTarget;
    m_lookAtTarget = nullptr;
  }
  DisableRagDoll();
  if (m_agent.GetIsDying() && !g_GameSettings.IsMultiplayer() && m_agent.GetTeam() == kAllied) {
    // Allied soldiers lost in the level, and those of them lost from the player's squad.
    if (GameplayStatManager* stats = g_GameSettings.GetLevelStatsSP()) {
      stats->Notify(kStatAlliesLost, 0, 1);
      if (IsInPlayerSquad()) stats->Notify(kStatSquadMatesLost, 0, 1);
    }
  }
  m_agent.Actions().ClearActionList();
  RemoveAndDestroyWeapons();
  // A compass bead never outlives the soldier it follows.
  if (hud::Compass* compass = ActiveCompass()) compass->RemoveCompassBead(this);
  if (m_pLODController != nullptr) {
    if (LODManager* manager = LODManager::GetInstance()) manager->Unregister(m_pLODController);
    delete m_pLODController;
    m_pLODController = nullptr;
  }
  DeInitCollision();
  const int helmet = GetAttachPoint(kHelmetJoint);
  if (helmet >= 0 && m_attachments[helmet].object != nullptr) {
    SceneNode* object = DetachObjectAt(kHelmetJoint);
    if (object != nullptr) object->MarkForDestruction(1);
  }
  DestroyParachuteSOB();
  if (CStaticObject* billboard = m_billboard.Get()) billboard->MarkForDestruction(1);
  RenderNodeFactory::DeallocateRenderNode(m_pHeadNode);
  m_pHeadNode = nullptr;
}

void CSoldierObject::InitHeadRenderNode() {
  if (m_pHeadNode != nullptr && m_hasHeadModel) {
    m_pHeadNode->Init(this, CSkinnedRenderNode::SHADOW_NONE);
    return;
  }
  RenderNodeFactory::DeallocateRenderNode(m_pHeadNode);
  m_pHeadNode = nullptr;
}

void CSoldierObject::BindHeadMeshLOD(CStaticMesh* mesh, int level) {
  if (m_pHeadNode != nullptr) BindSkinnedMeshLOD(*m_pHeadNode, mesh, level);
}

void CSoldierObject::Destroy() {
  // The script system's soldier game objects are not part of this program: a soldier
  // goes back to its pool.
  CAnimObject::Destroy();
}

void CSoldierObject::Init() {
  CAnimObject::Init();
  for (Attachment& slot : m_attachments) slot = Attachment{};
  m_targetView.SetAimJoints(GetPoseSkeleton().FindJoint(kHelmetJoint), GetPoseSkeleton().FindJoint(kChestJoint));
  InitializeAiming();
  InitializeHeadTracking();
  InitHeadRenderNode();
  for (CWeapon*& weapon : m_weapons) weapon = nullptr;
  m_targetView.SetOwner(*this);
  InitCollision(true);
  m_emitterActive = false;
  m_hitBurstTimer = 0.0f;
  m_hitBurstCount = 0;
  m_spareSavedFloat = 0.0f;
  GetProximityTracker().Set(this, ProximityTracker::kNpc);
  RegisterProximityTracker(&GetProximityTracker());
  // The whole skeleton rests in its still pose until an animation starts.
  GetChoreographer().AddNullTask(nullptr, false);
  m_deathMatrix = CMatrix(true);
}

void CSoldierObject::InitLOD() {
  if (m_pBodyNode == nullptr) return;
  // A body with farther levels is drawn, posed and thought about at the level its
  // distance from the views gives.
  LODManager* manager = LODManager::GetInstance();
  if (m_pLODController != nullptr || manager == nullptr) return;
  bool levels = false;
  for (int level = 1; level < kNumMeshLODs; ++level) levels = levels || m_pBodyNode->GetLODMesh(static_cast<CSkinnedRenderNode::SKIN_LOD>(level));
  if (!levels) return;
  m_pLODController = new SoldierLODController(*this);
  if (m_pLODController != nullptr && !manager->Register(m_pLODController)) {
    delete m_pLODController;
    m_pLODController = nullptr;
  }
}

void CSoldierObject::InitAI(uint32_t archetypeId, uint32_t squadId) {
  m_agent.Init(this, archetypeId, squadId);
  m_markerSprite.Init(m_pBodyNode, CCharacterObject::SideSprite(m_agent.GetTeam() == kAxis), -1);
  // Undrawn until an update finds the marker shown.
  m_markerSprite.m_drawEnabled = 0;
}

void CSoldierObject::UpdateMarkerSprite() {
  if (g_cheats.flags[SCheatFlags::kInvisibleSoldiers] != 0 || !m_markerShown) {
    m_markerSprite.m_drawEnabled = 0;
    return;
  }
  const AI::Life::Health& health = m_agent.GetHealthController();
  const float fraction = health.GetMaxHealth() > 0.0f ? health.GetHealth() / health.GetMaxHealth() : 0.0f;
  if (fraction >= kMarkerGreenFrom) {
    m_markerSprite.SetHealthRelatedDrawInfo(fraction, 32, 128, 32);
  } else if (fraction >= kMarkerYellowFrom) {
    m_markerSprite.SetHealthRelatedDrawInfo(fraction, 253, 204, 132);
  } else {
    m_markerSprite.SetHealthRelatedDrawInfo(fraction, 128, 32, 32);
  }
  m_markerSprite.m_drawEnabled = 1;
  m_markerSprite.m_transform = GetTMLocalToWorld();
}

bool CSoldierObject::IsInPlayerSquad() const { return PlayerSquad::Instance()->IsSoldierInSquad(*this); }

void CSoldierObject::InitLookAtTarget() {
  if (m_lookAtTarget == nullptr) m_lookAtTarget = new CinematicTools::LookAtNPCTarget(*this);
}

uint32_t CSoldierObject::ProxyCollisionId(int32_t team) {
  return team == kAllied ? kAlliedProxyId : (team == kAxis ? kAxisProxyId : kNoTeamProxyId);
}

uint32_t CSoldierObject::HitShapeGroup(int32_t team) {
  return team == kAllied ? kAlliedHitGroup : (team == kAxis ? kAxisHitGroup : kNoTeamHitGroup);
}

void CSoldierObject::InitCollision(bool byTeam) {
  // The team affiliation lives in the script object's properties; a soldier without
  // one has none.
  const uint32_t id = byTeam ? ProxyCollisionId(m_agent.GetTeam()) : kNoCollisionId;
  DeInitCollision();
  Physics::Character::ProxyCinfo cinfo;
  cinfo.owner = this;
  cinfo.collisionGroup = id;
  m_proxy = new Physics::Character::Proxy(cinfo);
}

void CSoldierObject::DeInitCollision() {
  delete m_proxy;
  m_proxy = nullptr;
}

void CSoldierObject::BindLocationCollision(const ORVO::Character::CollisionData* data) {
  if (data == nullptr) return;
  CAnimObject::BindLocationCollision(data);
  if (GetCollisionInstance() != nullptr) GetCollisionInstance()->SetCollisionId(HitShapeGroup(m_agent.GetTeam()));
}

void CSoldierObject::SetTeam(int32_t team) {
  m_agent.SetTeam(team);
  if (m_proxy != nullptr) m_proxy->SetCollisionId(ProxyCollisionId(team));
  if (GetCollisionInstance() != nullptr) GetCollisionInstance()->SetCollisionId(HitShapeGroup(team));
}

void CSoldierObject::SetCollisionId(uint32_t id) {
  CAnimObject::SetCollisionId(id);
  if (m_proxy != nullptr) m_proxy->SetCollisionId(id);
}

// ---------------------------------------------------------------- per frame

void CSoldierObject::SetWorldRegistrationPolicy() {
  if (m_proxy == nullptr) return;
  const bool alive = m_agent.GetHealthController().GetHealth() > 0.0f;
  if (const AI::RuntimeRig::IRigInstance* rig = m_agent.GetRigController().GetRig()) {
    // A melee rig leaves the soldier on the terrain, any other holds him where it
    // puts him; he collides with the player while alive on a rig that asks for it.
    const bool snap = alive && (rig->GetFlags() & AI::RuntimeRig::RigFlags::kPlayerCollision) != 0;
    m_proxy->SetState(rig->GetType() == kMeleeRigType ? Physics::Character::Proxy::sm_stateSnapToTerrain
                                                      : Physics::Character::Proxy::sm_stateKeyFramed,
                      snap ? Physics::Character::Proxy::kPlayerOnly : Physics::Character::Proxy::kNoCollision);
    return;
  }
  // Without a rig every soldier snaps to the terrain, except one hanging from his
  // parachute, whose descent places him; the living collide with the player.
  m_proxy->SetState(m_parachuting ? Physics::Character::Proxy::sm_stateKeyFramed
                                  : Physics::Character::Proxy::sm_stateSnapToTerrain,
                    alive ? Physics::Character::Proxy::kPlayerOnly : Physics::Character::Proxy::kNoCollision);
}

void CSoldierObject::BeginUpdate(float dt) {
  SetWorldRegistrationPolicy();
  const float seconds = dt * kSecondsPerTick;
  CAnimObject::BeginUpdate(dt);
  if (m_proxy != nullptr) SetGroundSurfaceType(static_cast<uint16_t>(m_proxy->GetSurfaceSoundIndex() < 0
                                                                          ? GetGroundSurfaceType()
                                                                          : m_proxy->GetSurfaceSoundIndex()));
  m_fader.Update(seconds);
  WeaponUpdate(dt);
  if (m_hitBurstTimer > 0.0f) m_hitBurstTimer -= seconds;
  if (m_hitBurstTimer < 0.0f) {
    m_hitBurstTimer = 0.0f;
    m_hitBurstCount = 0;
  }
  if (m_compassBead == -1) {
    if (hud::Compass* compass = ActiveCompass()) {
      m_compassBead = compass->AddCompassBead(this, GetTeam() == kAxis ? kAxisBead : kOtherBead,
                                              SceneNode::GetPosition(), 0, this);
    }
  }
  HavokUpdate(dt);
  UpdateAccuracy();
}

void CSoldierObject::UpdateAnimation(float dt) {
  m_lipSync.Update();
  CVector3 position;
  float heading = 0.0f;
  m_animation.Update(dt * kSecondsPerTick, position, heading, m_agent.GetRigController().GetRig() != nullptr);
  SetPosition(position);
  SetOrientation(heading);
}

void CSoldierObject::HavokUpdate(float dt) {
  if (m_ragdollEnabled || m_proxy == nullptr) return;
  CVector3 target = SceneNode::GetPosition();
  if (m_parachuting) ProcessChuteDynamics(dt, target);
  m_proxy->Update(dt * kSecondsPerTick, target);
  if (m_proxy->GetMotionState() == Physics::Character::Proxy::sm_stateKeyFramed) {
    SetPosition(target);
  } else {
    CVector3 position;
    m_proxy->GetPosition(position);
    SetPosition(position);
  }
  UpdateParachute(dt);
}

void CSoldierObject::PostUpdate(float dt) {
  CAnimObject::PostUpdate(dt);
  m_lastFrameTime = dt;
  if (m_fader.AreFading() && !m_deathDropDone && m_fader.HalfDone()) DeathDrop();
  const bool drawn = g_cheats.flags[SCheatFlags::kInvisibleSoldiers] == 0;
  if (m_pBodyNode != nullptr) m_pBodyNode->m_drawEnabled = drawn;
  if (m_pHeadNode != nullptr) {
    m_pHeadNode->m_drawEnabled = drawn;
    m_pHeadNode->m_transform = GetTMLocalToWorld();
  }
  FollowJoints();
  UpdateMarkerSprite();
  UpdateHeadEffect(dt);
}

void CSoldierObject::UpdateHeadEffect(float dt) {
  const kestrel::game::Services& services = kestrel::game::g_services;
  const uint32_t effect = services.levelDataCrc != nullptr ? services.levelDataCrc(kHeadEffectField) : 0;
  if (effect == 0 || m_headEffectTimer > 0.0f ||
      m_agent.GetHealthController().GetLifeState() == AI::Life::Health::kDead) {
    m_headEffectTimer -= dt * kSecondsPerTick;
    return;
  }
  m_headEffectTimer = MathFunRandomReal(1.0f, 2.5f);
  SceneNode* system = CPSManager::Create(effect, true);
  if (system == nullptr) return;
  const int joint = GetSkeleton()->FindJoint("JO_head");
  if (const CMatrix* jointMatrix = GetSkeleton()->GetMatrix(joint)) {
    system->Attach(*this, InheritFromParent::All, *jointMatrix);
  }
}

void CSoldierObject::GetCentroid(CVector3& centroid) const {
  if (m_proxy != nullptr) {
    m_proxy->GetCentroid(centroid);
    return;
  }
  centroid = SceneNode::GetPosition();
}

void CSoldierObject::RemoveCompassBead() {
  hud::Compass* compass = ActiveCompass();
  if (m_compassBead != -1 && compass != nullptr) compass->RemoveCompassBead(this);
}

bool CSoldierObject::GetLookMatrix(CMatrix& out) const {
  const ORVO::Character::Skeleton& skeleton = m_animation.GetPoseSkeleton();
  const CMatrix* left = skeleton.GetMatrix(skeleton.FindJoint(kLeftEyelidJoint));
  const CMatrix* right = skeleton.GetMatrix(skeleton.FindJoint(kRightEyelidJoint));
  if (left == nullptr || right == nullptr) return false;
  CMatrix eyes = *left;
  eyes.SetPos(left->GetPos() + (right->GetPos() - left->GetPos()) * 0.5f);
  out.Multiply(eyes, GetTMLocalToWorld());
  return true;
}

void CSoldierObject::GetLookAtPosition(CVector3& out) {
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  const Player* player = avatar != nullptr ? avatar->AsPlayer() : nullptr;
  const TargetableObject* view = player != nullptr ? player->GetTargetableObject() : nullptr;
  if (view != nullptr) m_lookAtPosition = view->GetVisualAimLocation(nullptr);
  out = m_lookAtPosition;
}

void CSoldierObject::ReadyActionHeadTracking(bool ready) {
  m_readyActionHeadTracking = ready;
  if (!ready) m_dialogueLookTarget[0] = m_dialogueLookTarget[1] = 0;
}

void CSoldierObject::EnterLightVolume(unsigned short id) {
  CAnimObject::EnterLightVolume(id);
  for (const Attachment& slot : m_attachments) {
    if (slot.object != nullptr && (slot.flags & Attachment::kHidden) == 0) slot.object->EnterLightVolume(id);
  }
}

void CSoldierObject::ExitLightVolume(unsigned short id) {
  CAnimObject::ExitLightVolume(id);
  for (const Attachment& slot : m_attachments) {
    if (slot.object != nullptr && (slot.flags & Attachment::kHidden) == 0) slot.object->ExitLightVolume(id);
  }
}

// ---------------------------------------------------------------- billboard

void CSoldierObject::InitBillboard(uint32_t type) {
  if (type == 0 || m_billboard) return;
  m_billboardType = type;
  CStaticObject* billboard = StaticObjectFactory::AllocateStaticObject(type, 0, -1, nullptr, nullptr, -1);
  if (billboard == nullptr) return;
  billboard->Init();
  billboard->StaticObjectSetDrawEnabled(false);
  CScene::g_scene.Add(*billboard, nullptr);
  m_billboard = billboard;
}

void CSoldierObject::DrawNPCBillboard(CDrawContext& drawContext) {
  CStaticObject* billboard = m_billboard.Get();
  const CCamera* camera = drawContext.GetCamera();
  if (billboard == nullptr || camera == nullptr) return;
  CVector3 forward;
  camera->GetForward(forward);
  const CVector3 front = -forward;
  const CVector3 up(0.0f, 0.0f, 1.0f);
  CVector3 right = front.Cross(up);
  right.SetLength(1.0f);
  CMatrix matrix(true);
  matrix.SetRight(right);
  matrix.SetFront(front);
  matrix.SetUp(up);
  matrix.SetPos(SceneNode::GetPosition());
  billboard->SetTMLocalToWorld(matrix);
  billboard->StaticObjectSetDrawEnabled(true);
}

void CSoldierObject::HideNPCBillboardMesh() {
  if (CStaticObject* billboard = m_billboard.Get()) billboard->StaticObjectSetDrawEnabled(false);
}

void CSoldierObject::PreMeshDraw(ORVO::Anim::Pose::Mesh&) {
  if (!m_hideParachutePack || m_pBodyNode == nullptr) return;
  if (ORVO::Anim::Pose::Mesh* body = m_pBodyNode->GetCurrentMesh().Get()) body->Hide(kParachutePart);
}

void CSoldierObject::PostMeshDraw(ORVO::Anim::Pose::Mesh&) {
  if (!m_hideParachutePack || m_pBodyNode == nullptr) return;
  if (ORVO::Anim::Pose::Mesh* body = m_pBodyNode->GetCurrentMesh().Get()) body->Show(kParachutePart);
}

// ---------------------------------------------------------------- events

bool CSoldierObject::HandleEventOrMessage(IEvent& event) {
  switch (event.GetUID()) {
    case DamageEvent::kUID: {
      const DamageEvent& damage = static_cast<DamageEvent&>(event);
      AI::EncounterManager::RegisterSoldierDamaged(GetTeam(), damage, damage.GetHitDirection());
      m_agent.GetHealthController().HandleEvent(event, m_agent);
      return true;
    }
    case AI::HealEvent::kUID:
      m_agent.GetHealthController().HandleEvent(event, m_agent);
      return true;
    case AI::NpcDiedEvent::kUID: {
      // The death voice is not played for a soldier removed by its squad or sent back
      // to its spawner; the death matrix is kept either way.
      const DamageEvent::EDamageType type = static_cast<AI::NpcDiedEvent&>(event).GetKillingDamage().GetDamageType();
      if (type != DamageEvent::kVanish && type != DamageEvent::kSendBackToSpawner) {
        AI::DialogueManager::PlayAID(AI::DialogueManager::kDeath, this);
      }
      m_deathMatrix = GetTMLocalToWorld();
      return true;
    }
    case kAddObjectiveBeadEvent: {
      const kestrel::be_u32* kind = kestrel::ToHost<const kestrel::be_u32>(event.GetData());
      hud::Compass* compass = ActiveCompass();
      if (compass != nullptr && kind != nullptr) {
        compass->AddCompassBead(this, static_cast<int32_t>(static_cast<uint32_t>(*kind)), SceneNode::GetPosition(), 0,
                                this);
      }
      return true;
    }
    case kRemoveObjectiveBeadEvent:
      if (hud::Compass* compass = ActiveCompass()) compass->RemoveCompassBead(this);
      return true;
    case kAttachSoldierEvent:
      AttachToNodeAt(event.GetData());
      return true;
    case kSetSoldierStateEvent: {
      const SetStateData* data = kestrel::ToHost<const SetStateData>(event.GetData());
      if (data == nullptr) return true;
      m_agent.SetRequestWord(0, data->words[0]);
      m_agent.SetRequestWord(1, data->words[1]);
      m_agent.SetRequestByte(0);
      if (data->interrupt != 0) m_agent.InterruptAI(0);
      return true;
    }
    case kAttachParachuteEvent: {
      // The data names the parachute: only a live smart object is taken.
      SmartObject::Instance* parachute = SmartObject::Manager::FindInstanceAt(event.GetData());
      if (parachute == nullptr) return true;
      m_parachute.Set(parachute);
      AttachParachute();
      return true;
    }
    default:
      return false;
  }
}

void CSoldierObject::AttachToNodeAt(uint32_t address) {
  SceneNode* node = CScene::g_scene.FindNodeAt(address);
  if (node == nullptr) return;
  // Never under himself or anything he carries.
  for (const SceneNode* above = node; above != nullptr; above = above->GetParent()) {
    if (above == this) return;
  }
  CScene::g_scene.Attach(*this, *node, InheritFromParent::All, KeepTransform::Local, CMatrix(true));
}

void CSoldierObject::TriggerScriptEvent(int event, void* data) {
  switch (event) {
    case kDeathDropEvent:
      if (!m_deathDropDone) DeathDrop();
      return;
    case kDeployParachuteEvent:
      // The drop begins: the soldier comes down on the parachute.
      DeployParachute();
      if (m_parachute.Get() != nullptr && !m_parachuteLanded) m_parachuting = true;
      return;
    case kDetachParachuteEvent:
      DetachParachute();
      return;
    default:
      CAnimObject::TriggerScriptEvent(event, data);
  }
}

// ---------------------------------------------------------------- hits

CSoldierObject::LocationEffect CSoldierObject::GetLocationEffect(int32_t hitLocation) {
  switch (hitLocation) {
    case DamageEvent::kHeadFromBehind:
    case DamageEvent::kHead:
      return {kHeadFactor, 0};
    case DamageEvent::kWristL:
    case DamageEvent::kElbowL:
    case DamageEvent::kShoulderL:
      return {kArmFactor, 1};
    case DamageEvent::kWristR:
    case DamageEvent::kElbowR:
    case DamageEvent::kShoulderR:
      return {kArmFactor, 2};
    case DamageEvent::kAnkleL:
    case DamageEvent::kKneeL:
    case DamageEvent::kHipL:
      return {kLegFactor, 3};
    case DamageEvent::kAnkleR:
    case DamageEvent::kKneeR:
    case DamageEvent::kHipR:
      return {kLegFactor, 4};
    case DamageEvent::kAbdomenFromSide:
    case DamageEvent::kAbdomen:
      return {kBodyFactor, 5};
    default:
      if (hitLocation >= 0 && hitLocation <= DamageEvent::kAbdomen) return {kBodyFactor, 6};
      return {kNoFactor, 6};
  }
}

float CSoldierObject::ApplyLocationFactor(int32_t hitLocation, float amount, bool multiplayer) {
  const kestrel::game::PlayerTuning tuning = kestrel::game::CurrentPlayerTuning();
  switch (GetLocationEffect(hitLocation).damageClass) {
    case kHeadFactor: return multiplayer ? amount : amount * tuning.headDamageFactor;
    case kArmFactor: return multiplayer ? amount : amount * tuning.armDamageFactor;
    case kLegFactor: return multiplayer ? amount : amount * tuning.legDamageFactor;
    case kBodyFactor: return amount * tuning.bodyDamageFactor;
    case kNoFactor: break;
  }
  return amount;
}

bool CSoldierObject::CheckHitLocation(CBullet& bullet, DamageEvent& event, CVector3& hitPosition,
                                      CVector3& hitNormal) {
  Physics::Character::CollisionInstance* instance = GetCollisionInstance();
  if (instance == nullptr) return false;
  CVector3 from, to;
  bullet.GetWorldRay(from, to);
  CVector3 direction = to - from;
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
  if (length > 0.0f) to += direction * (kBulletCheckExtension / length);
  float worldFraction = 1.0f;
  if (!Physics::CastRay(from, to, worldFraction, kWorldRayFilter)) worldFraction = 1.0f;
  instance->Pose(0, *GetSkeleton(), GetTMLocalToWorld());
  Physics::Character::CollisionRayCastOutput output;
  const bool hit = instance->CastRay(from, to, output);
  const float fraction = hit ? output.hit.hitFraction : 1.0f;
  if (!(fraction < 1.0f && fraction < worldFraction)) return false;
  hitPosition = from + (to - from) * fraction;
  // The box's normal is in the character's frame; the world's is the rotated one.
  hitNormal = GetTMLocalToWorld().TransformVector(CVector3(output.hit.normal.x, output.hit.normal.y, output.hit.normal.z));
  FillHitEvent(event, output.jointCrc, hitPosition, hitNormal);
  return true;
}

void CSoldierObject::DeliverDamage(DamageEvent& event) { HandleEventOrMessage(event); }

void CSoldierObject::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  const bool wasDead = m_agent.GetHealthController().GetLifeState() == AI::Life::Health::kDead;
  m_agent.SetIsUnderFire(true);
  const float attenuation = bullet.CalculateAttenuation(this);
  float amount = attenuation >= bullet.GetDamage() ? 0.0f : bullet.GetDamage() - attenuation;
  SceneNode* shooter = bullet.GetFiredBy();
  DamageEvent event;
  event.InitializeAsBulletDamage(shooter, this, amount, bullet, collision);
  CVector3 hitPosition, hitNormal;
  if (!CheckHitLocation(bullet, event, hitPosition, hitNormal)) {
    bullet.Penetrate(collision);
    // A near miss: the shooter, as the AI sees him, becomes a threat to weigh.
    const TargetableObject* view = shooter != nullptr ? shooter->GetTargetableObject() : nullptr;
    if (view != nullptr) m_agent.Targeting().EvaluatePotentialInterrupt(view, TargetingSystem::kNearMiss);
    return;
  }
  if (const CThrownBullet* thrown = bullet.AsThrown()) {
    // A grenade striking a soldier warns it without harming it; one lying at rest
    // (its danger spot placed) warns through the spot instead.
    if (thrown->GetHotSpot() == nullptr) {
      event.InitializeAsGenericDamage(shooter, this, 0.0f);
      DeliverDamage(event);
      AI::DialogueManager::PlayAID(AI::DialogueManager::kPain, this);
    }
    return;
  }
  const bool multiplayer = g_GameSettings.IsMultiplayer();
  if (m_hitBurstTimer > 0.0f) {
    ++m_hitBurstCount;
    event.SetHitCount(m_hitBurstCount);
  } else {
    event.SetHitCount(1);
  }
  const int32_t location = event.GetHitLocation();
  amount = ApplyLocationFactor(location, amount, multiplayer);
  const bool headHit = location == DamageEvent::kHead || location == DamageEvent::kHeadFromBehind;
  Player* shooterPlayer = shooter != nullptr ? shooter->AsPlayer() : nullptr;
  if (headHit && !multiplayer && GetAttachedObjectAt(kHelmetJoint) != nullptr) {
    bool pop = MathFunRandomI64(0, 99) < 20;
    if (shooter != nullptr) {
      if (shooterPlayer == nullptr) {
        const CSoldierObject* soldier = shooter->AsSoldierObject();
        if (soldier != nullptr && soldier->GetTeam() == GetTeam()) pop = false;
      } else if (GetTeam() == kAllied) {
        pop = false;
      }
      PlayImpactSound(kHelmetSurface, kBulletProjectile, hitPosition, shooterPlayer != nullptr,
                      shooterPlayer != nullptr);
    }
    if (pop) EjectHelmet(bullet.GetVelocity());
  }
  const bool helmetCheat = g_cheats.flags[SCheatFlags::kHelmetsPop] != 0;
  if (helmetCheat) EjectHelmet(bullet.GetVelocity());
  if (g_cheats.flags[SCheatFlags::kOneShotKills] != 0) amount = 1000.0f;
  if (g_cheats.flags[SCheatFlags::kHeadShotsOnly] != 0 && !headHit) amount = 0.0f;
  const bool friendlyFire = GetTeam() == kAllied && shooterPlayer != nullptr && !helmetCheat;
  if (friendlyFire) amount = 0.0f;
  event.SetAmount(amount);
  DeliverDamage(event);

  const float health = m_agent.GetHealthController().GetHealth();
  if (shooterPlayer == nullptr) {
    // A soldier's kill: the shooter calls it out.
    const CSoldierObject* killer = shooter != nullptr ? shooter->AsSoldierObject() : nullptr;
    if (killer != nullptr && health <= 0.0f) {
      if (GetTeam() == kAxis) AI::DialogueManager::PlayAID(AI::DialogueManager::kKillByAllied, killer);
      if (GetTeam() == kAllied) AI::DialogueManager::PlayAID(AI::DialogueManager::kKillByAxis, killer);
    }
    return;
  }
  // A player on a mounted gun counts no statistics and draws no blood.
  if (shooterPlayer->IsEnabled(IAvatarContext::kMountedGunFlag) || GetTeam() != kAxis || wasDead) return;
  if (!multiplayer) {
    const int player = shooterPlayer->GetPlayerIndex();
    g_GameSettings.NotifyStatAndRally(player, kStatHits, GetLocationEffect(location).statSubCategory,
                                      event.GetHitCount());
    if (headHit) AI::EncounterManager::RegisterPlayerNiceShot();
    if (health <= 0.0f) {
      g_GameSettings.NotifyStatAndRally(player, kStatKills, GameplayStatManager::MatchWeaponCRCToEnum(event.GetWeapon()),
                                        1);
      const CVector3 apart = GetPosition() - shooterPlayer->GetPosition();
      if (apart.Dot(apart) > kNiceShotDistanceSquared) {
        AI::EncounterManager::RegisterPlayerNiceShot();
      } else if (!headHit) {
        AI::EncounterManager::RegisterPlayerKilledEnemy();
      }
    }
  }
  const SClsnContact* contact = collision.GetContact(0);
  PlayImpactSound(kFleshSurface, kBulletProjectile, contact != nullptr ? contact->point : hitPosition, true, false);
  if (amount > 0.0f && FadeValue() >= 0.75f) Bleed(!wasDead, hitPosition, hitNormal);
}

void CSoldierObject::Bleed(bool wasAlive, const CVector3& hitPosition, const CVector3& hitNormal) {
  const bool died = wasAlive && m_agent.GetHealthController().GetHealth() <= 0.0f;
  AI::DialogueManager::PlayAID(died ? AI::DialogueManager::kDeath : AI::DialogueManager::kPain, this);
  const int index = MathFunGetRandomPercent() < 40 ? 3 : static_cast<int>(MathFunRandomI64(1, 3)) - 1;
  SceneNode* system = CPSManager::Create(m_bloodEffects[index], true);
  if (system != nullptr) system->SetTMLocalToWorld(BloodEffectMatrix(hitPosition, hitNormal));
}

CMatrix CSoldierObject::BloodEffectMatrix(const CVector3& position, const CVector3& normal) {
  // A zero-length axis stays as it is.
  const auto normalised = [](CVector3 v) {
    v.SetLength(1.0f);
    return v;
  };
  CVector3 front, right;
  if (std::fabs(normal.x) <= 0.9999f) {
    front = normalised(normal.Cross(CVector3(1.0f, 0.0f, 0.0f)));
    right = normalised(front.Cross(normal));
  } else {
    right = normalised(normal.Cross(CVector3(0.0f, 0.0f, 1.0f)));
    front = normalised(normal.Cross(right));
  }
  CMatrix matrix(true);
  matrix.SetRight(right);
  matrix.SetFront(front);
  matrix.SetUp(normal);
  matrix.SetPos(position);
  return matrix;
}

void CSoldierObject::EjectHelmet(const CVector3& velocity) {
  if (!m_hasHeadModel) return;
  SceneNode* old = DetachObjectAt(kHelmetJoint);
  if (old == nullptr) return;
  old->MarkForDestruction(1);
  // The thrown helmet is an object of the helmet type; a type without a definition
  // makes none (the worn one is gone all the same).
  CThrownObject* helmet = ThrowObjectFromJoint(m_helmetType, Crc(kHelmetJoint));
  if (helmet == nullptr) return;
  helmet->AddHavokListener();  // the flying helmet sounds where it strikes
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  const CVector3 unit = speed > 0.0f ? velocity * (1.0f / speed) : CVector3(0.0f, 0.0f, 0.0f);
  CVector3 direction = unit;
  direction.z = MathFunRandomReal(0.1f, 0.8f);
  const CVector3 linear = direction * MathFunRandomReal(5.0f, 15.0f);
  const float spin = MathFunRandomReal(0.0f, 2.0f);
  // (0, 0, spin) x unit.
  const CVector3 angular(-spin * unit.y, spin * unit.x, 0.0f);
  helmet->AddHavokImpulse(linear, angular);
  helmet->m_flags |= CThrownObject::kFadeOut;
}

// ---------------------------------------------------------------- attachments

int CSoldierObject::GetAttachPoint(const char* name) const {
  const uint32_t crc = Crc(name);
  for (int slot = 0; slot < kNumAttachments; ++slot) {
    if (m_attachments[slot].name == crc) return slot;
  }
  return -1;
}

int CSoldierObject::GetFreeAttachedObjectsSlot() const {
  for (int slot = 0; slot < kNumAttachments; ++slot) {
    if (m_attachments[slot].name == 0) return slot;
  }
  return -1;
}

SceneNode* CSoldierObject::GetAttachedObjectAt(const char* name) const {
  const int slot = GetAttachPoint(name);
  return slot >= 0 ? m_attachments[slot].object : nullptr;
}

bool CSoldierObject::AttachObject(CStaticObject* object, const char* name, int gripId) {
  return AttachObject(static_cast<SceneNode*>(object), name, static_cast<uint32_t>(gripId));
}

bool CSoldierObject::AttachObject(SceneNode* object, const char* name, uint32_t gripId) {
  CStaticMesh* mesh = MeshOf(object);
  if (mesh == nullptr || mesh->GetImage() == nullptr) return false;
  if (GetAttachPoint(name) >= 0) return false;
  const int index = GetFreeAttachedObjectsSlot();
  if (index < 0) return false;
  Attachment& slot = m_attachments[index];
  slot = Attachment{};
  slot.object = object;
  slot.name = Crc(name);
  slot.jointMatrix = GetSkeleton()->GetMatrix(GetSkeleton()->FindJoint(name));
  if (slot.jointMatrix == nullptr) {
    slot = Attachment{};
    return false;
  }
  object->Attach(*this, InheritFromParent::All, *slot.jointMatrix);
  if (gripId == 0) return true;
  CMatrix grip;
  if (!FindMeshAttachPoint(mesh, gripId, grip)) return true;
  slot.flags |= Attachment::kOffsetValid;
  slot.offset.FastInverse(grip);
  CMatrix local;
  local.Multiply(slot.offset, *slot.jointMatrix);
  object->SetTMLocalToParent(local);
  return true;
}

bool CSoldierObject::AttachObject(uint32_t type, const char* name, uint32_t gripId) {
  CStaticObject* object = StaticObjectFactory::AllocateStaticObject(type, 8, -1, nullptr, nullptr, -1);
  if (object == nullptr) return false;
  object->Init();
  if (AttachObject(static_cast<SceneNode*>(object), name, gripId)) return true;
  StaticObjectFactory::DeallocateStaticObject(object);
  return false;
}

SceneNode* CSoldierObject::DetachObjectAt(const char* name) {
  const int index = GetAttachPoint(name);
  if (index < 0) return nullptr;
  Attachment& slot = m_attachments[index];
  if (index == m_emitterSlot) m_emitterActive = false;
  SceneNode* object = slot.object;
  if (object != nullptr && object->GetParent() == this) object->Detach();
  slot = Attachment{};
  return object;
}

void CSoldierObject::SetObjectDrawn(SceneNode* object, bool drawn) {
  if (object == nullptr) return;
  if (CStaticObject* staticObject = object->AsStaticObject()) staticObject->StaticObjectSetDrawEnabled(drawn);
}

bool CSoldierObject::IsObjectDrawn(const SceneNode* object) {
  const CStaticObject* staticObject = object != nullptr ? object->AsStaticObject() : nullptr;
  return staticObject != nullptr && staticObject->StaticObjectGetDrawEnabled();
}

void CSoldierObject::FollowJoints() {
  for (Attachment& slot : m_attachments) {
    if (slot.object == nullptr) continue;
    if ((slot.flags & Attachment::kHidden) != 0) {
      SetObjectDrawn(slot.object, false);
      continue;
    }
    if (slot.jointMatrix != nullptr) {
      CMatrix local = *slot.jointMatrix;
      if ((slot.flags & Attachment::kOffsetValid) != 0) local.Multiply(slot.offset, *slot.jointMatrix);
      slot.object->SetTMLocalToParent(local);
    }
    SetObjectDrawn(slot.object, true);
  }
}

// ---------------------------------------------------------------- weapons

CWeapon* CSoldierObject::GetWeaponSlot(int slot) const {
  return slot >= 0 && slot < kNumWeaponSlots ? m_weapons[slot] : nullptr;
}

bool CSoldierObject::IsOneOfMyWeapons(const SceneNode* object) const {
  for (const CWeapon* weapon : m_weapons) {
    if (weapon != nullptr && static_cast<const SceneNode*>(weapon) == object) return true;
  }
  return false;
}

void CSoldierObject::SetWeaponSlot(int slot, uint32_t weaponId) {
  if (weaponId == 0 || slot < 0 || slot >= kNumWeaponSlots) return;
  // A player weapon's definition first, then the enemy weapon's.
  const WeaponProperties* properties = PlayerWeaponObject::FindDefinition(weaponId);
  if (properties == nullptr) properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(weaponId));
  if (properties == nullptr) return;
  CWeapon::InitStruct init;
  init.weaponId = weaponId;
  init.properties = properties;
  init.owner = this;
  init.initialAmmo = 999;
  CWeapon* weapon = CWeapon::Create(init);
  if (weapon == nullptr) return;
  // A weapon already in the slot is given up to the weapon pool's destruction.
  if (m_weapons[slot] != nullptr) CWeaponFactory::DestroyWeapon(m_weapons[slot]);
  m_weapons[slot] = weapon;
}

void CSoldierObject::ClearWeaponSlot(int slot) {
  if (slot < 0 || slot >= kNumWeaponSlots) return;
  if (m_weapons[slot] != nullptr) CWeaponFactory::DestroyWeapon(m_weapons[slot]);
  m_weapons[slot] = nullptr;
}

void CSoldierObject::SetupNpcWeapons() {
  CWeapon* primary = m_weapons[kPrimaryWeapon];
  if (primary == nullptr) return;
  const char* hand = (primary->GetProperties().handFlags & 1) != 0 ? kRightHand : kLeftHand;
  SceneNode* held = DetachObjectAt(hand);
  if (held != nullptr && !IsOneOfMyWeapons(held)) held->MarkForDestruction(1);
  AttachObject(static_cast<SceneNode*>(primary), hand, kHandGrip);
  SetBulletEmitter(primary, hand);
  if (CWeapon* grenade = m_weapons[kGrenade]) {
    AttachObject(static_cast<SceneNode*>(grenade), kThrowable, kThrowableGrip);
    SetBulletEmitter(grenade, kThrowable);
    HideThrowWeapon(true);
  }
}

void CSoldierObject::SetBulletEmitter(CWeapon* weapon, const char* name) {
  const int index = GetAttachPoint(name);
  if (weapon == nullptr || index < 0 || m_attachments[index].object == nullptr) return;
  const uint32_t muzzleId = weapon->GetWeaponId() == kThrowableMuzzleWeapon ? kThrowableGrip : CWeapon::kMuzzleMarker;
  CMatrix muzzle;
  if (!FindMeshAttachPoint(weapon->GetProperties().mesh, muzzleId, muzzle)) {
    m_emitterSlot = 0;
    m_emitterActive = false;
    return;
  }
  m_emitterSlot = index;
  CMatrix offset(true);
  if ((m_attachments[index].flags & Attachment::kOffsetValid) != 0) offset = m_attachments[index].offset;
  m_emitterOffset.Multiply(muzzle, offset);
  m_emitterActive = true;
}

void CSoldierObject::GetBulletEmitterMatrix(CMatrix& out) const {
  if (!m_emitterActive || m_emitterSlot < 0 || m_emitterSlot >= kNumAttachments) return;
  const Attachment& slot = m_attachments[m_emitterSlot];
  if (slot.object == nullptr || slot.jointMatrix == nullptr) return;
  CMatrix inSoldier;
  inSoldier.Multiply(m_emitterOffset, *slot.jointMatrix);
  out.Multiply(inSoldier, GetTMLocalToWorld());
}

void CSoldierObject::HideWeapon(bool hide) {
  const uint32_t first = m_agent.GetRequestWord(0);
  const uint32_t second = m_agent.GetRequestWord(1);
  if (((first == kHangingRequest1 || first == kHangingRequest2) && second != kStillFacingRequest) ||
      first == kHiddenWeaponRequest1 || first == kHiddenWeaponRequest2) {
    hide = true;
  }
  const int index = GetAttachPoint(kRightHand);
  if (index < 0) return;
  if (hide) {
    m_attachments[index].flags |= Attachment::kHidden;
  } else {
    m_attachments[index].flags &= static_cast<uint8_t>(~Attachment::kHidden);
  }
}

void CSoldierObject::HideThrowWeapon(bool hide) {
  const int index = GetAttachPoint(kThrowable);
  if (index < 0) return;
  if (hide) {
    m_attachments[index].flags |= Attachment::kHidden;
  } else {
    m_attachments[index].flags &= static_cast<uint8_t>(~Attachment::kHidden);
  }
}

void CSoldierObject::RemoveAndDestroyWeapons() {
  for (const char* name : kCarryPoints) {
    SceneNode* object = DetachObjectAt(name);
    if (object != nullptr && !IsOneOfMyWeapons(object)) object->MarkForDestruction(1);
  }
  for (int slot = 0; slot < kNumWeaponSlots; ++slot) ClearWeaponSlot(slot);
}

void CSoldierObject::WeaponUpdate(float) {
  if (m_weapons[kPrimaryWeapon] != nullptr) m_lastWeaponPosition = m_weapons[kPrimaryWeapon]->GetTMLocalToWorld().GetPos();
}

// ---------------------------------------------------------------- death drop

CVector3 CSoldierObject::DropVelocity(const CVector3& previous, const CVector3& current, float frames) {
  if (frames <= 0.0f) return CVector3(0.0f, 0.0f, 0.0f);
  CVector3 velocity = (current - previous) * (1.0f / (frames * kSecondsPerTick));
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  if (speed > kMaxDropSpeed) velocity = velocity * (kMaxDropSpeed / speed);
  return velocity;
}

void CSoldierObject::DeathDrop() {
  DropDumpObject();
  RemoveAndDestroyWeapons();
  m_deathDropDone = true;
}

void CSoldierObject::DropDumpObject() {
  CVector3 position = m_deathMatrix.GetPos();
  if (position.x * position.x + position.y * position.y + position.z * position.z < 0.000001f) {
    m_deathMatrix = GetTMLocalToWorld();
    position = m_deathMatrix.GetPos();
  }
  GroundPoint(position);
  position.z += 0.1f;
  m_deathMatrix.SetPos(position);
  bool dropped = false;
  if (m_onDeathDrop != 0) {
    MarkDrop(CreateDumpObject(m_deathMatrix, m_onDeathDrop, true, true, nullptr, 0, 0, false, nullptr, true, -1));
    dropped = true;
  } else {
    dropped = DropRandomDumpObject(m_deathMatrix);
  }
  CWeapon* weapon = m_weapons[kPrimaryWeapon];
  if (dropped || weapon == nullptr) return;
  // The weapon is dropped as the pickup its enemy-weapon record names; a weapon
  // without one drops nothing.
  const uint32_t pickup = WeaponPickupType(weapon);
  if (pickup == 0) return;
  const CMatrix& weaponMatrix = weapon->GetTMLocalToWorld();
  if (weaponMatrix.GetPos().z >= position.z) {
    const CVector3 velocity = DropVelocity(m_lastWeaponPosition, weaponMatrix.GetPos(), m_lastFrameTime);
    MarkDrop(CreateDumpObject(weaponMatrix, pickup, false, true, nullptr, 0, 4, false, &velocity, true, -1));
  } else {
    MarkDrop(CreateDumpObject(m_deathMatrix, pickup, false, true, nullptr, 0, 4, false, nullptr, true, -1));
  }
}

bool CSoldierObject::DropRandomDumpObject(const CMatrix& matrix) {
  const int32_t team = GetTeam();
  const uint32_t side = team == kAllied ? kestrel::game::kDropSideAllied : (team == kAxis ? kestrel::game::kDropSideAxis : 0);
  const kestrel::game::Services& services = kestrel::game::g_services;
  const auto ammunition = [&]() { return services.levelDropItem != nullptr ? services.levelDropItem(side, 0) : 0u; };
  uint32_t item = 0;
  int32_t amount = 0;
  int32_t powerupType = 0;
  switch (services.levelWeightedDrop != nullptr ? services.levelWeightedDrop(side) : 0) {
    case 1: {
      const float fraction = kestrel::game::CurrentPlayerTuning().dropFraction;
      item = kHealthDropType;
      amount = static_cast<int32_t>(100.0f * (fraction < 0.1f ? 0.1f : (fraction > 1.0f ? 1.0f : fraction)));
      powerupType = 1;
      break;
    }
    case 2: {
      SceneNode* avatar = CScene::g_scene.GetAvatar(0);
      const IAvatarContext* context = avatar != nullptr ? avatar->AsAvatarContext() : nullptr;
      const CWeapon* grenade = context != nullptr ? context->GetGrenadeWeapon() : nullptr;
      if (grenade == nullptr) return false;
      item = grenade->GetWeaponId();
      amount = 1;
      powerupType = 11;
      break;
    }
    case 3: {
      // A soldier whose weapon the player can use drops the weapon rather than
      // ammunition for it.
      const uint32_t pickup = WeaponPickupType(m_weapons[kPrimaryWeapon]);
      if (pickup != 0 && PlayerWeaponObject::FindDefinition(pickup) != nullptr) return false;
      item = ammunition();
      powerupType = 3;
      break;
    }
    case 4:
      item = ammunition();
      powerupType = 3;
      break;
    default:
      break;
  }
  if (item != 0) {
    MarkDrop(CreateDumpObject(matrix, item, false, false, nullptr, amount, powerupType, false, nullptr, true, -1));
  }
  return true;
}

void CSoldierObject::MarkDrop(CStaticObject* item) const {
  if (item != nullptr && GetTeam() == kAxis) item->SetAxisDrop(true);
}

uint32_t CSoldierObject::WeaponPickupType(const CWeapon* weapon) {
  if (weapon == nullptr) return 0;
  ResourceManager::EnemyWeaponHandler* handler = CWeapon::GetEnemyWeaponHandler();
  const ResourceManager::EnemyWeaponDefStruct* record =
      handler != nullptr ? handler->FindDefinition(weapon->GetWeaponId()) : nullptr;
  return record != nullptr ? record->droppedPlayerWeapon : 0;
}

// ---------------------------------------------------------------- checkpoints

uint32_t CSoldierObject::RestoreHandlerId() { return Crc("CSoldierObject"); }

void CSoldierObject::RegisterCheckpoints() { CheckpointMgr::RegisterRestoreHandler(RestoreHandlerId(), &FindSoldier); }

int32_t CSoldierObject::GetCheckpointIndex() const {
  GameObjectFactory& pool = IAnimObjectFactory::GetSingleton()->GetSoldierPool();
  for (int32_t index = 0; index < pool.GetCapacity(); ++index) {
    if (SoldierSlotObject(index) == static_cast<const IGameObject*>(this)) return index;
  }
  return -1;
}

void CSoldierObject::SaveState() {
  Command command{RestoreHandlerId(), GetCheckpointIndex()};
  command.SerializeValue(g_GameSettings);
  SerializeState(false);
}

void CSoldierObject::RestoreState(const Command&) { SerializeState(true); }

void CSoldierObject::GroundPoint(CVector3& position) {
  AI::Pathfinding::PathfinderManager::Instance()->GetClosestPointAndPathNode(position);
  Physics::SnapPositionToEnvironment(position, 2.0f, 19);
}

void CSoldierObject::CheckpointPlacement(CVector3& position, float& orientation) const {
  const AI::RuntimeRig::IRigInstance* rig = m_agent.GetRigController().GetRig();
  if (m_parachute.Get() == nullptr && rig != nullptr && rig->GetType() == kCheckpointRigType) {
    // Just in front of the rig, facing as it does.
    CQuaternion rotation;
    rig->GetRotation(rotation);
    CMatrix matrix(true);
    rotation.GetMatrix(matrix);
    rig->GetPosition(position);
    position += matrix.GetFront() * 0.1f;
    orientation = rig->GetOrientation();
    return;
  }
  // Standing on the ground under him.
  GroundPoint(position);
}

void CSoldierObject::SerializeState(bool restoring) {
  CGameSettings& settings = g_GameSettings;
  // A soldier whose death has begun stays dead through a restore, as his health does:
  // his body keeps where it lies and what the death has done (his drop, his ragdoll).
  const bool deathBegun = restoring && m_agent.IsDeathQueued();
  const bool dropDone = m_deathDropDone;
  const bool ragdollEnabled = m_ragdollEnabled;
  settings.SerializeValue(m_hitBurstTimer);
  settings.SerializeValue(m_hitBurstCount, 32);
  settings.SerializeValue(m_spareSavedFloat);
  settings.SerializeValue(m_headTracking);
  settings.SerializeValue(m_lookAtPosition);
  settings.SerializeValue(m_aimEnabled);
  settings.SerializeValue(m_deathDropDone);
  settings.SerializeValue(m_ragdollEnabled);
  settings.SerializeValue(m_headEffectTimer);
  settings.SerializeValue(m_parachuting);
  settings.SerializeValue(m_hideParachutePack);
  settings.SerializeValue(m_parachuteVelocity);
  settings.SerializeValue(m_lookAtTargetUsed);
  if (deathBegun) {
    m_deathDropDone = dropDone;
    m_ragdollEnabled = ragdollEnabled;
  }
  unsigned int collisionId = GetCollisionId();
  settings.SerializeValue(collisionId, 16);
  // The saved collision id is the field's only: the proxy keeps the one it has.
  if (restoring) CAnimObject::SetCollisionId(collisionId);

  CVector3 position = SceneNode::GetPosition();
  float orientation = GetOrientation();
  if (!restoring) CheckpointPlacement(position, orientation);
  settings.SerializeValue(position);
  settings.SerializeValue(orientation);
  if (restoring && !deathBegun) {
    SetPosition(position);
    SetOrientation(orientation);
  }

  float health = m_agent.GetHealthController().GetHealth();
  settings.SerializeValue(health);
  bool sentBack = false;
  if (restoring) {
    const float current = m_agent.GetHealthController().GetHealth();
    DamageEvent event;
    if (health <= 0.0f) {
      event.InitializeAsSendBackToSpawnerDamage();
      m_agent.GetHealthController().HandleEvent(event, m_agent);
      sentBack = true;
    } else if (current != health) {
      event.InitializeAsGenericDamage(nullptr, nullptr, current - health);
      m_agent.GetHealthController().HandleEvent(event, m_agent);
    }
  }

  SerializeParachute(restoring);

  bool dying = m_agent.GetIsDying();
  settings.SerializeValue(dying);
  if (restoring && dying) m_agent.RemoveFromEncounter();

  // Where the locomotion solvers last asked the animation to put the soldier.
  CVector3 requestedPosition = m_animation.GetNpcPosition();
  float requestedHeading = m_animation.GetNpcHeading();
  settings.SerializeValue(requestedPosition);
  settings.SerializeValue(requestedHeading);
  if (restoring) m_animation.RestoreNpcPositionOrientation(requestedPosition, requestedHeading);

  // A soldier that was dead at the checkpoint goes: its spawner would make it again.
  if (sentBack) MarkForDestruction(1);
}

void CSoldierObject::SerializeSaveData() {
  CGameSettings& settings = g_GameSettings;
  const bool reading = settings.SerializingIn();
  unsigned int collisionId = GetCollisionId();
  settings.SerializeValue(collisionId, 8);
  CVector3 position = SceneNode::GetPosition();
  settings.SerializeValue(position.x);
  settings.SerializeValue(position.y);
  settings.SerializeValue(position.z);
  float orientation = GetOrientation();
  settings.SerializeValue(orientation);
  SetPosition(position);
  SetOrientation(orientation);
  if (reading) CAnimObject::SetCollisionId(collisionId);
  CWeapon* weapon = m_weapons[kPrimaryWeapon];
  SceneNode* prop = GetAttachedObjectAt(kPropJoint);
  bool hasWeapon = weapon != nullptr;
  bool hasProp = prop != nullptr;
  settings.SerializeValue(hasWeapon);
  settings.SerializeValue(hasProp);
  if (hasWeapon) {
    bool drawn = weapon != nullptr && IsObjectDrawn(weapon);
    settings.SerializeValue(drawn);
    if (reading) SetObjectDrawn(weapon, drawn);
  }
  if (hasProp) {
    bool drawn = prop != nullptr && IsObjectDrawn(prop);
    settings.SerializeValue(drawn);
    if (reading) SetObjectDrawn(prop, drawn);
  }
}
