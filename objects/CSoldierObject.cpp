// The soldier's life cycle, his per-frame update, his far billboard and the events he
// acts on. His hits, weapons, death with its drops and checkpoints, and parachute
// live beside this file (CSoldierObjectHits.cpp, CSoldierObjectWeapons.cpp,
// CSoldierObjectDeath.cpp, CSoldierObjectParachute.cpp).

#include "objects/CSoldierObject.h"

#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "effects/CPSManager.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/GameplayStatManager.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "objects/CCharacterObject.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/DialogueManager.h"
#include "objects/DumpObjects.h"
#include "objects/EncounterManager.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/LODManager.h"
#include "objects/LookAtTargets.h"
#include "objects/ObjectSteps.h"
#include "objects/StaticObjectFactory.h"
#include "platform/arena/ConsoleAddress.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CRigidRenderNode.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/RenderNodeFactory.h"
#include "scene/CCollision.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/DamageEvent.h"
#include "scene/HealthEvent.h"
#include "scene/IAvatarContext.h"
#include "scene/NpcDiedEvent.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ProximityManagement.h"
#include "world/CharacterMotion.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace {

// The data word of an event the soldier handles: a data event's own word, or the
// console address of what a script message or script event points to (the records
// and scene nodes the sequences send are arena objects; a pointer the console could
// not address gives 0, no data).
uint32_t DataWordOf(const IEvent& event) {
  const void* payload = nullptr;
  if (const BSMessageEvent* message = event.AsBSMessageEvent()) {
    payload = message->GetPayload();
  } else if (const BSScriptEvent* script = event.AsBSScriptEvent()) {
    payload = script->GetPayload();
  } else {
    return event.GetData();
  }
  return payload != nullptr && kestrel::IsConsoleAddressable(payload) ? kestrel::ToConsole(payload) : 0;
}

// The active display's compass (objects/ObjectSteps.h): a bead for the soldier, its
// index or -1 without one; removing his beads.
int32_t AddCompassBead(CSoldierObject& soldier, int32_t kind) {
  const auto add = kestrel::objects::g_steps.addCompassBead;
  return add != nullptr ? add(&soldier, kind, soldier.SceneNode::GetPosition(), 0, &soldier) : -1;
}

void RemoveCompassBeads(const CSoldierObject& soldier) {
  if (kestrel::objects::g_steps.removeCompassBead != nullptr) kestrel::objects::g_steps.removeCompassBead(&soldier);
}

// The AI's agent for a new soldier (objects/ObjectSteps.h); null without the AI.
ISoldierAgent* MakeAgent() {
  const auto make = kestrel::objects::g_steps.makeSoldierAgent;
  return make != nullptr ? make() : nullptr;
}

// Joints and mesh parts the soldier uses by name.
constexpr const char* kChestJoint = "JO_thoracic";
constexpr const char* kLeftEyelidJoint = "JO_eyeLid_L";
constexpr const char* kRightEyelidJoint = "JO_eyeLid_R";
constexpr const char* kParachutePart = "parachuteShape";  // the pack on the body mesh
// Player statistics: allied soldiers lost, and those of them lost from the player's
// squad.
constexpr int kStatAlliesLost = 9;
constexpr int kStatSquadMatesLost = 11;
// The rig type of a melee rig (the CRC-32 of "Melee").
const uint32_t kMeleeRigType = ZQ::CRC32::CalcString("Melee");

}  // namespace

// ---------------------------------------------------------------- life cycle

CSoldierObject::CSoldierObject() : m_agent(MakeAgent()) {
  m_lipSync.InitFilterData(this, this);
  AllocateBodyNode();
  IRenderNode* head = RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kSkinnedRenderNode);
  m_pHeadNode = head != nullptr ? head->AsSkinnedRenderNode() : nullptr;
}

CSoldierObject::~CSoldierObject() {
  if (m_lookAtTarget != nullptr) {
    if (CinematicTools::ILookAtTargetHolder* holder = CinematicTools::ILookAtTargetHolder::s_holder) {
      holder->Remove(*m_lookAtTarget);
    }
    delete m_lookAtTarget;
    m_lookAtTarget = nullptr;
  }
  DisableRagDoll();
  if (m_agent != nullptr && m_agent->IsDying() && !g_GameSettings.IsMultiplayer() && m_agent->GetTeam() == kAllied) {
    // Allied soldiers lost in the level, and those of them lost from the player's squad.
    if (GameplayStatManager* stats = g_GameSettings.GetLevelStatsSP()) {
      stats->Notify(kStatAlliesLost, 0, 1);
      if (IsInPlayerSquad()) stats->Notify(kStatSquadMatesLost, 0, 1);
    }
  }
  if (m_agent != nullptr) m_agent->ClearActions();
  RemoveAndDestroyWeapons();
  // A compass bead never outlives the soldier it follows.
  RemoveCompassBeads(*this);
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

void* CSoldierObject::AsKind(const SceneNodeKind& kind) {
  if (&kind == &kSceneNodeKind) return this;
  if (&kind == &IAgentBody::kSceneNodeKind) return static_cast<IAgentBody*>(this);
  if (m_agent != nullptr) {
    if (void* view = m_agent->AsKind(kind)) return view;
  }
  return CAnimObject::AsKind(kind);
}

void CSoldierObject::InitHeadRenderNode() {
  if (m_pHeadNode != nullptr && m_hasHeadModel) {
    m_pHeadNode->Init(this, CSkinnedRenderNode::SHADOW_NONE);
    return;
  }
  RenderNodeFactory::DeallocateRenderNode(m_pHeadNode);
  m_pHeadNode = nullptr;
}

void CSoldierObject::BindHeadMeshLOD(CStaticMesh* mesh, int level, const void* const* shapeFiles,
                                     int shapeFileCount) {
  if (m_pHeadNode != nullptr) BindSkinnedMeshLOD(*m_pHeadNode, mesh, level, shapeFiles, shapeFileCount);
}

void CSoldierObject::Destroy() {
  // The script system's soldier game objects are not part of this program: a soldier
  // goes back to its pool.
  CAnimObject::Destroy();
}

void CSoldierObject::Init() {
  CAnimObject::Init();
  for (Attachment& slot : m_attachments) slot = Attachment{};
  m_agent->SetTargetAimJoints(GetPoseSkeleton().FindJoint(kHelmetJoint), GetPoseSkeleton().FindJoint(kChestJoint));
  InitializeAiming();
  InitializeHeadTracking();
  InitHeadRenderNode();
  for (CWeapon*& weapon : m_weapons) weapon = nullptr;
  m_agent->SetTargetOwner(*this);
  InitCollision(true);
  m_emitterActive = false;
  m_hitBurstTimer = 0.0f;
  m_hitBurstCount = 0;
  m_spareSavedFloat = 0.0f;
  GetProximityTracker().Set(this, ProximityTracker::kNpc);
  RegisterProximityTracker(&GetProximityTracker());
  // The whole skeleton plays the standing idle, started again at each end, until an
  // action asks for an animation; without that animation it rests in its still pose.
  GetChoreographer().AddNullTask(nullptr, false);
  GetChoreographer().AddTask(SoldierAnimationController::kSoldierGraph, kStandingIdle, nullptr, nullptr, true, 0.0f);
  m_deathMatrix = CMatrix(true);
  m_deathListener = nullptr;
}

void CSoldierObject::InitLOD() {
  // A body with meshes for the near, medium and far levels is drawn, posed and thought
  // about at the level its distance from the views gives; one without is posed in full
  // at every distance.
  if (m_pBodyNode == nullptr || !m_pBodyNode->HasLevelsOfDetail()) {
    m_animation.SetLodLevel(CSkinnedRenderNode::SKIN_LOD_0);
    return;
  }
  LODManager* manager = LODManager::GetInstance();
  if (m_pLODController != nullptr || manager == nullptr) return;
  m_pLODController = new SoldierLODController(*this);
  if (m_pLODController != nullptr && !manager->Register(m_pLODController)) {
    delete m_pLODController;
    m_pLODController = nullptr;
  }
}

void CSoldierObject::UsePlacedRecord(TriggerObject* record) {
  if (GetScriptObject() != nullptr || record == nullptr) return;
  m_placedRecordHandle.emplace(record, 0u);
  m_placedRecordHandle->SetType(BSObject::kPlainHandle);
  SetScript(&*m_placedRecordHandle);
}

void CSoldierObject::ListenToRecordGroups() {
  if (m_groupListener.has_value()) return;
  RecordGroupListener& listener = m_groupListener.emplace(*this);
  if (listener.GetNumBroadcastGroups() == 0 || !EventReceivers::Add(listener)) m_groupListener.reset();
}

void CSoldierObject::InitAI(uint32_t squadId, uint32_t archetypeFieldId) {
  m_agent->Init(this, squadId, archetypeFieldId);
  m_markerSprite.Init(m_pBodyNode, CCharacterObject::SideSprite(m_agent->GetTeam() == kAxis), -1);
  // Undrawn until an update finds the marker shown.
  m_markerSprite.m_drawEnabled = 0;
}

void CSoldierObject::UpdateMarkerSprite() {
  if (g_cheats.flags[SCheatFlags::kInvisibleSoldiers] != 0 || !m_markerShown) {
    m_markerSprite.m_drawEnabled = 0;
    return;
  }
  const ISoldierAgent& health = *m_agent;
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

bool CSoldierObject::IsInPlayerSquad() const {
  const auto isInPlayerSquad = kestrel::objects::g_steps.isInPlayerSquad;
  return isInPlayerSquad != nullptr && isInPlayerSquad(*this);
}

void CSoldierObject::InitLookAtTarget() {
  if (m_lookAtTarget == nullptr) m_lookAtTarget = new CinematicTools::LookAtNPCTarget(*this);
}

uint32_t CSoldierObject::ProxyCollisionId(int32_t team) {
  return team == kAllied ? CLSN_ID_ALLIED_CHARACTER : (team == kAxis ? CLSN_ID_AXIS_CHARACTER : CLSN_ID_ANY);
}

uint32_t CSoldierObject::HitShapeGroup(int32_t team) {
  return team == kAllied ? CLSN_ID_ALLIED_HIT_SHAPES : (team == kAxis ? CLSN_ID_AXIS_HIT_SHAPES : CLSN_ID_HIT_SHAPES);
}

void CSoldierObject::InitCollision(bool byTeam) {
  // The team affiliation lives in the script object's properties; a soldier without
  // one has none.
  const uint32_t id = byTeam ? ProxyCollisionId(m_agent->GetTeam()) : CLSN_ID_NONE;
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
  if (GetCollisionInstance() != nullptr) GetCollisionInstance()->SetCollisionId(HitShapeGroup(m_agent->GetTeam()));
}

void CSoldierObject::SetTeam(int32_t team) {
  m_agent->SetTeam(team);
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
  const bool alive = m_agent->GetHealth() > 0.0f;
  if (m_agent->IsInRig()) {
    // A melee rig leaves the soldier on the terrain, any other holds him where it
    // puts him; he collides with the player while alive on a rig that asks for it.
    const bool snap = alive && m_agent->RigCollidesWithPlayer();
    m_proxy->SetState(m_agent->GetRigType() == kMeleeRigType ? Physics::Character::Proxy::sm_stateSnapToTerrain
                                                      : Physics::Character::Proxy::sm_stateKeyFramed,
                      snap ? Physics::Character::Proxy::kPlayerOnly : Physics::Character::Proxy::kNoCollision);
    return;
  }
  // Without a rig every soldier snaps to the terrain, except one hanging from his
  // parachute, whose descent places him, and one carried by another object (a
  // passenger of a truck or an aircraft), who goes where it takes him; the living
  // collide with the player.
  const SceneNode* carrier = GetParent();
  const bool carried = carrier != nullptr && carrier != &CScene::g_scene.GetRoot();
  m_proxy->SetState(m_parachuting || carried ? Physics::Character::Proxy::sm_stateKeyFramed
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
    m_compassBead = ::AddCompassBead(*this, GetTeam() == kAxis ? kAxisBead : kOtherBead);
  }
  HavokUpdate(dt);
  UpdateAccuracy();
}

void CSoldierObject::UpdateAnimation(float dt) {
  m_lipSync.Update();
  CVector3 position;
  float heading = 0.0f;
  m_animation.Update(dt * kSecondsPerTick, position, heading, m_agent->IsInRig());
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
      m_agent->IsDead()) {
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
  if (m_compassBead != -1) RemoveCompassBeads(*this);
}

void CSoldierObject::HideShadow() {
  if (CSkinnedRenderNode* body = GetBodyRenderNode()) body->GetCharacterShadow().SetEnabled(false);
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
  if (m_trackingMode == kTrackProvider && m_trackingProvider != nullptr) {
    m_trackingProvider->GetTrackingTargetPosition(m_lookAtPosition);
    out = m_lookAtPosition;
    return;
  }
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  if (avatar != nullptr && PlayerContextOf(avatar) != nullptr) m_agent->GetVisualAimLocationOf(*avatar, m_lookAtPosition);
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
      m_agent->HandleHealthEvent(event);
      return true;
    }
    case AI::Life::HealEvent::kUID:
      m_agent->HandleHealthEvent(event);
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
      const kestrel::be_u32* kind = kestrel::ToHost<const kestrel::be_u32>(DataWordOf(event));
      if (kind != nullptr) ::AddCompassBead(*this, static_cast<int32_t>(static_cast<uint32_t>(*kind)));
      return true;
    }
    case kRemoveObjectiveBeadEvent:
      RemoveCompassBeads(*this);
      return true;
    case kAttachSoldierEvent:
      AttachToNodeAt(DataWordOf(event));
      return true;
    case kSetSoldierStateEvent: {
      const SetStateData* data = kestrel::ToHost<const SetStateData>(DataWordOf(event));
      if (data == nullptr) return true;
      m_agent->SetRequestWord(0, data->words[0]);
      m_agent->SetRequestWord(1, data->words[1]);
      m_agent->SetRequestByte(0);
      if (data->interrupt != 0) m_agent->InterruptAI(0);
      return true;
    }
    case kAttachParachuteEvent: {
      // The data names the parachute: only a live smart object is taken.
      const auto parachuteAt = kestrel::objects::g_steps.parachuteAt;
      SceneNode* parachute = parachuteAt != nullptr ? parachuteAt(DataWordOf(event)) : nullptr;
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
