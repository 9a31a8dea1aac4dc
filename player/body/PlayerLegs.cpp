/*
 * Builds and drives the first-person legs, whose animations come from the state file named in
 * their definition. InitClass has to run before the level's records are read; MakeInPool then
 * builds an object once its definition exists, and Init gives it an owner, binds the joint
 * partition and starts the first animation. Named animations run on that class-wide partition,
 * which all legs objects share.
 */
#include "player/body/PlayerLegs.h"

#include <cstdio>
#include <iterator>

#include "anim/Choreographer.h"
#include "core/ResourceManager.h"
#include "objects/IAnimObjectFactory.h"
#include "player/body/FirstPersonObject.h"
#include "scene/IAvatarContext.h"
#include "player/body/PlayerArms.h"
#include "player/body/PlayerArmsRecords.h"
#include "render/IRenderNode.h"
#include "scene/CScene.h"
#include "scriptobjects/BSUtil.h"

namespace RM = Vantor::ResourceManager;

ORVO::Character::Skeleton::Partition PlayerLegs::m_partitionSpine;

namespace {

// Root, pelvis, first lumbar joint and both legs down to the ball of the foot: the joints that
// PlayAnimation's partition holds.
constexpr const char* kLegsJoints[] = {"character_root", "JO_pelvis", "JO_lumbar1", "JO_hip_L",  "JO_knee_L", "JO_ankle_L",
                                       "JO_ball_L",      "JO_hip_R",  "JO_knee_R",  "JO_ankle_R", "JO_ball_R"};
constexpr int kLegsPathSize = 256;

ResourceManager::PlayerLegsHandler* s_legsHandler = nullptr;

}  // namespace

void PlayerLegs::InitClass() {
  IAnimObjectFactory::InstallPlayerPart(IAnimObjectFactory::kPlayerLegs, sizeof(PlayerLegs), &MakeInPool);
  // A second call makes no second handler: the first stays registered, and ShutdownHandler only
  // empties it.
  if (s_legsHandler != nullptr) return;
  s_legsHandler = new ResourceManager::PlayerLegsHandler;
  RM::Register(s_legsHandler, RM::Id("PlayerLegsType"));
}

void PlayerLegs::ShutdownHandler() {
  if (s_legsHandler != nullptr) s_legsHandler->Clear();
  m_partitionSpine.Clear();
}

ResourceManager::PlayerArmsHandler* PlayerLegs::GetHandler() { return s_legsHandler; }

ResourceManager::PlayerArmsDefStruct* PlayerLegs::GetPlayerLegsDef(uint32_t nameId) {
  return s_legsHandler != nullptr ? s_legsHandler->FindDefinition(nameId) : nullptr;
}

PlayerLegs::PlayerLegs() {
  AllocateBodyNode();
  m_spineStateDone.m_owner = this;
}

void PlayerLegs::Destroy() { IAnimObjectFactory::GetSingleton()->ReleaseObject(this); }

void PlayerLegs::InitProperties(uint32_t definitionId) {
  // Points into the handler's array, so it holds only until the next Clear, which ShutdownHandler
  // and a new Notify both run. When it is null the legs get no skeleton or mesh, and PlayAnimation
  // does nothing.
  m_definition = GetPlayerLegsDef(definitionId);
  FirstPersonObject::BindSkeletonAndMesh(*this, m_definition != nullptr ? m_definition->skeleton : nullptr,
                                         m_definition != nullptr ? m_definition->mesh : nullptr);
}

void PlayerLegs::Init(int, SceneNode* owner) {
  m_owner = owner;
  SetTMLocalToWorld(CMatrix(true));
  FirstPersonObject::SetRenderBins(*this, PlayerArms::kWeaponBin, PlayerArms::kWeaponCardBin, owner);
  // The legs fill their own partition object but give it the arms' index. It is bound before the
  // null task and the first animation, which both use it.
  FirstPersonObject::BindPartition(m_partitionSpine, *this, PlayerArms::kSpinePartitionIndex, kLegsJoints,
                                   static_cast<int>(std::size(kLegsJoints)));
  GetChoreographer().AddNullTask(&m_partitionSpine, false);
  CScene::g_scene.Add(*this, nullptr);
  m_hidden = 0;
  PlayAnimation("Legs_Parachute_Open_Chute", -1, 0.0f);
}

const Player* PlayerLegs::GetOwningPlayer() const {
  const IAvatarContext* avatar = GetOwningAvatar();
  return avatar != nullptr ? avatar->AsPlayer() : nullptr;
}

void PlayerLegs::PostUpdate(float dt) {
  SceneNode::PostUpdate(dt);
  // Init and SetRenderBins do not touch this switch; the node follows m_hidden from here, at each
  // PostUpdate.
  if (IRenderNode* node = GetDrawNode()) node->m_drawEnabled = m_hidden == 0 ? 1 : 0;
}

void PlayerLegs::TriggerScriptEvent(int event, void* data) {
  BSObjectTriggerEvent(GetScriptObject(), event, data, nullptr);
  if (m_owner != nullptr) m_owner->TriggerScriptEvent(event, data);
}

void PlayerLegs::PlayAnimation(const char* name, int callerId, float blendTime) {
  if (m_definition == nullptr || name == nullptr) return;
  char path[kLegsPathSize];
  // Folder "Chute" and name "Open" give "Chute:Open"; a path of 256 characters or more would be
  // cut, so it is dropped without a report.
  if (std::snprintf(path, sizeof path, "%s:%s", m_definition->animFolder, name) >= kLegsPathSize) return;
  ORVO::Anim::Pose::Choreographer& choreographer = GetChoreographer();
  choreographer.Enable(&m_partitionSpine);
  m_spineStateDone.m_event = callerId;
  // blendTime counts only as zero or not: the 0.0f that Init passes gives false and 0.3f gives
  // true, while the length handed over is kLegsBlendTime both times.
  if (!choreographer.AddTask(path, &m_spineStateDone, &m_partitionSpine, nullptr, blendTime != 0.0f,
                             kLegsBlendTime)) {
    FirstPersonObject::ReportMissingState(path);
    return;
  }
  choreographer.Enable(&m_partitionSpine);
}

void PlayerLegs::InitPartitionPose(int partition, bool) {
  GetChoreographer().AddNullTask(partition == PlayerArms::kSpinePartition ? &m_partitionSpine : nullptr, false);
}

const IAvatarContext* PlayerLegs::GetOwningAvatar() const { return PlayerContextOf(m_owner); }

// Built in the player's part pool when its definition is there; null otherwise.
CAnimObject* PlayerLegs::MakeInPool(GameObjectFactory& pool, uint32_t definitionId, BSObject* scriptObject) {
  // A missing definition is turned away before a pool slot is taken.
  if (GetPlayerLegsDef(definitionId) == nullptr) return nullptr;
  PlayerLegs* part = nullptr;
  AllocGameObject(pool, part);
  if (part == nullptr) return nullptr;
  part->InitProperties(definitionId);
  part->SetScript(scriptObject);
  return part;
}
