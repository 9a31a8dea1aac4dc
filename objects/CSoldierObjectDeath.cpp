// A soldier's death and what it leaves: the death drop from the level's drop tables,
// and the checkpoint record that brings him back (or sends a dead one back).

#include "core/NameCrc.h"
#include "objects/CSoldierObject.h"

#include <cmath>

#include "core/CQuaternion.h"
#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/Services.h"
#include "objects/CCharacterObject.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/DumpObjects.h"
#include "objects/EncounterManager.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/LODManager.h"
#include "objects/ObjectSteps.h"
#include "objects/PlayerWeaponDefinition.h"
#include "objects/StaticObjectFactory.h"
#include "render/CStaticMesh.h"
#include "render/RenderNodeFactory.h"
#include "scene/CCollision.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/DamageEvent.h"
#include "scene/IAvatarContext.h"
#include "world/CharacterMotion.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace {

// The joint a soldier holds a prop at.
constexpr const char* kPropJoint = "JO_prop";
// The rig type a checkpoint stores a soldier on: cover.
constexpr uint32_t kCheckpointRigType = NameCrc("Cover");

// The soldiers the checkpoint restore may reach, by pool slot.
IGameObject* SoldierSlotObject(int32_t index) {
  // A negative index or one at or past the capacity gives null. That covers the -1
  // GetCheckpointIndex returns for a soldier outside the pool.
  GameObjectFactory& pool = IAnimObjectFactory::GetSingleton()->GetSoldierPool();
  if (index < 0 || index >= pool.GetCapacity()) return nullptr;
  GameObjectFactory::Cursor cursor = pool.Begin();
  // Steps straight to the slot instead of walking the pool: index 3 lies three strides past the
  // first slot. The product is widened first so that it is not computed in 32 bits.
  cursor.slot += static_cast<intptr_t>(index) * cursor.stride;
  return cursor.Header()->object;
}

ICheckpointable* FindSoldier(int32_t index) {
  IGameObject* object = SoldierSlotObject(index);
  // The cast goes down through CAnimObject and then across to the ICheckpointable base, so the
  // address may shift. It is unchecked and relies on the soldier pool holding nothing but
  // CSoldierObject.
  return object != nullptr ? static_cast<CSoldierObject*>(static_cast<CAnimObject*>(object)) : nullptr;
}

}  // namespace

CVector3 CSoldierObject::DropVelocity(const CVector3& previous, const CVector3& current, float frames) {
  if (frames <= 0.0f) return CVector3(0.0f, 0.0f, 0.0f);
  // The step comes in frames, so it is turned into seconds before dividing. The guard above keeps
  // a zero or negative step out of the division.
  CVector3 velocity = (current - previous) * (1.0f / (frames * kSecondsPerTick));
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  // Scaling the whole vector keeps its direction: at 10 units a second it is multiplied by 0.4,
  // which leaves 4.
  if (speed > kMaxDropSpeed) velocity = velocity * (kMaxDropSpeed / speed);
  return velocity;
}

void CSoldierObject::DeathDrop() {
  // The drop has to come before the weapons are destroyed, since DropDumpObject reads the primary
  // weapon's id and matrix.
  DropDumpObject();
  RemoveAndDestroyWeapons();
  m_deathDropDone = true;
}

void CSoldierObject::DropDumpObject() {
  CVector3 position = m_deathMatrix.GetPos();
  // A death matrix within 0.001 units of the world origin counts as not set, and the soldier's
  // current transform takes its place.
  if (position.x * position.x + position.y * position.y + position.z * position.z < 0.000001f) {
    m_deathMatrix = GetTMLocalToWorld();
    position = m_deathMatrix.GetPos();
  }
  GroundPoint(position);
  position.z += 0.1f;
  // Only the position is replaced, so the drop keeps the rotation of the death matrix. The
  // grounded point stays in the member and is what the drops below use.
  m_deathMatrix.SetPos(position);
  bool dropped = false;
  // An item set for this soldier goes before the level's drop table. It counts as dropped whatever
  // CreateDumpObject returns, so the weapon is then not dropped as well.
  if (m_onDeathDrop != 0) {
    MarkDrop(CreateDumpObject(m_deathMatrix, m_onDeathDrop, true, true, nullptr, 0, 0, false, nullptr, true, -1));
    dropped = true;
  } else {
    dropped = DropRandomDumpObject(m_deathMatrix);
  }
  CWeapon* weapon = m_weapons[kPrimaryWeapon];
  // The weapon is the fallback, used only when DropRandomDumpObject returned false. A pick that
  // yields no item returns true and therefore leaves nothing behind.
  if (dropped || weapon == nullptr) return;
  // The weapon is dropped as the pickup its enemy-weapon record names; a weapon
  // without one drops nothing.
  const uint32_t pickup = WeaponPickupType(weapon);
  if (pickup == 0) return;
  const CMatrix& weaponMatrix = weapon->GetTMLocalToWorld();
  // The height compared against already includes the 0.1 lift. With ground at 2.0 the limit is
  // 2.1: a weapon at 2.5 falls from where it is with its own velocity, while one at 2.05 appears
  // at the death matrix with none.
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
  // Gives 0 when no drop service is installed, which the item test after the switch treats as
  // nothing to create.
  const auto ammunition = [&]() { return services.levelDropItem != nullptr ? services.levelDropItem(side, 0) : 0u; };
  uint32_t item = 0;
  int32_t amount = 0;
  int32_t powerupType = 0;
  switch (services.levelWeightedDrop != nullptr ? services.levelWeightedDrop(side) : 0) {
    case 1: {
      const float fraction = kestrel::game::CurrentPlayerTuning().dropFraction;
      item = kHealthDropType;
      // The tuning fraction is held between 0.1 and 1 and becomes a whole percentage: 0.5 gives
      // 50, 0.02 gives 10 and 3 gives 100.
      amount = static_cast<int32_t>(100.0f * (fraction < 0.1f ? 0.1f : (fraction > 1.0f ? 1.0f : fraction)));
      powerupType = 1;
      break;
    }
    case 2: {
      SceneNode* avatar = CScene::g_scene.GetAvatar(0);
      const IAvatarContext* context = avatar != nullptr ? SceneNodeCast<IAvatarContext>(avatar) : nullptr;
      const CWeapon* grenade = context != nullptr ? context->GetGrenadeWeapon() : nullptr;
      // False here makes DropDumpObject try the soldier's own weapon instead.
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
      // Looks up the same pickup type DropDumpObject will use, so returning false leads it to drop
      // this very weapon. Pick 4 below skips this test and goes straight to ammunition.
      if (pickup != 0 && ResourceManager::FindPlayerWeaponDefinition(pickup) != nullptr) return false;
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
  // Null is accepted so that callers can pass the result of CreateDumpObject straight in.
  if (item != nullptr && GetTeam() == kAxis) item->SetAxisDrop(true);
}

uint32_t CSoldierObject::WeaponPickupType(const CWeapon* weapon) {
  if (weapon == nullptr) return 0;
  ResourceManager::EnemyWeaponHandler* handler = CWeapon::GetEnemyWeaponHandler();
  const ResourceManager::EnemyWeaponDefStruct* record =
      handler != nullptr ? handler->FindDefinition(weapon->GetWeaponId()) : nullptr;
  // Callers read 0 as no pickup, whether the weapon, the handler or the record is absent or the
  // record itself names none.
  return record != nullptr ? record->droppedPlayerWeapon : 0;
}

// ---------------------------------------------------------------- checkpoints

uint32_t CSoldierObject::RestoreHandlerId() { return ZQ::CRC32::CalcString("CSoldierObject"); }

// The id must be the one SaveState puts in its command, and FindSoldier expects the index that
// GetCheckpointIndex produced.
void CSoldierObject::RegisterCheckpoints() { CheckpointMgr::RegisterRestoreHandler(RestoreHandlerId(), &FindSoldier); }

int32_t CSoldierObject::GetCheckpointIndex() const {
  GameObjectFactory& pool = IAnimObjectFactory::GetSingleton()->GetSoldierPool();
  for (int32_t index = 0; index < pool.GetCapacity(); ++index) {
    // Both sides are compared as IGameObject pointers, because a soldier has several bases and
    // their addresses can differ.
    if (SoldierSlotObject(index) == static_cast<const IGameObject*>(this)) return index;
  }
  return -1;
}

void CSoldierObject::SaveState() {
  // The command goes ahead of the state and carries the handler id and pool slot by which
  // FindSoldier finds the soldier again.
  Command command{RestoreHandlerId(), GetCheckpointIndex()};
  command.SerializeValue(g_GameSettings);
  SerializeState(false);
}

void CSoldierObject::RestoreState(const Command&) { SerializeState(true); }

void CSoldierObject::GroundPoint(CVector3& position) {
  // The navigation step comes first because it can move the point sideways, and the ground must be
  // looked for under the final spot. Without the hook the point is only snapped.
  if (kestrel::objects::g_steps.closestNavigationPoint != nullptr) kestrel::objects::g_steps.closestNavigationPoint(position);
  Physics::SnapPositionToEnvironment(position, 2.0f, CLSN_ID_ENVIRONMENT_ONLY);
}

void CSoldierObject::CheckpointPlacement(CVector3& position, float& orientation) const {
  // Both arguments go in holding the soldier's current placement. Any case that fails here,
  // including a rig that gives no placement, falls through to grounding that position and leaves
  // the orientation as it came.
  if (m_parachute.Get() == nullptr && m_agent->GetRigType() == kCheckpointRigType) {
    // Just in front of the rig, facing as it does.
    CVector3 rigPosition;
    CQuaternion rotation;
    float rigOrientation = 0.0f;
    if (m_agent->GetRigPlacement(rigPosition, rotation, rigOrientation)) {
      CMatrix matrix(true);
      rotation.GetMatrix(matrix);
      position = rigPosition + matrix.GetFront() * 0.1f;
      orientation = rigOrientation;
      return;
    }
  }
  // Standing on the ground under him.
  GroundPoint(position);
}

void CSoldierObject::SerializeState(bool restoring) {
  CGameSettings& settings = g_GameSettings;
  // A soldier whose death has begun stays dead through a restore, as his health does:
  // his body keeps where it lies and what the death has done (his drop, his ragdoll).
  const bool deathBegun = restoring && m_agent->IsDeathQueued();
  // These copies must be taken before the reads below overwrite both members.
  const bool dropDone = m_deathDropDone;
  const bool ragdollEnabled = m_ragdollEnabled;
  // One sequence serves both directions, so the order and sizes of these calls are the record's
  // layout. A value added, moved or skipped on one side only would shift everything after it.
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
  // Only saving adjusts the placement, so the record may hold a spot other than where he stands.
  // When restoring, both locals are simply overwritten by the reads.
  if (!restoring) CheckpointPlacement(position, orientation);
  settings.SerializeValue(position);
  settings.SerializeValue(orientation);
  // For a soldier whose death has begun the two values are still read, to keep the record in step,
  // but not applied.
  if (restoring && !deathBegun) {
    SetPosition(position);
    SetOrientation(orientation);
  }

  float health = m_agent->GetHealth();
  settings.SerializeValue(health);
  bool sentBack = false;
  if (restoring) {
    // Health is asked for again because the local now holds the saved value.
    const float current = m_agent->GetHealth();
    DamageEvent event;
    if (health <= 0.0f) {
      event.InitializeAsSendBackToSpawnerDamage();
      m_agent->HandleHealthEvent(event);
      // Removal waits until the end of the function, so the rest of the record is still read in
      // full.
      sentBack = true;
    } else if (current != health) {
      // The amount is the difference and can be negative: 100 now and 40 saved gives 60, while 40
      // now and 100 saved gives -40.
      event.InitializeAsGenericDamage(nullptr, nullptr, current - health);
      m_agent->HandleHealthEvent(event);
    }
  }

  SerializeParachute(restoring);

  bool dying = m_agent->IsDying();
  settings.SerializeValue(dying);
  // The local now holds the saved flag, so this follows the state at the checkpoint rather than
  // the one before the restore.
  if (restoring && dying) m_agent->RemoveFromEncounter();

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
  // Unlike SerializeState, which is told its direction, this takes it from the settings object.
  const bool reading = settings.SerializingIn();
  unsigned int collisionId = GetCollisionId();
  settings.SerializeValue(collisionId, 8);
  CVector3 position = SceneNode::GetPosition();
  settings.SerializeValue(position.x);
  settings.SerializeValue(position.y);
  settings.SerializeValue(position.z);
  float orientation = GetOrientation();
  settings.SerializeValue(orientation);
  // This runs when writing too, where it only hands the soldier back his own values.
  SetPosition(position);
  SetOrientation(orientation);
  if (reading) CAnimObject::SetCollisionId(collisionId);
  CWeapon* weapon = m_weapons[kPrimaryWeapon];
  SceneNode* prop = GetAttachedObjectAt(kPropJoint);
  bool hasWeapon = weapon != nullptr;
  bool hasProp = prop != nullptr;
  // When reading, these flags take the record's values, so the branches below follow what was
  // saved and not what he carries now.
  settings.SerializeValue(hasWeapon);
  settings.SerializeValue(hasProp);
  if (hasWeapon) {
    // The record may list a weapon he no longer has, hence the null test. The drawn flag must be
    // read even then, or the prop's flag after it would be misread.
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
