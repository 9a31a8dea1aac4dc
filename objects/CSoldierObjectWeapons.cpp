// What a soldier carries at the joints of his skeleton, his weapons among it, and the
// bullet emitter his weapon fires from.

#include "core/CRC32.h"
#include "core/NameCrc.h"
#include "objects/CCharacterObject.h"
#include "objects/CSoldierObject.h"
#include "objects/CStaticObject.h"
#include "objects/CThrownBullet.h"
#include "objects/CWeapon.h"
#include "objects/CWeaponFactory.h"
#include "objects/DumpObjects.h"
#include "objects/EncounterManager.h"
#include "objects/IAnimObjectFactory.h"
#include "objects/LODManager.h"
#include "objects/StaticObjectFactory.h"
#include "scene/WeaponClass.h"
#include "render/CRigidRenderNode.h"
#include "render/CStaticMesh.h"
#include "scene/CCollision.h"
#include "world/CharacterMotion.h"
#include "world/CollisionDefinition.h"
#include "world/HavokBase.h"

namespace {

// Attach points of the skeleton the soldier uses by name.
constexpr const char* kRightHand = "rt_hand";
constexpr const char* kLeftHand = "lt_hand";
constexpr const char* kThrowable = "JO_object_L";
// Everything a soldier can hold, in the order RemoveAndDestroyWeapons empties it.
constexpr const char* kCarryPoints[] = {"lt_hand", "rt_hand", "JO_prop", "JO_gun", "JO_object_R", "JO_object_L", "JO_csw"};
// Agent request words under which the soldier's weapon stays hidden (beside the
// hanging ones).
constexpr uint32_t kHiddenWeaponRequest1 = 0x18120B04;
constexpr uint32_t kHiddenWeaponRequest2 = NameCrc("AnimationTactic");

// The mesh of a carried static object; null for anything else.
CStaticMesh* MeshOf(SceneNode* object) {
  if (object == nullptr) return nullptr;
  CStaticObject* staticObject = SceneNodeCast<CStaticObject>(object);
  return staticObject != nullptr ? staticObject->GetMesh() : nullptr;
}

// The attach point of a mesh with the id, in stored order.
bool FindMeshAttachPoint(const CStaticMesh* mesh, uint32_t id, CMatrix& matrix) {
  return mesh != nullptr && mesh->GetAttachPointMatrix(id, matrix);
}

}  // namespace

// Finds what hangs at a name by comparing the name's CRC with the slots. A result of -1 means
// nothing is attached there; it says nothing about whether the skeleton has such a joint.
int CSoldierObject::GetAttachPoint(const char* name) const {
  const uint32_t crc = ZQ::CRC32::CalcString(name);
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

// Checks what can refuse the object before touching a slot: it needs a static object whose mesh
// has an image, no object at that name yet and a free slot. On false the slot is blank and the
// object has not been parented, so the caller still has to deal with it.
bool CSoldierObject::AttachObject(SceneNode* object, const char* name, uint32_t gripId) {
  CStaticMesh* mesh = MeshOf(object);
  if (mesh == nullptr || mesh->GetImage() == nullptr) return false;
  if (GetAttachPoint(name) >= 0) return false;
  const int index = GetFreeAttachedObjectsSlot();
  if (index < 0) return false;
  Attachment& slot = m_attachments[index];
  slot = Attachment{};
  slot.object = object;
  slot.name = ZQ::CRC32::CalcString(name);
  // The slot keeps a pointer to the joint's matrix, not a copy, so FollowJoints and
  // GetBulletEmitterMatrix read the pose the skeleton has at that moment.
  slot.jointMatrix = GetSkeleton()->GetMatrix(GetSkeleton()->FindJoint(name));
  if (slot.jointMatrix == nullptr) {
    slot = Attachment{};
    return false;
  }
  object->Attach(*this, InheritFromParent::All, *slot.jointMatrix);
  if (gripId == 0) return true;
  CMatrix grip;
  // A mesh without the asked grip still counts as attached: its origin stays on the joint and
  // kOffsetValid stays clear.
  if (!FindMeshAttachPoint(mesh, gripId, grip)) return true;
  slot.flags |= Attachment::kOffsetValid;
  // The inverse brings the grip to the joint: with a grip 3 units along the mesh's x axis and no
  // turn, the offset shifts the mesh by -3, so the grip point lands at 0 before the joint's matrix
  // is applied.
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

// Hands the object to the caller, who must keep it or mark it for destruction. Blanking the slot
// also drops its grip offset and hidden flag, so the next object there starts without them.
SceneNode* CSoldierObject::DetachObjectAt(const char* name) {
  const int index = GetAttachPoint(name);
  if (index < 0) return nullptr;
  Attachment& slot = m_attachments[index];
  // The emitter reads this slot's joint; once the object is gone it must stop giving a muzzle
  // position until SetBulletEmitter runs again.
  if (index == m_emitterSlot) m_emitterActive = false;
  SceneNode* object = slot.object;
  if (object != nullptr && object->GetParent() == this) object->Detach();
  slot = Attachment{};
  return object;
}

void CSoldierObject::SetObjectDrawn(SceneNode* object, bool drawn) {
  if (object == nullptr) return;
  if (CStaticObject* staticObject = SceneNodeCast<CStaticObject>(object)) staticObject->StaticObjectSetDrawEnabled(drawn);
}

bool CSoldierObject::IsObjectDrawn(const SceneNode* object) {
  const CStaticObject* staticObject = object != nullptr ? SceneNodeCast<CStaticObject>(object) : nullptr;
  return staticObject != nullptr && staticObject->StaticObjectGetDrawEnabled();
}

// Moves each carried object to its joint's current matrix and turns the slot's hidden flag into
// the draw state. A hidden object is not moved, and gets a fresh matrix in the same pass that
// shows it again.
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

// Fills the weapon slot without attaching anything; SetupNpcWeapons and MountGun do that. The new
// weapon is created before the old one goes, so an unknown id or a failed creation leaves the slot
// as it was.
void CSoldierObject::SetWeaponSlot(int slot, uint32_t weaponId) {
  if (weaponId == 0 || slot < 0 || slot >= kNumWeaponSlots) return;
  const WeaponProperties* properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(weaponId));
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
  // Bit 0 of handFlags picks the right hand: 1 or 3 gives rt_hand, 0 or 2 gives lt_hand.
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

// Stores the muzzle relative to the joint, combining the marker in the mesh with the slot's grip
// offset. Call it after AttachObject, which sets that offset. A soldier has one emitter, so each
// successful call replaces the last; a mesh without the marker switches it off.
void CSoldierObject::SetBulletEmitter(CWeapon* weapon, const char* name) {
  const int index = GetAttachPoint(name);
  if (weapon == nullptr || index < 0 || m_attachments[index].object == nullptr) return;
  const uint32_t muzzleId = weapon->GetWeaponId() == WeaponClass::kThrown ? kThrowableGrip : CWeapon::kMuzzleMarker;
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

void CSoldierObject::MountGun(uint32_t weaponType, const char* joint, uint32_t grip, const CVector3& facing) {
  // Type 0 mounts the gun already in the slot, if there is one.
  if (weaponType != 0) SetWeaponSlot(kMountedGun, weaponType);
  if (CWeapon* gun = GetWeaponSlot(kMountedGun)) {
    AttachObject(static_cast<SceneNode*>(gun), joint, grip);
    SetBulletEmitter(gun, joint);
  }
  SetOnMountedGun(true, facing);
}

void CSoldierObject::DismountGun(const char* joint) {
  SetOnMountedGun(false, CVector3(0.0f, 1.0f, 0.0f));
  if (CWeapon* primary = GetWeaponSlot(kPrimaryWeapon)) {
    SetBulletEmitter(primary, (primary->GetProperties().handFlags & 1) != 0 ? "rt_hand" : "lt_hand");
  }
  // Detach before the slot is cleared, or the attachment would still point at a weapon given up
  // for destruction.
  DetachObjectAt(joint);
  ClearWeaponSlot(kMountedGun);
}

// Leaves out untouched when no emitter is active, so the caller must fill it with a usable matrix
// first. Otherwise the chain runs from muzzle to joint, joint to soldier, soldier to world.
void CSoldierObject::GetBulletEmitterMatrix(CMatrix& out) const {
  if (!m_emitterActive || m_emitterSlot < 0 || m_emitterSlot >= kNumAttachments) return;
  const Attachment& slot = m_attachments[m_emitterSlot];
  if (slot.object == nullptr || slot.jointMatrix == nullptr) return;
  CMatrix inSoldier;
  inSoldier.Multiply(m_emitterOffset, *slot.jointMatrix);
  out.Multiply(inSoldier, GetTMLocalToWorld());
}

// Sets a flag that FollowJoints acts on. The agent's current request can overrule the caller:
// HideWeapon(false) still hides under one of the requests tested here, the hanging ones excepted
// when the second word is kStillFacingRequest. The right hand's slot is the one affected. m_agent
// must be set.
void CSoldierObject::HideWeapon(bool hide) {
  const uint32_t first = m_agent->GetRequestWord(0);
  const uint32_t second = m_agent->GetRequestWord(1);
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
    // The soldier's own weapons are skipped here because ClearWeaponSlot below destroys them;
    // marking them too would destroy them twice.
    if (object != nullptr && !IsOneOfMyWeapons(object)) object->MarkForDestruction(1);
  }
  for (int slot = 0; slot < kNumWeaponSlots; ++slot) ClearWeaponSlot(slot);
}

void CSoldierObject::WeaponUpdate(float) {
  if (m_weapons[kPrimaryWeapon] != nullptr) m_lastWeaponPosition = m_weapons[kPrimaryWeapon]->GetTMLocalToWorld().GetPos();
}
