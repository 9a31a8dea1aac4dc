/*
 * Moves a capsule-shaped character through the physics world and answers questions about what
 * surrounds it. The phantom carries the shape, the owner and the collision filter; the proxy moves
 * that phantom, and the listener attached to the proxy supplies the sound and
 * standing-on-character answers. The constructor builds them in that order and the destructor
 * undoes it backwards. Capsule changes and fit tests draw their shapes from one small ring of kept
 * shapes, so a capsule that was just tested can be adopted without making its shape again.
 */
#include "world/PlayerCharacterProxy.h"

#include "world/CharacterMotion.h"
#include "world/CharacterProxyListeners.h"
#include "world/HavokBase.h"
#include "world/HavokKit.h"

namespace kit = kestrel::physics;

namespace Physics::Character {

namespace {

// Must stay below the proxy's keepDistance of 0.01, or the floor the proxy rests on would come
// back as a contact.
constexpr float kStanceTestGap = 0.005f;

// Gravity (0, 0, -10) has length 10 and is scaled by -0.1, giving (0, 0, 1). Zero gravity has no
// direction, so +z is used and the division is skipped.
kit::Vec3 UpOfGravity(const kit::Vec3& gravity) {
  const CVector3 g = FromKit(gravity);
  const float length = g.Length();
  return length > 0.0f ? ToKit(g * (-1.0f / length)) : kit::Vec3{0.0f, 0.0f, 1.0f};
}

}  // namespace

PlayerCharacterProxy::PlayerCharacterProxy(SceneNode* owner, uint32_t collisionId, const PlayerCapsule& capsule)
    : m_capsule(capsule) {
  const kit::ShapeId shape = ShapeOf(capsule);
  m_phantom = kit::CreateSimpleShapePhantom(shape, {}, collisionId);
  kit::AddProperty(m_phantom, kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
  if (g_phkWorld != 0) kit::AddPhantom(g_phkWorld, m_phantom);
  kit::CharacterProxyCinfo cinfo;
  cinfo.up = g_phkWorld != 0 ? UpOfGravity(kit::GetGravity(g_phkWorld)) : kit::Vec3{0.0f, 0.0f, 1.0f};
  cinfo.shapePhantom = m_phantom;
  cinfo.keepDistance = 0.01f;
  cinfo.userPlanes = 4;
  m_proxy = std::make_unique<kit::CharacterProxy>(cinfo);
  m_listener = std::make_unique<PlayerProxyListener>(m_proxy.get());
  m_proxy->AddListener(m_listener.get());
}

PlayerCharacterProxy::~PlayerCharacterProxy() {
  // The proxy was given a raw pointer to the listener and the listener one to the proxy, so they
  // are parted before either is destroyed.
  m_proxy->RemoveListener(m_listener.get());
  m_listener.reset();
  m_proxy.reset();
  // A phantom made while there was no world was not added to one, hence the check before removal.
  if (kit::GetObjectWorld(m_phantom) != 0) kit::RemovePhantom(m_phantom);
  kit::DestroyPhantom(m_phantom);
  for (KeptShape& kept : m_kept) {
    if (kept.shape != 0) kit::RemoveShapeReference(kept.shape);
  }
}

// The returned shape's reference belongs to its slot, so callers must not release it. A match
// leaves m_nextKept alone, so slots are reused in the order they were filled: with four slots, the
// fifth different capsule replaces the first.
kit::ShapeId PlayerCharacterProxy::ShapeOf(const PlayerCapsule& capsule) {
  for (const KeptShape& kept : m_kept) {
    if (kept.shape != 0 && kept.capsule == capsule) return kept.shape;
  }
  KeptShape& slot = m_kept[m_nextKept];
  m_nextKept = (m_nextKept + 1) % kKeptShapes;
  // A shape the phantom holds keeps its own reference when its slot is reused.
  if (slot.shape != 0) kit::RemoveShapeReference(slot.shape);
  slot.capsule = capsule;
  slot.shape = kit::CreateCapsuleShape(ToKit(capsule.bottom), ToKit(capsule.top), capsule.radius);
  return slot.shape;
}

CVector3 PlayerCharacterProxy::GetPosition() const { return FromKit(m_proxy->GetPosition()); }
void PlayerCharacterProxy::SetPosition(const CVector3& position) { m_proxy->SetPosition(ToKit(position)); }
CVector3 PlayerCharacterProxy::GetLinearVelocity() const { return FromKit(m_proxy->GetLinearVelocity()); }
void PlayerCharacterProxy::SetLinearVelocity(const CVector3& velocity) { m_proxy->SetLinearVelocity(ToKit(velocity)); }
void PlayerCharacterProxy::Integrate(float seconds) { m_proxy->Integrate(seconds); }

bool PlayerCharacterProxy::CheckSupportDown(CVector3& normal) const {
  const kit::CharacterSupport support = m_proxy->CheckSupport({0.0f, 0.0f, -1.0f});
  if (support.supported) normal = FromKit(support.normal);
  return support.supported;
}

CVector3 PlayerCharacterProxy::GetGravity() const {
  return g_phkWorld != 0 ? FromKit(kit::GetGravity(g_phkWorld)) : CVector3(0.0f, 0.0f, 0.0f);
}

// Does not check that the capsule fits; TestCapsule has to be asked beforehand.
void PlayerCharacterProxy::SetCapsule(const PlayerCapsule& capsule) {
  if (capsule == m_capsule) return;
  m_capsule = capsule;
  kit::SetPhantomShape(m_phantom, ShapeOf(capsule));
}

int PlayerCharacterProxy::TestCapsule(const PlayerCapsule& capsule, PlayerCapsuleContact* contacts, int capacity) {
  constexpr int kMaxPoints = kit::CharacterSolverInput::kMaxConstraints;
  kit::SurfaceConstraint points[kMaxPoints];
  m_proxy->SetPosition(m_proxy->GetPosition());
  // The phantom keeps its present shape during the query. The limit is the smaller of the caller's
  // capacity and the local array, since both are indexed up to the count found.
  const int found = kit::GetShapeClosestPoints(m_phantom, ShapeOf(capsule), kStanceTestGap, points,
                                               capacity < kMaxPoints ? capacity : kMaxPoints);
  for (int i = 0; i < found; ++i) {
    contacts[i].point = FromKit(points[i].point);
    contacts[i].normal = FromKit(points[i].plane.normal);
    contacts[i].owner = GetOwner(points[i].object);
  }
  return found;
}

CVector3 PlayerCharacterProxy::GetCentroid() const {
  kit::Vec3 min, max;
  kit::GetAabb(m_phantom, min, max);
  return (FromKit(min) + FromKit(max)) * 0.5f;
}

float PlayerCharacterProxy::GetWalkableSlopeCosine() const { return PlayerProxyListener::kCosineOfSteepestWalkableSlope; }
bool PlayerCharacterProxy::IsStandingOnCharacter() const { return m_listener->IsStandingOnCharacter(); }
int PlayerCharacterProxy::GetSurfaceSoundIndex() const { return m_listener->GetSurfaceSoundIndex(); }
void PlayerCharacterProxy::SetCollisionId(uint32_t collisionId) { kit::SetCollisionFilterInfo(m_phantom, collisionId); }
uint32_t PlayerCharacterProxy::GetCollisionId() const { return kit::GetCollisionFilterInfo(m_phantom); }

}  // namespace Physics::Character
