/*
 * Turns projectile hits on a moving sphere into callbacks for its owner. Init builds the sphere
 * and tags it with this node, BeginUpdate carries it along, and HandleBulletCollision runs the
 * callback and lets the projectile fly on. PlayBulletWhizBys fits the callback's signature;
 * BuildDeflectionFrame is a standalone helper that uses no member state.
 */
#include "world/CHearingVolume.h"

#include <cmath>

#include "audio/WhizBySoundEvent.h"
#include "scene/CBullet.h"
#include "scene/CCollision.h"
#include "scene/CScene.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace kit = kestrel::physics;

CHearingVolume::~CHearingVolume() {
  if (m_phantom != 0) kit::DestroyPhantom(m_phantom);
  m_phantom = 0;
}

void CHearingVolume::Init(SceneNode* owner, uint32_t id, float radius, float, Callback callback) {
  SetTMLocalToWorld(CMatrix(true));
  m_owner = owner;
  m_collisionId = id;
  m_callback = callback;
  // A repeated Init replaces the earlier phantom instead of leaking it.
  if (m_phantom != 0) kit::DestroyPhantom(m_phantom);
  const kit::ShapeId sphere = kit::CreateSphereShape(radius);
  m_phantom = kit::CreateSimpleShapePhantom(sphere, {}, id);
  kit::RemoveShapeReference(sphere);
  // The property holds a SceneNode address, so a reader must cast it back to SceneNode, not to
  // this class.
  kit::AddProperty(m_phantom, Physics::kPropertyOwner, reinterpret_cast<uintptr_t>(static_cast<SceneNode*>(this)));
  if (Physics::g_phkWorld != 0) kit::AddPhantom(Physics::g_phkWorld, m_phantom);
}

void CHearingVolume::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  CVector3 position(0.0f, 0.0f, 0.0f);
  if (m_owner != nullptr) m_owner->GetCentroid(position);
  kit::SetPhantomPosition(m_phantom, Physics::ToKit(position));
  SetPosition(position);
}

void CHearingVolume::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  if (!IsBulletShieldOn()) {
    // Other bullets get neither call. The callback comes first, so it sees the bullet before
    // Penetrate acts on it.
    if (m_owner != nullptr && bullet.AsProjectile() != nullptr) {
      if (m_callback != nullptr) m_callback(*m_owner, bullet);
      bullet.Penetrate(collision);
    }
    return;
  }
  // With the shield on the bullet stops here. Particle systems are not in the
  // program, so no deflection effect can be made.
  if (m_owner != nullptr && m_callback != nullptr) m_callback(*m_owner, bullet);
}

void CHearingVolume::PlayBulletWhizBys(SceneNode&, CBullet& bullet) {
  // The whiz-by sound goes to the avatar nearest the bullet, swept along the bullet's
  // flight past him; a bullet carries the plain whiz-by's kind.
  PlayBulletWhiz(bullet.GetPosition(), bullet.GetVelocity(), CScene::g_scene.FindClosestAvatar(bullet.GetPosition()), 0);
}

CMatrix CHearingVolume::BuildDeflectionFrame(const CVector3& forward, const CVector3& normal,
                                             const CVector3& position) {
  // The mirror formula needs a unit normal: forward (0,0,-1) on normal (0,0,1) gives up (0,0,1).
  CVector3 up = forward - normal * (2.0f * normal.Dot(forward));
  const float length = up.Length();
  if (length > 0.0f) up *= 1.0f / length;
  CVector3 right, front;
  // Close to the X axis a cross product with X nearly vanishes, so Z replaces it. Both branches
  // keep right = front x up.
  if (std::fabs(up.Dot(CVector3(1.0f, 0.0f, 0.0f))) > 0.99999f) {
    right = up.Cross(CVector3(0.0f, 0.0f, 1.0f));
    right.SetLength(1.0f);
    front = up.Cross(right);
  } else {
    front = up.Cross(CVector3(1.0f, 0.0f, 0.0f));
    front.SetLength(1.0f);
    right = front.Cross(up);
  }
  CMatrix frame(true);
  frame.SetRight(right);
  frame.SetFront(front);
  frame.SetUp(up);
  frame.Orthonormalize();
  frame.SetPos(position);
  return frame;
}
