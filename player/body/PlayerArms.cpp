/*
 * Builds and drives the first-person arms from a level record. InitClass installs the maker and
 * registers the record handler; once records are read, MakeInPool builds an object from a
 * definition, and Init then gives it an owner, puts it in the scene and starts its idle. Animation
 * requests reach the choreographer as a state path or a pair of ids, on the whole skeleton or on
 * the spine partition. The handler and that partition belong to the class, so ending a level
 * empties them for every arms object.
 */
#include "player/body/PlayerArms.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "anim/Choreographer.h"
#include "core/ResourceManager.h"
#include "objects/IAnimObjectFactory.h"
#include "player/body/FirstPersonObject.h"
#include "scene/IAvatarContext.h"
#include "player/body/PlayerArmsRecords.h"
#include "render/CSkinnedRenderNode.h"
#include "render/IRenderNode.h"
#include "scene/CScene.h"
#include "scriptobjects/BSUtil.h"

namespace RM = Vantor::ResourceManager;

ORVO::Character::Skeleton::Partition PlayerArms::m_partitionSpine;

namespace {

// The camera joint is in the list, so spine animations also carry the eye the arms are drawn for.
constexpr const char* kSpineJoints[] = {"character_root", "JO_pelvis",   "JO_lumbar1", "JO_lumbar2",
                                        "JO_thoracic",    "JO_neck",     "JO_head",    "JO_meatShieldCam"};
constexpr int kArmsPathSize = 256;

ResourceManager::PlayerArmsHandler* s_handler = nullptr;

// Whether the text begins with the six characters of the word.
bool StartsWith(const char* text, const char* word) { return std::strncmp(text, word, std::strlen(word)) == 0; }

}  // namespace

void PlayerArms::InitClass() {
  IAnimObjectFactory::InstallPlayerPart(IAnimObjectFactory::kPlayerArms, sizeof(PlayerArms), &MakeInPool);
  // The maker is installed on every call, but the handler is made once: ShutdownHandler only
  // empties it, so it stays registered for the next level.
  if (s_handler != nullptr) return;
  s_handler = new ResourceManager::PlayerArmsHandler;
  RM::Register(s_handler, RM::Id("PlayerArmsType"));
}

void PlayerArms::ShutdownHandler() {
  // Frees the array that m_definition of living arms points into, so none of them may read its
  // definition after this.
  if (s_handler != nullptr) s_handler->Clear();
  m_partitionSpine.Clear();
}

ResourceManager::PlayerArmsHandler* PlayerArms::GetHandler() { return s_handler; }

ResourceManager::PlayerArmsDefStruct* PlayerArms::GetPlayerArmsDef(uint32_t nameId) {
  return s_handler != nullptr ? s_handler->FindDefinition(nameId) : nullptr;
}

PlayerArms::PlayerArms() {
  AllocateBodyNode();
  // The spine has a StateDone of its own beside the one from GetStateDone, so a hands request does
  // not overwrite the caller id of a spine request.
  m_spineStateDone.m_owner = this;
}

void PlayerArms::Destroy() { IAnimObjectFactory::GetSingleton()->ReleaseObject(this); }

void PlayerArms::InitProperties(uint32_t definitionId) {
  m_definition = GetPlayerArmsDef(definitionId);
  FirstPersonObject::BindSkeletonAndMesh(*this, m_definition != nullptr ? m_definition->skeleton : nullptr,
                                         m_definition != nullptr ? m_definition->mesh : nullptr);
}

// Every Init binds the class-wide spine partition to this object's skeleton.
void PlayerArms::Init(int, SceneNode* owner) {
  m_owner = owner;
  SetTMLocalToWorld(CMatrix(true));
  FirstPersonObject::SetRenderBins(*this, kWeaponBin, kWeaponCardBin, owner);
  m_fire = m_reload = m_attach = 0;
  // Has to precede the null task and the idle below, which both run on this partition.
  FirstPersonObject::BindPartition(m_partitionSpine, *this, kSpinePartitionIndex, kSpineJoints,
                                   static_cast<int>(std::size(kSpineJoints)));
  GetChoreographer().AddNullTask(&m_partitionSpine, false);
  CScene::g_scene.Add(*this, nullptr);
  m_hidden = 0;
  PlaySpineAnimation("Spine_Idle_Standing", kSpinePartition, -1, 0.15f);
}

const Player* PlayerArms::GetOwningPlayer() const {
  const IAvatarContext* avatar = GetOwningAvatar();
  return avatar != nullptr ? avatar->AsPlayer() : nullptr;
}

void PlayerArms::BeginUpdate(float dt) { CAnimObject::BeginUpdate(dt); }

void PlayerArms::PostUpdate(float dt) {
  SceneNode::PostUpdate(dt);
  // Written again on each PostUpdate, so a change by SetHidden reaches the node here and a value
  // set on the node elsewhere does not last.
  if (IRenderNode* node = GetDrawNode()) node->m_drawEnabled = m_hidden == 0 ? 1 : 0;
}

void PlayerArms::TriggerScriptEvent(int event, void* data) {
  BSObjectTriggerEvent(GetScriptObject(), event, data, nullptr);
  if (m_owner != nullptr) m_owner->TriggerScriptEvent(event, data);
}

void PlayerArms::PlayAnimation(const char* name, const char* weaponFolder, int, int callerId, float blendTime) {
  if (weaponFolder == nullptr || name == nullptr) return;
  char path[kArmsPathSize];
  // snprintf returns the length the full text needs, so 256 or more means it was cut; such a
  // request is dropped before any flag changes. Folder "Rifle" and name "Fire" give
  // "RifleHands:Fire".
  if (std::snprintf(path, sizeof path, "%sHands:%s", weaponFolder, name) >= kArmsPathSize) return;
  // The three flags describe the last request, not what is playing: "Reload" sets m_reload and
  // clears the other two, "Idle" clears all three, and they change even when the state turns out
  // to be missing.
  m_fire = std::strcmp(name, "Fire") == 0;
  m_reload = std::strcmp(name, "Reload") == 0;
  m_attach = StartsWith(name, "Attach") || StartsWith(name, "Detach");
  GetStateDone().m_event = callerId;
  if (!GetChoreographer().AddTask(path, &GetStateDone(), nullptr, nullptr, true, blendTime)) {
    FirstPersonObject::ReportMissingState(path);
  }
}

void PlayerArms::PlaySpineAnimation(const char* name, int partition, int callerId, float blendTime) {
  if (name == nullptr) return;
  char path[kArmsPathSize];
  if (std::snprintf(path, sizeof path, "Spine:%s", name) >= kArmsPathSize) return;
  ORVO::Anim::Pose::Choreographer& choreographer = GetChoreographer();
  bool played = false;
  if (partition == kSpinePartition) {
    choreographer.Enable(&m_partitionSpine);
    m_spineStateDone.m_event = callerId;
    played = choreographer.AddTask(path, &m_spineStateDone, &m_partitionSpine, nullptr, false, blendTime);
    choreographer.Enable(&m_partitionSpine);
  } else {
    GetStateDone().m_event = callerId;
    played = choreographer.AddTask(path, &GetStateDone(), nullptr, nullptr, false, blendTime);
  }
  if (!played) FirstPersonObject::ReportMissingState(path);
}

void PlayerArms::PlayPICSSpineAnimation(uint32_t stateId, uint32_t substateId, int callerId, float blendTime) {
  ORVO::Anim::Pose::Choreographer& choreographer = GetChoreographer();
  choreographer.Enable(&m_partitionSpine);
  m_spineStateDone.m_event = callerId;
  choreographer.AddTaskInPartition(stateId, substateId, &m_spineStateDone, nullptr, &m_partitionSpine, nullptr, false,
                                   blendTime);
  choreographer.Enable(&m_partitionSpine);
}

void PlayerArms::PlayPICSHandsAnimation(uint32_t stateId, uint32_t substateId, int callerId, float blendTime) {
  // The fire, reload and attach flags are left alone here, so they still tell of the last
  // PlayAnimation.
  GetStateDone().m_event = callerId;
  GetChoreographer().AddTaskInPartition(stateId, substateId, &GetStateDone(), nullptr, nullptr, nullptr, true,
                                        blendTime);
}

void PlayerArms::SetPlaybackMultiplier(float multiplier) { GetChoreographer().SetPlaybackMultiplier(multiplier); }

void PlayerArms::SetPlaybackMultiplier(int partition, float multiplier) {
  if (partition == kSpinePartition) {
    GetChoreographer().SetPlaybackMultiplier(&m_partitionSpine, multiplier);
  } else {
    GetChoreographer().SetPlaybackMultiplier(nullptr, multiplier);
  }
}

void PlayerArms::InitPartitionPose(int partition, bool) {
  GetChoreographer().AddNullTask(partition == kSpinePartition ? &m_partitionSpine : nullptr, false);
}

const CMatrix* PlayerArms::GetBoneMatrix(uint32_t jointId) const {
  const ORVO::Character::Skeleton& skeleton = GetPoseSkeleton();
  const int joint = skeleton.FindJoint(jointId);
  return joint < 0 ? nullptr : skeleton.GetMatrix(joint);
}

void PlayerArms::HideHookGeo() {
  // Looks up the fixed definition and not an object's own, so no arms object is needed, but the
  // record must have been read; before that the call does nothing.
  const ResourceManager::PlayerArmsDefStruct* definition = GetPlayerArmsDef(kPlayerArmsDefinition);
  if (definition != nullptr && definition->mesh) definition->mesh->Hide(kHookPart);
}

const IAvatarContext* PlayerArms::GetOwningAvatar() const { return PlayerContextOf(m_owner); }

// Built in the player's part pool when its definition is there; null otherwise.
CAnimObject* PlayerArms::MakeInPool(GameObjectFactory& pool, uint32_t definitionId, BSObject* scriptObject) {
  // Checked before the pool is touched, so an unknown definition takes no slot.
  if (GetPlayerArmsDef(definitionId) == nullptr) return nullptr;
  PlayerArms* part = nullptr;
  AllocGameObject(pool, part);
  if (part == nullptr) return nullptr;
  part->InitProperties(definitionId);
  part->SetScript(scriptObject);
  return part;
}
