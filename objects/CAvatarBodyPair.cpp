/*
 * Keeps two bodies for one player and passes each order to the active one, so a corpse can stay
 * behind while the other body plays on. Alloc makes the bodies, InitSkin puts them in the scene
 * undrawn, Respawn picks the one to use, and the next SetAvatarTMLocalToWorld places and shows it.
 * Orders that change what the legs do set their field on the body first and then force a new lower
 * animation. Both bodies share the class and the owner, while stance, weapon and damage are set on
 * the active body alone.
 */
#include "objects/CAvatarBodyPair.h"

#include "core/CRC32.h"
#include "objects/CAvatarBody.h"
#include "objects/CStaticObject.h"
#include "objects/CWeapon.h"
#include "objects/IAnimObjectFactory.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"

namespace {

// Hides the body from its owner's view. The index is stored on the avatar's render node even when
// the body has no draw node to filter.
void SetOwnerFilter(CAvatarBody& body, int playerIndex) {
  body.m_avatarRenderNode.m_ownerPlayerIndex = static_cast<uint32_t>(playerIndex);
  IRenderNode* node = body.GetDrawNode();
  if (node == nullptr) return;
  node->m_playerFilterOn = 1;
  node->m_playerFilterMode = 0;  // every view but the owner's
  node->m_playerId = static_cast<uint8_t>(playerIndex);
}

}  // namespace

// m_skin keeps the skin asked for even when class 4 is built with its own, so SetMPClass can go
// back to it. The body pointers are overwritten without being released, so a filled pair needs
// Release first.
bool CAvatarBodyPair::Alloc(int32_t mpClass, unsigned char, uint32_t skin) {
  m_skin = skin;
  m_active = 0;
  const uint32_t built = mpClass == kClass4 ? kClass4Skin : skin;
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  for (int index = 0; index < 2; ++index) {
    CAnimObject* object = factory->AllocateObject(built, IAnimObjectFactory::kAnim3rdPerson, nullptr);
    // An object of another kind counts as a failure just like no object at all.
    m_bodies[index] = object != nullptr ? SceneNodeCast<CAvatarBody>(object) : nullptr;
    if (m_bodies[index] == nullptr) break;
    m_bodies[index]->m_mpClass = mpClass;
  }
  return m_bodies[0] != nullptr;
}

// Clears each pointer after handing the body back, so a second call, such as the destructor's
// after an explicit one, finds nothing to do.
void CAvatarBodyPair::Release() {
  for (CAvatarBody*& body : m_bodies) {
    if (body != nullptr) IAnimObjectFactory::GetSingleton()->ReleaseObject(body);
    body = nullptr;
  }
  m_active = 0;
}

void CAvatarBodyPair::InitSkin(IAvatarContext* context, int playerIndex) {
  for (CAvatarBody* body : m_bodies) {
    if (body == nullptr) continue;
    // Drawn from its first respawn on.
    if (IRenderNode* node = body->GetDrawNode()) CScene::g_scene.Remove(*node);
    CScene::g_scene.Add(*body, nullptr);
    body->SetCollisionId(CLSN_ID_ENVIRONMENT_ONLY);
    body->HideInsignias();
    body->m_ownerPlayerIndex = playerIndex;
    // An index of -1 means no owner, and the body then gets no view filter.
    if (playerIndex != -1) SetOwnerFilter(*body, playerIndex);
    body->m_pAvatarContext = context;
  }
}

// Body 0 speaks for both, since Alloc and SetMPClass give the two bodies the same class.
uint32_t CAvatarBodyPair::GetSkin() const {
  return m_bodies[0] != nullptr && m_bodies[0]->m_mpClass == kClass4 ? kClass4Skin : m_skin;
}

void CAvatarBodyPair::SetMPClass(int32_t mpClass) {
  if (!HasBothBodies() || mpClass == m_bodies[0]->m_mpClass) return;
  IAnimObjectFactory* factory = IAnimObjectFactory::GetSingleton();
  const bool fromClass4 = m_bodies[0]->m_mpClass == kClass4;
  // The meshes change only when class 4 is entered or left: 2 to 4 puts on the class 4 skin, 4 to
  // 2 brings back m_skin, and 1 to 2 changes just the number.
  if (fromClass4 || mpClass == kClass4) {
    const uint32_t skin = fromClass4 ? m_skin : kClass4Skin;
    // The new skin's meshes show each body's own insignias only, as the first did.
    for (CAvatarBody* body : m_bodies) {
      factory->ChangeAvatarSkin(body, skin);
      body->HideInsignias();
    }
  }
  for (CAvatarBody* body : m_bodies) body->m_mpClass = mpClass;
}

void CAvatarBodyPair::SetAvatarTMLocalToWorld(const CMatrix& matrix) {
  CAvatarBody* body = GetActiveBody();
  if (body == nullptr) return;
  // While an anchor is both requested and active, the matrix does not move or turn the body.
  // Otherwise it sets the position at once but only the target heading, which the animation update
  // then follows.
  if (body->m_anchorRequested == 0 || body->m_anchorActive == 0) {
    body->m_position = matrix.GetPos();
    float x, y, z;
    matrix.ToEulerXYZ(x, y, z);
    body->m_targetHeading = z;
  }
  IRenderNode* node = body->GetDrawNode();
  // Shows a body that is not yet drawn, together with its weapon, once it has a position. A corpse
  // that has begun to fade has m_hidden set and is not switched on again.
  if (body->m_hidden == 0 && node != nullptr && node->m_drawEnabled == 0) {
    node->m_drawEnabled = 1;
    if (CWeapon* weapon = body->GetAvatarWeapon()) {
      weapon->StaticObjectSetDrawEnabled(true);
      if (CRigidRenderNode* weaponNode = weapon->GetRenderNode()) weaponNode->m_drawEnabled = 1;
    }
    body->SetMatrix();
  }
}

// Strips the body of weapon and flag before any switch, so a corpse left behind carries neither.
// If the active body is a ragdoll the other takes over, 0 to 1 or 1 to 0; a body that never fell
// is used again.
void CAvatarBodyPair::Respawn() {
  CAvatarBody* body = GetActiveBody();
  if (body == nullptr) return;
  body->DetachObject(CAvatarBody::kCrewServedJoint);
  body->DetachObject(CAvatarBody::kWeaponJoint);
  if (CStaticObject* flag = body->DetachCarried(CAvatarBody::kFlagJoint)) flag->MarkForDestruction(1);
  body->SetAvatarWeapon(nullptr);
  if (body->m_ragdoll != 0) m_active = 1 - m_active;
  m_bodies[m_active]->Respawn();
}

void CAvatarBodyPair::SetAimTarget(const CVector3& target) {
  if (CAvatarBody* body = GetActiveBody()) body->SetAimTarget(target);
}

void CAvatarBodyPair::TriggerEvent(int32_t event) {
  if (CAvatarBody* body = GetActiveBody()) body->TriggerEvent(event);
}

void CAvatarBodyPair::RequestAnchor(const CVector3& position, float heading,
                                    AnchorController::ConstraintPolicy policy, bool blend) {
  if (CAvatarBody* body = GetActiveBody()) body->RequestAnchor(position, heading, policy, blend);
}

void CAvatarBodyPair::SetAvatarWeapon(CWeapon* weapon) {
  if (CAvatarBody* body = GetActiveBody()) body->SetAvatarWeapon(weapon);
}

void CAvatarBodyPair::AttachFlag(unsigned int staticObjectType) {
  if (CAvatarBody* body = GetActiveBody()) body->AttachFlag(staticObjectType);
}

void CAvatarBodyPair::DetachFlag() {
  if (CAvatarBody* body = GetActiveBody()) body->DetachFlag();
}

// StartDeath reads this copy for the ragdoll's push, so it has to be set before EVENT_DEATH is
// triggered.
void CAvatarBodyPair::SetAvatarDamageEvent(const DamageEvent& event) {
  if (CAvatarBody* body = GetActiveBody()) body->m_damageEvent = event;
}

// With the static camera on, the filter comes off and the owner sees his body. With it off, the
// filter returns only if the body has an owner.
void CAvatarBodyPair::SetStaticCameraInUse(bool inUse) {
  CAvatarBody* body = GetActiveBody();
  if (body == nullptr) return;
  if (inUse) {
    if (IRenderNode* node = body->GetDrawNode()) node->m_playerFilterOn = 0;
  } else if (body->m_ownerPlayerIndex != -1) {
    SetOwnerFilter(*body, body->m_ownerPlayerIndex);
  }
  body->m_avatarRenderNode.m_hideInOwnersView = inUse ? 0 : 1;
}

// Sets only the target. The selection that follows plays a transition when standing still, or
// takes the stance over at once when moving.
void CAvatarBodyPair::SetAvatarStance(int32_t stance) {
  CAvatarBody* body = GetActiveBody();
  if (body == nullptr) return;
  body->m_targetStance = stance;
  body->OnAnimationCycleEnd(&CAvatarBody::m_partitionLower);
}

void CAvatarBodyPair::SetAvatarIronSights(bool on) {
  CAvatarBody* body = GetActiveBody();
  if (body == nullptr) return;
  body->m_ironSights = on ? 1 : 0;
  // The new selection swaps the idle for its iron-sights form, or back, without waiting for the
  // cycle to end.
  body->OnAnimationCycleEnd(&CAvatarBody::m_partitionLower);
}

void CAvatarBodyPair::SetAvatarJumping(bool jumping) {
  CAvatarBody* body = GetActiveBody();
  if (body == nullptr) return;
  // Compared before the flag is overwritten. Repeating the same value triggers nothing, so a
  // caller may pass the state again without restarting the jump.
  const bool changed = (body->m_jumping != 0) != jumping;
  body->m_jumping = jumping ? 1 : 0;
  // A corpse still records the flag but gets no jump or landing event.
  if (!changed || body->m_ragdoll != 0) return;
  if (jumping) {
    body->m_jumpStarted = 1;
    body->TriggerEvent(CAvatarBody::EVENT_JUMP_START);
  } else {
    body->TriggerEvent(CAvatarBody::EVENT_LANDING);
  }
}

// The values are stored as given; GetAvatarPeek narrows the peek by the lean when it is read.
void CAvatarBodyPair::SetAvatarPeekLean(float peek, float lean) {
  CAvatarBody* body = GetActiveBody();
  if (body == nullptr) return;
  body->m_peek = peek;
  body->m_lean = lean;
}

void CAvatarBodyPair::SetPenetrationFadeValue(float fade) {
  CAvatarBody* body = GetActiveBody();
  if (body == nullptr) return;
  body->m_penetrationFade = fade;
  // Carried objects have render nodes of their own, so each one needs the fade as well. Empty
  // slots and objects without a node are passed over.
  for (int index = 0; index < CCharacterObject::kNumAttachSlots; ++index) {
    const CharacterAttachSlot& slot = body->GetAttachSlot(index);
    if (slot.nameCrc == 0 || slot.object == nullptr) continue;
    if (CRigidRenderNode* node = slot.object->GetRenderNode()) node->SetBaseOpacity(fade);
  }
}

void CAvatarBodyPair::ActivateAnchor() {
  if (CAvatarBody* body = GetActiveBody()) body->ActivateAnchor();
}

void CAvatarBodyPair::AvatarEjectHelmet(const CVector3& velocity) {
  CAvatarBody* body = GetActiveBody();
  if (body == nullptr) return;
  // Must come before the flag is set, because EjectHelmet refuses a helmet already marked as lost.
  body->EjectHelmet(velocity);
  // Lost whether or not a helmet could be thrown: an explosion does not leave it on.
  body->m_helmetLost = 1;
}

void CAvatarBodyPair::ResetRigIsRequested() {
  if (CAvatarBody* body = GetActiveBody()) body->ResetRigIsRequested();
}

bool CAvatarBodyPair::GetWorldThoracicJointPosition(CVector3& position) const {
  CAvatarBody* body = GetActiveBody();
  if (body == nullptr) return false;
  // The joint's matrix is relative to the body, so its position is carried through the body's
  // world matrix. The output is written only once the joint has been found.
  const CMatrix* joint = body->GetSkeletonMatrix(body->GetSkeleton()->FindJoint("JO_thoracic"));
  if (joint == nullptr) return false;
  position = body->SceneNode::GetTMLocalToWorld().TransformPoint(joint->GetPos());
  return true;
}
