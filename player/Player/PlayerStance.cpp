// Stance changes: the proxy's capsule is swapped for the new stance's when it fits
// where the player stands (or without a test), with the flags, sound and timer of the
// change.
#include "game/CGameSettings.h"
#include "objects/CStaticObject.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerView.h"
#include "world/PlayerCharacterProxy.h"

namespace {

constexpr float kStanceChangeSeconds = 0.5f;
constexpr float kViewShiftThreshold = 0.05f;
constexpr float kGroundNormal = 0.99f;
constexpr float kAgreeingNormal = 0.99f;
constexpr int kMaxStanceContacts = 32;
// A dead player's capsule is a sphere at the capsule's lower end: its upper end a
// hair above, so that the capsule keeps an axis.
constexpr float kDeadCapsuleLength = 0.001f;

// The context sound of a change, by the stance left and the stance taken (prone,
// crouching, standing); a change from the dead stance takes the second row of its
// target.
constexpr int kStanceSounds[3][3] = {
    {-1, 5, 4},  // from prone
    {3, -1, 2},  // from crouching
    {1, 0, -1},  // from standing
};
constexpr int kSoundsFromDead[3] = {3, 5, 2};

}  // namespace

Player::Capsule Player::GetNewStanceCapsule(int stance) const {
  const int reference = m_stanceChangeTimer > 0.0f ? m_view.GetStanceToReturnTo() : m_stance;
  int shaped = stance;
  if (stance < kStanceDead && reference <= kStanceStanding && stance < reference) shaped = stance + 1;
  Capsule capsule;
  capsule.radius = kCapsuleRadius;
  capsule.bottom = CVector3(0.0f, 0.0f, kCapsuleBottom);
  if (shaped >= kStanceDead || shaped < 0) {
    capsule.top = CVector3(0.0f, 0.0f, kCapsuleBottom + kDeadCapsuleLength);
    return capsule;
  }
  capsule.top = CVector3(0.0f, 0.0f, kEyeHeights[shaped]);
  const CVector3 shift = m_view.GetMatrix().GetPos() - GetPosition();
  if (CVector3(shift.x, shift.y, 0.0f).Length() >= kViewShiftThreshold) {
    capsule.top.x = shift.x;
    capsule.top.y = shift.y;
  }
  return capsule;
}

CVector3 Player::GetSurfaceNormal(const CVector3& point, const CVector3& a, const CVector3& b) {
  const CVector3 axis = b - a;
  const float t = (point - a).Dot(axis);
  const float lengthSquared = axis.LengthSquared();
  CVector3 normal;
  if (t < 0.0f) {
    normal = point - a;
  } else if (t > lengthSquared) {
    normal = point - b;
  } else {
    normal = point - a - axis * (t / lengthSquared);
  }
  const float length = normal.Length();
  return length > 0.0f ? normal * (1.0f / length) : CVector3(0.0f, 0.0f, 0.0f);
}

bool Player::DoesContactPreventStanceChange(const CVector3& point, const CVector3& normal, const SceneNode* other,
                                            const CVector3& capsuleBottom, const CVector3& capsuleTop) {
  if (other != nullptr && (SceneNodeCast<CStaticObject>(other) != nullptr || other->AsBullet() != nullptr)) return false;
  if (normal.z >= kGroundNormal) return false;
  return normal.Dot(GetSurfaceNormal(point, capsuleBottom, capsuleTop)) < kAgreeingNormal;
}

bool Player::ChangeStance(int stance, int mode) {
  if (IsEnabled(kMountedGunFlag | kInVehicleFlag)) return false;
  if (stance == kStanceDead) {
    m_view.SetStanceToReturnTo(m_stance);
    m_stance = kStanceDead;
    return false;
  }
  const bool supported = IsEnabled(kSupportedFlag | kProbeSupportFlag) && !IsEnabled(kAirborneFlag);
  if (!supported && m_stance != kStanceDead) return false;
  const Capsule capsule = GetNewStanceCapsule(stance);
  Physics::Character::PlayerCapsule shape{capsule.bottom, capsule.top, capsule.radius};
  Physics::Character::PlayerCharacterProxy* proxy = m_movement.GetProxy();
  if (proxy != nullptr && mode == kStanceTest) {
    Physics::Character::PlayerCapsuleContact contacts[kMaxStanceContacts];
    const int found = proxy->TestCapsule(shape, contacts, kMaxStanceContacts);
    const CVector3 base = proxy->GetPosition();
    for (int i = found - 1; i >= 0; --i) {
      if (DoesContactPreventStanceChange(contacts[i].point, contacts[i].normal, contacts[i].owner,
                                         base + capsule.bottom, base + capsule.top)) {
        return false;
      }
    }
  }
  if (proxy != nullptr) proxy->SetCapsule(shape);
  const int from = m_stance;
  if (from == kStanceCrouching) Disable(kCrouchedFlag);
  if (stance == kStanceCrouching) Enable(kCrouchedFlag);
  if (from == kStanceProne) Disable(kProneFlag);
  if (stance == kStanceProne) Enable(kProneFlag);
  if (stance != from) {
    if (stance >= kStanceProne && stance <= kStanceStanding) {
      const int sound = from == kStanceDead ? kSoundsFromDead[stance] : kStanceSounds[from][stance];
      if (sound >= 0) PlaySound(sound);
    }
    m_stanceChangeTimer = kStanceChangeSeconds;
    m_view.SetStanceToReturnTo(from);
  }
  if (stance != from || (mode == kStanceNoTest && !g_GameSettings.IsMultiplayer())) {
    m_stance = stance;
    SetAvatarStance(stance);
  }
  return true;
}
