#pragma once
// The player's first-person legs, seen during a parachute drop: an animated, skinned
// object built from a "PlayerLegsType" record (player/body/PlayerArmsRecords.h), playing the
// states of its definition's animation folder on the class-wide legs partition. They
// draw in the first-person render bins 34 and 35, only in their player's view, unless
// hidden. The object factory builds them (object class 5) from the parachute opening
// to the landing. Main thread.

#include <cstdint>

#include "anim/Skeleton.h"
#include "core/CVector3.h"
#include "objects/CAnimObject.h"

namespace ResourceManager {
class PlayerArmsHandler;
struct PlayerArmsDefStruct;
}  // namespace ResourceManager

class Player;
class PlayerLegs : public CAnimObject {
 public:
  // The blend every legs animation takes, whatever the request says.
  static constexpr float kLegsBlendTime = 2.0f;

  // Creates the handler and registers it under "PlayerLegsType" (once).
  // The factory's maker of this part (IAnimObjectFactory::InstallPlayerPart).
  static CAnimObject* MakeInPool(GameObjectFactory& pool, uint32_t definitionId, BSObject* scriptObject);
  static void InitClass();
  // Level end: the definitions are freed.
  static void ShutdownHandler();
  static ResourceManager::PlayerArmsHandler* GetHandler();
  // The definition of the name id; null when none was read.
  static ResourceManager::PlayerArmsDefStruct* GetPlayerLegsDef(uint32_t nameId);
  static const ORVO::Character::Skeleton::Partition& GetLegsPartition() { return m_partitionSpine; }

  PlayerLegs();

  void Destroy() override;
  void PostUpdate(float dt) override;
  // To the legs' script object first, then to the owner.
  void TriggerScriptEvent(int event, void* data) override;
  PlayerLegs* AsPlayerLegs() { return this; }
  bool IsPlayerWeaponOrArms() const override { return true; }
  bool IsPlayerArms() const override { return true; }
  const Player* GetOwningPlayer() const;
  const IAvatarContext* GetOwningAvatar() const override;
  // The zero vector for every name.
  CVector3 GetVectorValue(const char*) const { return CVector3(0.0f, 0.0f, 0.0f); }

  // The definition of the name id, its skeleton and its skinned mesh, at scale 1.
  void InitProperties(uint32_t definitionId);
  // Binds the object to its owner (the argument is not read) and opens the chute.
  void Init(int unused, SceneNode* owner);
  // The scene object's own Init stays callable beside this one.
  using CAnimObject::Init;
  // Plays "<folder>:<name>" on the legs partition over 2 seconds, restarted each time
  // it finishes unless the blend asked for is 0. Nothing without a definition.
  void PlayAnimation(const char* name, int callerId, float blendTime);
  // A null task on the legs partition (any other value: the whole skeleton).
  void InitPartitionPose(int partition, bool flag);

  const ResourceManager::PlayerArmsDefStruct* GetDefinition() const { return m_definition; }
  bool IsHidden() const { return m_hidden != 0; }
  void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }

 private:
  static ORVO::Character::Skeleton::Partition m_partitionSpine;

  ResourceManager::PlayerArmsDefStruct* m_definition = nullptr;
  StateDone m_spineStateDone;
  uint8_t m_hidden = 0;
  SceneNode* m_owner = nullptr;
};
