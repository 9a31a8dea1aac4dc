#pragma once
// The player's first-person arms: an animated, skinned object built from a
// "PlayerArmsType" record (player/body/PlayerArmsRecords.h). The weapon models hang from
// them; they play the hand animations of the held weapon's hands state file (the
// model's animation folder followed by "Hands"), spine animations on the class-wide
// spine partition (partition 2 of a request) and the animations of player in-context
// scenes. They draw in the first-person render bins 34 and 35, only in their player's
// view, unless hidden. The object factory builds them (object class 4) and the player
// calls Init. Main thread.

#include <cstdint>

#include "anim/Skeleton.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "objects/CAnimObject.h"

class Player;
namespace ResourceManager {
class PlayerArmsHandler;
struct PlayerArmsDefStruct;
}  // namespace ResourceManager

class PlayerArms : public CAnimObject {
 public:
  // The partition a request names for the spine; every other value plays on the
  // whole skeleton.
  static constexpr int kSpinePartition = 2;
  // The index the spine partitions of the arms and the legs take in the choreographer.
  static constexpr int kSpinePartitionIndex = 100;
  // Render bins of the first-person models: the opaque pass, and the translucent one
  // (the card bin).
  static constexpr int kWeaponBin = 34;
  static constexpr int kWeaponCardBin = 35;
  // The definition the player's arms are made from (CRC-32 of "PlayerArms") and the
  // mesh part HideHookGeo hides.
  static constexpr uint32_t kPlayerArmsDefinition = 0x33D1321F;
  static constexpr uint32_t kHookPart = 0x4F96E3F2;
  // Joints of the arms' skeleton: the camera joint (the eye the arms are drawn for) and
  // the sight joint (the right hand, where a held weapon model hangs).
  static constexpr uint32_t kCameraJoint = NameCrc("JO_meatShieldCam");
  static constexpr uint32_t kSightJoint = NameCrc("JO_object_R");

  // Creates the handler and registers it under "PlayerArmsType" (once).
  // The factory's maker of this part (IAnimObjectFactory::InstallPlayerPart).
  static CAnimObject* MakeInPool(GameObjectFactory& pool, uint32_t definitionId, BSObject* scriptObject);
  static void InitClass();
  // Level end: the definitions are freed.
  static void ShutdownHandler();
  static ResourceManager::PlayerArmsHandler* GetHandler();
  // The definition of the name id; null when none was read.
  static ResourceManager::PlayerArmsDefStruct* GetPlayerArmsDef(uint32_t nameId);
  static const ORVO::Character::Skeleton::Partition& GetSpinePartition() { return m_partitionSpine; }

  PlayerArms();

  void Destroy() override;
  void BeginUpdate(float dt) override;
  void PostUpdate(float dt) override;
  // To the arms' script object first, then to the owner.
  void TriggerScriptEvent(int event, void* data) override;
  static constexpr SceneNodeKind kSceneNodeKind{"PlayerArms"};
  void* AsKind(const SceneNodeKind& kind) override {
    return &kind == &kSceneNodeKind ? this : CAnimObject::AsKind(kind);
  }
  bool IsPlayerWeaponOrArms() const override { return true; }
  bool IsPlayerArms() const override { return true; }
  const Player* GetOwningPlayer() const;
  const IAvatarContext* GetOwningAvatar() const override;
  // The zero vector for every name.
  CVector3 GetVectorValue(const char*) const { return CVector3(0.0f, 0.0f, 0.0f); }

  // The definition of the name id, its skeleton and its skinned mesh, at scale 1.
  void InitProperties(uint32_t definitionId);
  // Binds the object to its owner (the argument is not read): see the .cpp.
  void Init(int unused, SceneNode* owner);
  // The scene object's own Init stays callable beside this one.
  using CAnimObject::Init;

  // Plays "<folder>Hands:<name>" of the held weapon model's animation folder
  // (PlayerWeaponObject::AnimFolderOf) on the whole skeleton (the partition is not
  // read) and notes whether it is the fire, the reload or an attach or detach
  // animation. Nothing without a folder (no model).
  void PlayAnimation(const char* name, const char* weaponFolder, int partition, int callerId, float blendTime);
  // Plays "Spine:<name>", on the spine partition for partition 2.
  void PlaySpineAnimation(const char* name, int partition, int callerId, float blendTime);
  // An in-context scene's states, given by ids: on the spine partition, or on the
  // whole skeleton.
  void PlayPICSSpineAnimation(uint32_t stateId, uint32_t substateId, int callerId, float blendTime);
  void PlayPICSHandsAnimation(uint32_t stateId, uint32_t substateId, int callerId, float blendTime);
  // The playback speed of every partition; of one partition (2: the spine, any other
  // value: the hands, the whole skeleton).
  void SetPlaybackMultiplier(float multiplier);
  void SetPlaybackMultiplier(int partition, float multiplier);
  // A null task on the partition (2: the spine, else the whole skeleton).
  void InitPartitionPose(int partition, bool flag);
  // The skeleton matrix of the joint whose name CRC is the id; null when none.
  const CMatrix* GetBoneMatrix(uint32_t jointId) const;
  // Hides the hook part of the player's arms mesh (shared by every arms object).
  static void HideHookGeo();

  const ResourceManager::PlayerArmsDefStruct* GetDefinition() const { return m_definition; }
  SceneNode* GetOwner() const { return m_owner; }
  bool IsHidden() const { return m_hidden != 0; }
  void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }
  bool IsFiring() const { return m_fire != 0; }
  bool IsReloading() const { return m_reload != 0; }
  bool IsAttaching() const { return m_attach != 0; }
  StateDone& GetSpineStateDone() { return m_spineStateDone; }
  // Whether the player's state machine has lowered the weapons out of view.
  bool AreWeaponsLowered() const { return m_weaponsLowered; }
  void SetWeaponsLowered(bool lowered) { m_weaponsLowered = lowered; }

 private:
  static ORVO::Character::Skeleton::Partition m_partitionSpine;

  ResourceManager::PlayerArmsDefStruct* m_definition = nullptr;
  StateDone m_spineStateDone;
  uint8_t m_hidden = 0;
  uint8_t m_fire = 0;
  uint8_t m_reload = 0;
  uint8_t m_attach = 0;
  SceneNode* m_owner = nullptr;
  bool m_weaponsLowered = false;
};
