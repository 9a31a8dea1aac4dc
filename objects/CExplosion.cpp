/*
 * Applies one blast to everything around it. Activate gathers the nodes in a box around the blast,
 * and Visit works out for each its distance as a fraction n of the blast radius, whether cover
 * hides it, and the damage left at that distance. It then hands the node on by kind: avatars also
 * get shell shock, soldiers may lose their helmet and count as kills, thrown bullets may have
 * their fuse changed, and other nodes take damage and a push. Visit relies on the target point
 * that Activate's visitor sets just before calling it.
 */
#include "objects/CExplosion.h"

#include <algorithm>
#include <cmath>

#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "game/GameplayStatManager.h"
#include "objects/CSoldierObject.h"
#include "objects/CThrownBullet.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/DamageEvent.h"
#include "scene/IAvatarContext.h"
#include "world/HavokBase.h"

namespace {

constexpr float kMinBlockingFraction = 0.00000010000000116860974f;
// The kills statistics' weapon of a soldier killed by an explosion.
constexpr int kExplosiveKillWeapon = 27;

struct TypeRow {
  float radius;
  float damage;
};
constexpr TypeRow kTypes[] = {{5.0f, 100.0f}, {7.5f, 150.0f}, {10.0f, 200.0f},
                              {15.0f, 250.0f}, {25.0f, 500.0f}, {50.0f, 1000.0f}};

// Types outside 0 to 5 use the first row, radius 5 and damage 100.
const TypeRow& RowOf(CExplosion::ExplosionType type) {
  return type >= 0 && type < 6 ? kTypes[type] : kTypes[0];
}

}  // namespace

CExplosion::CExplosion(ExplosionType type, const CVector3& position)
    : m_type(type),
      m_position(position),
      m_blastRadius(RowOf(type).radius),
      m_damage(RowOf(type).damage) {}

float CExplosion::GetBlastRadiusForExplosionType(ExplosionType type) { return RowOf(type).radius; }
float CExplosion::GetDamageForExplosionType(ExplosionType type) { return RowOf(type).damage; }

void CExplosion::Activate() {
  // Every node in the blast's box that can be damaged, each once, aimed at the body
  // that stands for it.
  class Targets : public Physics::BoxOverlapVisitor {
   public:
    explicit Targets(CExplosion& explosion) : m_explosion(explosion) {}
    void VisitNode(SceneNode& node, const CVector3& bodyPosition) override {
      if (!node.CanHandleDamage()) return;
      // Distance and direction are measured to this body position, not to the node's own position,
      // so it must be set before Visit runs.
      m_explosion.m_targetPoint = bodyPosition;
      m_explosion.Visit(node);
    }

   private:
    CExplosion& m_explosion;
  };
  // The box reaches as far as shell shock does in ShellShockAt: 1.5 radii, or 2.5 for a large
  // blast. With radius 10 that is 15 or 25 units each way. Its corners lie farther out, so the
  // visit methods test n again.
  const float e = m_blastRadius * (IsLargeExplosion() ? 2.5f : 1.5f);
  const CVector3 extent(e, e, e);
  Targets targets(*this);
  Physics::VisitNodesInBox(m_position - extent, m_position + extent, CLSN_ID_EXPLOSION, targets);
}

float CExplosion::AmountAt(float n) const {
  // f is the share of the radius that takes full damage; from there damage falls in a straight
  // line to 0 at the edge. With f 0.5 and damage 200, n 0.75 gives 200 * 0.25 / 0.5 = 100. If f is
  // 1, the first return covers the whole blast and the division by zero is not reached.
  const float f = m_blastRadius > 0.0f ? m_fullDamageRadius / m_blastRadius : 0.0f;
  if (n <= f) return m_damage;
  if (n <= 1.0f) return m_damage * (1.0f - n) / (1.0f - f);
  return 0.0f;
}

CExplosion::ShellShock CExplosion::ShellShockAt(float n, bool obstructed) const {
  const bool large = IsLargeExplosion();
  // Falls from 1 at n 0.667 to 0 at n 2.5, squared so that it drops quickly at first; at n 1 it is
  // about 0.67. Only large blasts use it.
  const float fallOff = (1.0f - (n - 0.667f) / 1.833f) * (1.0f - (n - 0.667f) / 1.833f);
  ShellShock shock;
  if (n <= 1.0f) {
    if (large) {
      shock.type = n <= 0.333f ? 2 : 1;
    } else {
      shock.type = n <= 0.5f ? 2 : 1;
    }
    shock.intensity = 1.0f;
    // Distance in a large blast, or cover in either kind, lowers the shock to type 0. Both can
    // apply: a large blast at n 1 behind cover gives about 0.67 * 0.618 = 0.41.
    if ((large && n > 0.667f) || obstructed) {
      shock.type = 0;
      shock.intensity = large && n > 0.667f ? fallOff : 1.0f;
      if (obstructed) shock.intensity *= 0.618f;
    }
    return shock;
  }
  if (n <= 1.5f || (large && n < 2.5f)) {
    shock.type = 0;
    shock.intensity = large ? fallOff : 1.0f;
    return shock;
  }
  shock.type = -1;
  return shock;
}

void CExplosion::Visit(SceneNode& node) {
  const bool obstructed = CheckForObstructions(node);
  // Cover stops a small blast completely. A large one goes on with damage 0, so its push and shell
  // shock still get through.
  if (obstructed && !IsLargeExplosion()) return;
  CVector3 u = m_targetPoint - m_position;
  const float d = u.Length();
  if (d > 0.0f) u = u * (1.0f / d);
  // A blast radius of 0 reaches nothing.
  const float n = m_blastRadius > 0.0f ? d / m_blastRadius : INFINITY;
  float amount = obstructed ? 0.0f : AmountAt(n);
  // Overrides both distance and cover, though a small blast behind cover has already returned
  // above.
  if (m_attackerTakesFullDamage && &node == m_attacker) amount = m_damage;

  DamageEvent event;
  event.InitializeAsExplosionDamage(m_attacker, &node, amount, m_position);
  event.SetDamageKind(m_damageKind);
  CVector3 front;
  CVector3 right;
  node.GetForward(front);
  node.GetRightward(right);
  // u points away from the blast, so a positive front product means the node has its back to it.
  event.SetHitDirectionFromDotProducts(front.Dot(u), right.Dot(u));

  const CVector3 push = PushDirection(u);
  const float pushScale = 1.0f / (1.0f + u.LengthSquared());

  if (IAvatarContext* avatar = SceneNodeCast<IAvatarContext>(&node)) {
    VisitAvatar(node, *avatar, event, u, n, obstructed);
    return;
  }
  if (CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(&node)) {
    if (n <= 1.0f) VisitSoldier(*soldier, event, u);
    return;
  }
  if (CBullet* bullet = node.AsBullet()) {
    CThrownBullet* thrown = bullet->AsThrown();
    // Bullets take neither damage nor push. A timed one with its fuse running, within half the
    // radius, has the fuse set to 5 whatever was left on it.
    if (thrown != nullptr && thrown->GetFuse() > 0.0f && n <= 0.5f && thrown->GetProperties() != nullptr &&
        (thrown->GetProperties()->flags & ThrownBulletProperties::kTimed) != 0) {
      thrown->SetFuse(5.0f);
    }
    return;
  }
  node.HandleDamage(event);
  node.ApplyForceTo(push, 200.0f * pushScale, 0.5f * 200.0f * pushScale);
}

CVector3 CExplosion::PushDirection(const CVector3& u) {
  CVector3 push(u.x, u.y, u.z + 0.5f);
  // The added 0.5 lifts targets off the ground: a level u of (1, 0, 0) becomes about (0.89, 0,
  // 0.45). A target exactly at the blast's centre has a zero u and is pushed straight up.
  if (push.LengthSquared() > 0.0f) push.SetLength(1.0f);
  return push;
}

void CExplosion::VisitAvatar(SceneNode& node, IAvatarContext& avatar, DamageEvent& event, const CVector3& u, float n,
                             bool obstructed) {
  // Within the blast the avatar takes the event and the push; a little beyond it a
  // player still feels the blast in its view.
  if (n <= 1.0f) {
    SceneNode* avatarNode = avatar.GetAvatarNode();
    if (IEventReceiver* receiver = avatarNode != nullptr ? avatarNode->GetEventReceiver() : nullptr) {
      receiver->HandleEventOrMessage(event);
    }
    avatar.ReactToExplosion(m_position, u, m_blastRadius, n);
    const float pushScale = 1.0f / (1.0f + u.LengthSquared());
    node.ApplyForceTo(PushDirection(u), 20.0f * pushScale, 0.5f * 20.0f * pushScale);
  } else if (!(n <= 1.5f || (IsLargeExplosion() && n < 2.5f))) {
    return;
  }
  // Only a player's view is shaken, and not while a static camera is in use. The range test above
  // matches ShellShockAt, so its type -1 does not arise here.
  if (!avatar.IsPlayer() || avatar.IsStaticCameraInUse()) return;
  IAvatarContext* player = &avatar;
  const ShellShock shock = ShellShockAt(n, obstructed);
  player->ExplosionForce(n);
  player->ActivateShellShock(shock.type, shock.intensity);
}

void CExplosion::VisitSoldier(CSoldierObject& soldier, DamageEvent& event, const CVector3& u) {
  // Health is read on both sides of the event so that only the blow that takes it from above 0 to
  // 0 or less counts as a kill; hitting a body already dead adds nothing.
  const float healthBefore = soldier.GetSoldierAgent().GetHealth();
  if (IEventReceiver* receiver = soldier.GetEventReceiver()) receiver->HandleEventOrMessage(event);
  const float healthAfter = soldier.GetSoldierAgent().GetHealth();
  // An Axis soldier killed by a player's explosive counts as the first player's kill.
  const bool byAvatar = m_attacker != nullptr && SceneNodeCast<IAvatarContext>(m_attacker) != nullptr;
  if (byAvatar && healthBefore > 0.0f && healthAfter <= 0.0f && soldier.GetTeam() == CSoldierObject::kAxis &&
      !g_GameSettings.IsMultiplayer()) {
    SceneNode* first = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
    if (const IAvatarContext* player = PlayerContextOf(first)) {
      g_GameSettings.NotifyStatAndRally(player->GetPlayerIndex(), GAMEPLAY_STAT_KILLS, kExplosiveKillWeapon, 1);
    }
  }
  const float pushScale = 1.0f / (1.0f + u.LengthSquared());
  soldier.ApplyForceTo(PushDirection(u), 20.0f * pushScale, 0.5f * 20.0f * pushScale);
  // The helmet flies off unless a friend set the blast off: a soldier of the same
  // side, or a player when the soldier is Allied.
  bool friendly = false;
  if (PlayerContextOf(m_attacker) != nullptr) {
    friendly = soldier.GetTeam() == CSoldierObject::kAllied;
  } else if (const CSoldierObject* attacker = m_attacker != nullptr ? SceneNodeCast<CSoldierObject>(m_attacker) : nullptr) {
    friendly = attacker->GetTeam() == soldier.GetTeam();
  }
  if (!friendly) soldier.EjectHelmet(CVector3(u.x, u.y, u.z + 1.5f));
}

bool CExplosion::CheckForObstructions(SceneNode& node) {
  const CVector3 nodePosition = node.GetPosition();
  CVector3 h(nodePosition.x - m_position.x, nodePosition.y - m_position.y, 0.0f);
  // A node straight above or below gives no horizontal direction to build the frame from, so it
  // counts as unobstructed.
  if (h.Length() < 0.001f) return false;
  h.SetLength(1.0f);
  CMatrix frame(true);
  const CVector3 right(h.y, -h.x, 0.0f);
  frame.SetFront(h);
  frame.SetRight(right);
  frame.SetUp(right.Cross(h));
  frame.SetPos(CVector3(0.0f, 0.0f, 0.0f));
  // A soldier's rays reach up to its eyes.
  float height = 1.6f;
  CMatrix eyes;
  CSoldierObject* soldier = SceneNodeCast<IAvatarContext>(&node) == nullptr ? SceneNodeCast<CSoldierObject>(&node) : nullptr;
  if (soldier != nullptr && soldier->GetLookMatrix(eyes)) height = std::max(0.0f, eyes.GetPos().z - nodePosition.z);
  const float s = ShouldHeightCheckBeFlipped(node) ? -1.0f : 1.0f;
  // Three rays run from the blast to the node at full, half and almost zero height, the upper two
  // ending 0.25 to either side. At height 1.6 they end 1.6, 0.8 and 0.016 above the node's
  // position. The flip turns only the starting points downwards.
  const CVector3 a[3] = {{0.0f, 0.0f, s * height}, {0.0f, 0.0f, s * 0.5f * height}, {0.0f, 0.0f, s * 0.01f * height}};
  const CVector3 b[3] = {{0.25f, 0.0f, height}, {-0.25f, 0.0f, 0.5f * height}, {0.0f, 0.0f, 0.01f * height}};
  for (int i = 0; i < 3; ++i) {
    // One clear ray is enough to expose the node; cover has to block all three.
    if (!TestRay(nodePosition, a[i], b[i], frame)) return false;
  }
  return true;
}

bool CExplosion::TestRay(const CVector3& nodePosition, const CVector3& a, const CVector3& b, const CMatrix& frame) {
  if (Physics::g_phkWorld == 0) return false;
  const CVector3 from = m_position + frame.TransformVector(a);
  const CVector3 to = nodePosition + frame.TransformVector(b);
  float fraction = 1.0f;
  // A hit at the very start of the ray does not count as cover, so a blast touching a surface is
  // not blocked by it.
  return Physics::CastRay(from, to, fraction, CLSN_RAY_SIGHT) && fraction >= kMinBlockingFraction;
}

bool CExplosion::ShouldHeightCheckBeFlipped(SceneNode& node) const {
  // Applies when the blast is more than 2 units above the node, so that the rays start below the
  // blast instead of above it.
  return (m_type == 21 || m_type == 22 || m_type == 23) && m_position.z - node.GetPosition().z > 2.0f;
}
