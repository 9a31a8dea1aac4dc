/*
 * Builds a first-person weapon model from its level record, updates it each frame and plays its
 * animations. InitProperties finds the record through the class-wide handler, copies its values
 * and makes the sprites, flash and mesh actor; from then on a null m_definition marks a model
 * without a record, which plays no animation. The two mounted-gun partitions are shared by all
 * models: the first mounted gun with a skeleton binds them and Shutdown clears them. InitClass has
 * to run before any lookup can succeed.
 */
#include "player/weapon/PlayerWeaponObject.h"

#include <cstdio>
#include <iterator>

#include "anim/Choreographer.h"
#include "core/CRC32.h"
#include "core/Print.h"
#include "core/ResourceManager.h"
#include "core/StringTable.h"
#include "effects/CSprite.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/MeshActorManager.h"
#include "objects/StaticObjectFactory.h"
#include "scene/WeaponClass.h"
#include "player/body/FirstPersonObject.h"
#include "player/body/PlayerArms.h"
#include "player/interfaces/PlayerEvents.h"
#include "player/weapon/PlayerWeaponHandler.h"
#include "player/weapon/WeaponScriptKinds.h"
#include "scene/IAvatarContext.h"
#include "render/CAnimLight.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "render/IRenderNode.h"
#include "render/InstalledRenderBins.h"
#include "scene/CScene.h"

ResourceManager::PlayerWeaponHandler* PlayerWeaponObject::sPlayerWeaponHandler = nullptr;
ORVO::Character::Skeleton::Partition PlayerWeaponObject::m_partitionMMG;
ORVO::Character::Skeleton::Partition PlayerWeaponObject::m_partitionMMGBelt;

namespace {

constexpr int kPathSize = 256;
// The joints of a mounted gun's belt.
constexpr const char* kBeltJoints[] = {"JO_ammo_1",  "JO_ammo_2",  "JO_ammo_3",  "JO_ammo_4",  "JO_ammo_5",
                                       "JO_ammo_6",  "JO_ammo_7",  "JO_ammo_8",  "JO_ammo_9",  "JO_ammo_10",
                                       "JO_ammo_11", "JO_ammo_12", "JO_ammo_13", "JO_ammo_14", "JO_ammo_15",
                                       "JO_ammo_16", "JO_ammo_17", "JO_ammo_18", "JO_ammo_19"};
// The purpose code of a weapon's flash object.
constexpr int kFlashPurpose = 6;

}  // namespace

// Nothing is looked up here: m_definition stays null until InitProperties finds a record.
PlayerWeaponObject::PlayerWeaponObject(uint32_t definitionCrc, uint32_t weaponTypeCrc, float zoomFov)
    : m_definitionCrc(definitionCrc), m_weaponTypeCrc(weaponTypeCrc), m_zoomFov(zoomFov) {
  m_partitionStateDone.m_owner = this;
}

void PlayerWeaponObject::InitClass() {
  namespace RM = Vantor::ResourceManager;
  // The handler is made once and kept; a second call reuses it and only repeats the registrations.
  if (sPlayerWeaponHandler == nullptr) sPlayerWeaponHandler = new ResourceManager::PlayerWeaponHandler;
  if (sPlayerWeaponHandler != nullptr) RM::Register(sPlayerWeaponHandler, RM::CreateID("PlayerWeaponType"));
  g_weaponScripts.initClasses();
  ResourceManager::InstallPlayerWeaponDefinitionLookup(&FindDefinition);
  IAnimObjectFactory::InstallPlayerPart(IAnimObjectFactory::kPlayerWeapon, sizeof(PlayerWeaponObject), nullptr);
  kestrel::render::InstallBinCallbacks(static_cast<ERenderBins>(PlayerArms::kWeaponBin),
                                       {&InitPlayerWeaponRenderBin, &CleanupPlayerWeaponRenderBin, nullptr, nullptr});
  kestrel::render::InstallBinCallbacks(static_cast<ERenderBins>(PlayerArms::kWeaponCardBin),
                                       {&InitPlayerWeaponCardRenderBin, &CleanupPlayerWeaponCardRenderBin, nullptr, nullptr});
}
void PlayerWeaponObject::Startup() {}
void PlayerWeaponObject::Restart() {}
// The partitions were bound to a skeleton of the level that ends.
void PlayerWeaponObject::Shutdown() {
  // The handler object stays for the next level, only its definitions go. Models hold plain
  // pointers into those definitions (m_definition, m_muzzleParticles), so no model may use them
  // after this step.
  if (sPlayerWeaponHandler != nullptr) sPlayerWeaponHandler->Shutdown();
  m_partitionMMG.Clear();
  m_partitionMMGBelt.Clear();
}

// Asks the in-world weapon and not m_weaponTypeCrc, so a model without a weapon does not count as
// a mounted gun.
bool PlayerWeaponObject::IsMMG() const {
  const CWeapon* weapon = m_weapon.Get();
  return weapon != nullptr && weapon->GetProperties().weaponClass == WeaponClass::kMountedMachineGun;
}

void PlayerWeaponObject::InitHandPartitions() {
  // The belt partition stands for both in this test, as the two are bound together. Later mounted
  // guns return here and share the first one's binding.
  if (!IsMMG() || m_partitionMMGBelt.Initialized() || GetPoseSkeleton().GetData() == nullptr) return;
  FirstPersonObject::BindPartition(m_partitionMMGBelt, *this, kPartitionMMGBeltIndex, kBeltJoints,
                                   static_cast<int>(std::size(kBeltJoints)));
  // The order matters: the gun's partition is defined as every joint outside the belt's, so the
  // belt has to be bound before it can be inverted.
  m_partitionMMG.Clear();
  m_partitionMMG.Initialize(GetPoseSkeleton(), kPartitionMMGIndex, false);
  m_partitionMMG.SetAsInverseOf(m_partitionMMGBelt);
}

ResourceManager::PlayerWeaponDefStruct* PlayerWeaponObject::FindDefinition(uint32_t weaponId) {
  // Before InitClass there is no handler, which reads the same as an unknown id.
  return sPlayerWeaponHandler != nullptr ? sPlayerWeaponHandler->FindDefinition(weaponId) : nullptr;
}

const char* PlayerWeaponObject::GetWeaponName() const {
  const char* name = m_definition != nullptr ? System::StringTable::Find(m_definition->nameTextId) : nullptr;
  return name != nullptr ? name : "";
}

const char* PlayerWeaponObject::GetWeaponName(uint32_t weaponId) {
  const ResourceManager::PlayerWeaponDefStruct* definition = FindDefinition(weaponId);
  if (definition == nullptr) return nullptr;
  const char* name = System::StringTable::Find(definition->nameTextId);
  return name != nullptr ? name : "";
}

void PlayerWeaponObject::SetAnimFolder(const char* folder) {
  // A null folder is stored as an empty name.
  std::snprintf(m_animFolder, sizeof m_animFolder, "%s", folder != nullptr ? folder : "");
  // The longest stored name has 31 characters; with "Hands" and the terminator that makes 37
  // bytes, so these 40 always hold it.
  char hands[kAnimFolderSize + 8];
  std::snprintf(hands, sizeof hands, "%sHands", m_animFolder);
  // Both ids are hashed from the stored name, after any cut, so they always agree with what
  // GetAnimFolder returns.
  m_folderId = ZQ::CRC32::CalcString(m_animFolder);
  m_handsFolderId = ZQ::CRC32::CalcString(hands);
}

void PlayerWeaponObject::InitProperties(uint32_t definitionId) {
  const ResourceManager::PlayerWeaponDefStruct* definition = FindDefinition(definitionId);
  // Stored before the null check: an unknown id also detaches the model from an earlier record,
  // while the values copied from that record and m_definitionCrc stay as they were.
  m_definition = definition;
  if (definition == nullptr) return;
  m_definitionCrc = definitionId;
  SetAnimFolder(definition->animationFolder);
  m_zoomKind = definition->zoomKind;
  m_zoomStep = definition->zoomStep;
  // The current field of view starts at the record's maximum, replacing the one given to the
  // constructor.
  m_zoomFov = m_maximumZoomFov = definition->maximumZoomView;
  m_minimumZoomFov = definition->minimumZoomView;
  m_movementSpeedModifier = definition->movementSpeedFactor;
  m_turnSpeedModifier = definition->turnSpeedFactor;
  m_spreadShares = {definition->crouchSpreadShare, definition->standingSpreadShare, definition->scopedSpreadShare,
                    definition->zoomSpreadShare};
  m_sniperScope = definition->sniperScope;
  // The record's shape files were checked when it was read.
  SetAimOverlay(definition->aimOverlay != nullptr ? new CSprite(const_cast<ShapeFile*>(
                                                        static_cast<const ShapeFile*>(definition->aimOverlay)))
                                                  : nullptr);
  // As with the overlay, a record without this shape stores null, which also destroys a sprite
  // left by an earlier call.
  SetAimMask(definition->aimMask != nullptr
                 ? new CSprite(const_cast<ShapeFile*>(static_cast<const ShapeFile*>(definition->aimMask)))
                 : nullptr);
  m_muzzleParticleCount = definition->muzzleParticleCount;
  // Borrowed from the record, not copied: the list lives only as long as the level's definitions.
  m_muzzleParticles = definition->muzzleParticles;
  CreateMuzzleFlash(definition->muzzleFlashMesh);
  m_muzzleLightId = static_cast<uint32_t>(definition->muzzleLight);
  m_shellObjectType = definition->shellObjectType;
  m_clipObjectType = definition->clipObjectType;
  m_ejectVelocityMin = definition->ejectVelocityMin;
  m_ejectVelocityMax = definition->ejectVelocityMax;
  m_ejectAngleMin = definition->ejectAngleMin;
  m_ejectAngleMax = definition->ejectAngleMax;
  CreateMeshActor(definition->meshActor);
  // Only mode 1 selects the fixed view angle; every other value counts as off.
  m_fixedViewAngle = definition->viewAngleMode == 1 ? 1 : 0;
  // A model drawn skinned takes its body node now: its mesh binds to it.
  if (definition->skinnedMesh && GetBodyRenderNode() == nullptr) AllocateBodyNode();
  FirstPersonObject::BindSkeletonAndMesh(*this, definition->skeleton, definition->skinnedMesh);
}

void PlayerWeaponObject::CreateMuzzleFlash(int32_t type) {
  // Type 0 means the record has no flash. A flash that still exists is kept, so repeating
  // InitProperties neither makes a second one nor changes its type.
  if (type == 0 || m_muzzleFlash.Get() != nullptr) return;
  CStaticObject* flash =
      StaticObjectFactory::AllocateStaticObject(static_cast<uint32_t>(type), kFlashPurpose, -1, nullptr, nullptr, -1);
  // Without a flash object the model is still usable; m_muzzleFlash just stays empty.
  if (flash == nullptr) return;
  m_muzzleFlash.Set(flash);
  if (CStaticMesh* mesh = flash->GetMesh()) mesh->EnableLighting(false);
  flash->StaticObjectSetDrawEnabled(false);
}

void PlayerWeaponObject::SetAimOverlay(CSprite* sprite) {
  // The model owns the sprite passed in. The comparison keeps a sprite that is stored again from
  // being deleted while still in use; deleting a null one does nothing.
  if (m_aimOverlay != sprite) delete m_aimOverlay;
  m_aimOverlay = sprite;
}

void PlayerWeaponObject::SetAimMask(CSprite* sprite) {
  if (m_aimMask != sprite) delete m_aimMask;
  m_aimMask = sprite;
}

void PlayerWeaponObject::CreateMeshActor(int32_t id) {
  // Id 0 means no mesh actor, and one already held stays, so a repeated call takes no second actor
  // from the pool.
  if (id == 0 || m_meshActor.Get() != nullptr) return;
  MeshActor::GameObjectInstance* actor = MeshActor::Manager::AllocateMeshActor(static_cast<uint32_t>(id), 0, 0);
  if (actor == nullptr) return;
  m_meshActor.Set(actor);
  CScene::g_scene.Attach(*actor, *this, InheritFromParent::All, KeepTransform::Local, CMatrix(true));
}

const Player* PlayerWeaponObject::GetOwningPlayer() const {
  // Null has two causes here: the owner has no avatar context, or the avatar is not a player.
  const IAvatarContext* avatar = GetOwningAvatar();
  return avatar != nullptr ? avatar->AsPlayer() : nullptr;
}

Player* PlayerWeaponObject::GetOwningPlayer() {
  IAvatarContext* avatar = PlayerContextOf(m_owner);
  return avatar != nullptr ? avatar->AsPlayer() : nullptr;
}

const IAvatarContext* PlayerWeaponObject::GetOwningAvatar() const { return PlayerContextOf(m_owner); }

void PlayerWeaponObject::AnswerLowerOrRaiseEnd(uint32_t event) {
  // The end of a lowering changes no flag here. After a raising the flags are set before the owner
  // is told, so its handler already sees a visible, ready model.
  if (event == PlayerEvents::kEventRaiseEnd) {
    ClearStateFlags(kLoweredFlag);
    SetReadyAndIdle();
  }
  if (PlayerContextOf(m_owner) != nullptr) m_owner->TriggerScriptEvent(static_cast<int>(event), nullptr);
}

void PlayerWeaponObject::MarkForDestruction(int frameDelay) {
  SceneNode::MarkForDestruction(frameDelay);
  // The flash and the light are separate objects, so they are given the same delay to go together
  // with the model.
  if (CStaticObject* flash = m_muzzleFlash.Get()) flash->MarkForDestruction(frameDelay);
  if (CAnimLight* light = m_muzzleLight.Get()) light->MarkForDestruction(frameDelay);
  // Forgotten at once, so during the remaining frames of the delay this model no longer reaches
  // the flash.
  m_muzzleFlash = nullptr;
}

void PlayerWeaponObject::Destroy() { delete this; }

// Only the equipped model animates and aims its weapon.
void PlayerWeaponObject::BeginUpdate(float dt) {
  // There are three cases: a put-away model gets only the plain node update; an equipped one
  // without a record has nothing to animate but still aims; an equipped one with a record does
  // both.
  if (!m_equipped || m_definition == nullptr) {
    SceneNode::BeginUpdate(dt);
    if (m_equipped) UpdateFireOrigin();
  } else {
    CAnimObject::BeginUpdate(dt);
    UpdateFireOrigin();
  }
  GetChoreographer().SetJointRotationModifierAngle(m_shotRotationAngle);
}

void PlayerWeaponObject::PostUpdate(float dt) {
  UpdatePlayerMap();
  SceneNode::PostUpdate(dt);
  UpdateAutoReload(dt);
  // Recomputed every frame, so a change made to the node's switch elsewhere lasts only until the
  // next post-update. To hide an equipped model, set kLoweredFlag: equipped with 0x20 set gives 0,
  // with it clear gives 1.
  if (IRenderNode* node = GetDrawNode()) node->m_drawEnabled = m_equipped && !HasStateFlag(kLoweredFlag) ? 1 : 0;
  if (m_equipped) UpdateMuzzleFlash();
  // Not tied to being equipped, so what was queued just before a weapon switch is still thrown
  // out. A tank's main gun ejects nothing from here.
  if (m_weaponTypeCrc != WeaponClass::kTankMainGun) EjectQueuedShells();
}

int PlayerWeaponObject::PlayAnimation(const char* name, int callerId, float blendTime) {
  // Partition 0 matches neither mounted-gun value, so the state plays on the whole skeleton and
  // the caller's blend time is kept.
  return PlayAnimationOnPartition(name, callerId, 0, blendTime);
}

int PlayerWeaponObject::PlayAnimationOnPartition(const char* name, int callerId, int partition, float blendTime) {
  char path[kPathSize];
  // snprintf returns the length the whole text needs, so 256 or more means the path was cut and
  // could name another state; it is then dropped without a message. Folder "Rifle" and name "Idle"
  // give "Rifle:Idle", length 10, which passes.
  if (name == nullptr || std::snprintf(path, sizeof path, "%s:%s", m_animFolder, name) >= kPathSize) return 0;
  return SetAnimationState(path, callerId, partition, blendTime);
}

int PlayerWeaponObject::SetAnimationState(const char* path, int callerId, int partition, float blendTime) {
  // Only this case returns 1. A missing state returns 0 just as a played one does, so callers
  // cannot detect it from the result.
  if (!m_equipped) return 1;
  ORVO::Anim::Pose::Choreographer& choreographer = GetChoreographer();
  ORVO::Character::Skeleton::Partition* used = nullptr;
  if (partition == kPartitionMMGBelt) {
    used = &m_partitionMMGBelt;
  } else if (partition == kPartitionMMG) {
    used = &m_partitionMMG;
    if (m_partitionMMGBelt.Initialized()) choreographer.Enable(&m_partitionMMGBelt);
  }
  // A partition that no mounted gun has bound plays nothing.
  if (used != nullptr && !used->Initialized()) {
    PRINT_string(PRINT_CHANNEL_FILE, "Missing animation %s ! \n", path);
    return 0;
  }
  StateDone* done = &GetStateDone();
  if (used != nullptr) {
    choreographer.Enable(used);
    done = &m_partitionStateDone;
    blendTime = 0.0f;
  }
  // Set before AddTask receives the callback. Each callback holds one id, and both partitions
  // share m_partitionStateDone, so starting a belt state replaces the id stored for a gun state
  // that is still running.
  done->m_event = callerId;
  // A model without a record stops at the first test, so AddTask is not called for it; it reports
  // the same message as an unknown state.
  if (m_definition == nullptr || !choreographer.AddTask(path, done, used, nullptr, true, blendTime)) {
    PRINT_string(PRINT_CHANNEL_FILE, "Missing animation %s ! \n", path);
    return 0;
  }
  if (used != nullptr) choreographer.Enable(used);
  return 0;
}
