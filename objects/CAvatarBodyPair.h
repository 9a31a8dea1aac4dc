#pragma once
// What a multiplayer player holds of its third-person look: two avatar bodies of the
// same skin, one of them active. Every order goes to the active body; a respawn while
// the active body is a corpse makes the other one active, so the corpse lies where it
// fell and fades on its own. The pair also switches the skin to and from class 4's
// and decides in whose views the body is drawn. Every order needs both bodies: a
// pair whose bodies could not both be made does nothing. Main thread only.

#include <cstdint>

#include "anim/AnchorController.h"
#include "core/CMatrix.h"
#include "core/CVector3.h"
#include "game/SkinIds.h"

class CAvatarBody;
class DamageEvent;
class CWeapon;
class IAvatarContext;

class CAvatarBodyPair {
 public:
  // Class 4 wears this skin whatever the pair was given.
  static constexpr uint32_t kClass4Skin = SkinId::kClass4;
  static constexpr int32_t kClass4 = 4;

  CAvatarBodyPair() = default;
  ~CAvatarBodyPair() { Release(); }
  CAvatarBodyPair(const CAvatarBodyPair&) = delete;
  CAvatarBodyPair& operator=(const CAvatarBodyPair&) = delete;

  // Both bodies from the anim-object factory; true when body 0 was made (body 1 is
  // asked for only then). The team is not used.
  bool Alloc(int32_t mpClass, unsigned char team, uint32_t skin);
  void Release();
  // Puts both bodies in the scene as corpses-to-be of the player.
  void InitSkin(IAvatarContext* context, int playerIndex);
  uint32_t GetSkin() const;
  void SetMPClass(int32_t mpClass);
  bool HasBothBodies() const { return m_bodies[0] != nullptr && m_bodies[1] != nullptr; }
  CAvatarBody* GetActiveBody() const { return HasBothBodies() ? m_bodies[m_active] : nullptr; }
  CAvatarBody* GetBody(int index) const { return index == 0 || index == 1 ? m_bodies[index] : nullptr; }

  // The avatar's world matrix; the first after a respawn places the body at once.
  void SetAvatarTMLocalToWorld(const CMatrix& matrix);
  void Respawn();
  void SetAimTarget(const CVector3& target);
  void TriggerEvent(int32_t event);
  void SetAvatarWeapon(CWeapon* weapon);
  void AttachFlag(unsigned int staticObjectType);
  // The flag on the back comes off and is destroyed.
  void DetachFlag();
  // The damage that hit the player, copied for the death ragdoll; the body observes
  // the new attacker instead of the old one.
  void SetAvatarDamageEvent(const DamageEvent& event);
  // While the owner watches through a static camera his own view shows his body and
  // what it carries; otherwise every view but his.
  void SetStaticCameraInUse(bool inUse);
  void SetAvatarStance(int32_t stance);
  void SetAvatarIronSights(bool on);
  void SetAvatarJumping(bool jumping);
  void SetAvatarPeekLean(float peek, float lean);
  void SetPenetrationFadeValue(float fade);
  void ActivateAnchor();
  void RequestAnchor(const CVector3& position, float heading, AnchorController::ConstraintPolicy policy, bool blend);
  void ResetRigIsRequested();
  // The player's reaction to an explosion: the active body throws its helmet and
  // counts it lost, thrown or not.
  void AvatarEjectHelmet(const CVector3& velocity);
  // The world position of the active body's thoracic joint; false (output untouched)
  // without both bodies or without that joint.
  bool GetWorldThoracicJointPosition(CVector3& position) const;

 private:
  CAvatarBody* m_bodies[2] = {nullptr, nullptr};
  int32_t m_active = 0;
  uint32_t m_skin = 0;
};
