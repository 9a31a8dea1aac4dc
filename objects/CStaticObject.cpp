/*
 * Keeps a prop's separate parts in step: scene matrix, rigid body, render node, light and phantom.
 * Creators set the parts and then call Init; after that BeginUpdate runs the countdown, fade and
 * spin step, and PostUpdate takes the matrix from the body and hands it on to the others. Setters
 * that move the object copy the new matrix to the render node at once. The render node can be
 * null, so code that reads it tests for that first. Hits and collisions go to the script object or
 * the event receiver, and destruction ends in the factory.
 */
#include "objects/CStaticObject.h"

#include <cmath>

#include "scene/DamageEvent.h"
#include "core/AllocInfo.h"
#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/EventReceivers.h"
#include "scene/CBullet.h"
#include "objects/MotionDataSceneNode.h"
#include "objects/StaticObjectFactory.h"
#include "scene/CCollision.h"
#include "render/CLight.h"
#include "render/CRigidRenderNode.h"
#include "scene/CScene.h"
#include "render/CStaticMesh.h"
#include "render/RenderNodeFactory.h"
#include "scene/CollisionGroups.h"
#include "scriptobjects/BSUtil.h"
#include "objects/DumpObjects.h"
#include "scriptobjects/ProximityManagement.h"
#include "world/CWorldObject.h"
#include "world/StaticObjectCollision.h"

namespace {

bool IsMultiplayerGame() { return g_GameSettings.IsMultiplayer(); }

}  // namespace

CStaticObject::CStaticObject() {
  m_renderNode = static_cast<CRigidRenderNode*>(RenderNodeFactory::AllocateRenderNode(RenderNodeFactory::kRigidRenderNode));
}

CStaticObject::~CStaticObject() {
  if (IsDumpObject()) DestroyDumpObject(this);
  delete m_body;
  m_body = nullptr;
  delete m_phantom;
  m_phantom = nullptr;
  RenderNodeFactory::DeallocateRenderNode(m_renderNode);
  m_renderNode = nullptr;
  m_light.Set(nullptr);
}

void CStaticObject::StartMotionPlayback() {
  if (m_motionData == nullptr) return;
  AllocInfo label("static_obj:496");
  auto* carrier = new MotionDataSceneNode;
  if (carrier == nullptr) return;
  // The carrier takes the object's matrix before the object is attached to it, so the object
  // starts with no offset from the node that moves it.
  carrier->SetTMLocalToWorld(GetTMLocalToWorld());
  // A relative track moves the object from where it stands.
  carrier->SetStartingLocalToParent(GetTMLocalToWorld());
  CScene::g_scene.Add(*carrier, nullptr);
  MotionDataPlayer& player = carrier->GetMotionPlayer();
  player.SetMotion(m_motionData);
  player.SetMode(MotionDataPlayer::Once);
  player.SetMethod(MotionDataPlayer::Linear);
  Attach(*carrier, InheritFromParent::All, KeepTransform::World);
}

void CStaticObject::Init() {
  m_velocity = CVector3(0.0f, 0.0f, 0.0f);
  m_flags |= kDrawEnabled;
  if (m_body != nullptr) m_body->MakeKeyframed();
  m_proximityTracker.Set(this, ProximityTracker::kObject);
  RegisterProximityTracker(&m_proximityTracker);
}

void CStaticObject::MarkForDestruction(int frameDelay) {
  UnRegisterProximityTracker(&m_proximityTracker);
  SceneNode::MarkForDestruction(frameDelay);
}

void CStaticObject::Destroy() { StaticObjectFactory::DeallocateStaticObject(this); }

// Counts down and marks the object one update after reaching zero: with dt 1 a countdown of 2 goes
// 2, 1, 0 and the third update marks it. A negative count ignores dt: -2 goes to -1, then 0, and
// is marked on the third update too. The clamps store an exact 0, which the equality test relies
// on.
void CStaticObject::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  if (m_countdown != kNoCountdown) {
    if (m_countdown == 0.0f) {
      MarkForDestruction(1);
      return;
    }
    if (m_countdown > 0.0f) {
      m_countdown -= dt;
      if (m_countdown <= 0.0f) m_countdown = 0.0f;
    } else {
      m_countdown += 1.0f;
      if (m_countdown >= 0.0f) m_countdown = 0.0f;
    }
  }
  if (m_renderNode != nullptr) {
    m_renderNode->UpdateLightVolumeRn(dt);
    m_renderNode->UpdateFader(dt / kNominalTicksPerSecond);
  }
  if (IsMultiplayerGame() && IsDumpObject()) m_spinStep = kDumpSpinPerFrame * dt;
}

void CStaticObject::PostUpdate(float dt) {
  SceneNode::PostUpdate(dt);
  if (m_body != nullptr && m_body->HasBody()) {
    CVector3 centre(0.0f, 0.0f, 0.0f);
    if (m_mesh != nullptr) m_mesh->GetCenter(centre);
    CMatrix matrix;
    m_body->GetTransform(matrix);
    const CVector3 position = matrix.GetPos();
    // The body's position refers to the mesh's centre, the object's to its origin: a body at (10,
    // 0, 5) with centre (0, 0, 2) puts the object at (10, 0, 3).
    matrix.SetPos(CVector3(position.x - centre.x, position.y - centre.y, position.z - centre.z));
    SetTMLocalToWorld(matrix);
  }
  if (m_light.Get() != nullptr) PlaceLight();
  SpinDumpObject();
  if (m_renderNode != nullptr) m_renderNode->m_transform = GetTMLocalToWorld();
  if (IsDumpObject() && m_phantom != nullptr) {
    CVector3 position = GetPosition();
    // Lifts the body and phantom, not the object's own matrix: at z -512 the body goes to -500 and
    // the phantom is placed from there, and the object follows when the next PostUpdate reads the
    // body.
    if (position.z <= kLowestDumpHeight) {
      position.z = kLowestDumpHeight;
      if (m_body != nullptr) m_body->SetPosition(position);
    }
    m_phantom->SetPosition(CVector3(position.x + m_phantomOffset.x, position.y + m_phantomOffset.y,
                                    position.z + m_phantomOffset.z));
  }
  // A dump object that has faded out goes.
  if (IsDumpObject() && FadeValue() <= 0.0f) MarkForDestruction(1);
}

void CStaticObject::SpinDumpObject() {
  if (IsMultiplayerGame() && IsDumpObject()) Yaw(m_spinStep);
}

void CStaticObject::OnCollision(const CCollision& collision) {
  SceneNode* other = collision.m_first != this ? collision.m_first : collision.m_second;
  if (other == nullptr || (SceneNodeCast<CStaticObject>(other) == nullptr && SceneNodeCast<CWorldObject>(other) == nullptr)) return;
  BSObjectTriggerEvent(m_scriptObject, kCollisionEvent, const_cast<CCollision*>(&collision), nullptr);
  for (int i = 0; i < collision.m_numContacts; ++i) {
    const SClsnContact* contact = collision.GetContact(i);
    // 0.642 is the cosine of about 50 degrees, so contacts with surfaces steeper than that count:
    // a wall (z 0) does, a floor (z 1) does not.
    if (contact != nullptr && std::fabs(contact->normal.z) < kSteepContactZ) {
      BSObjectTriggerEvent(m_scriptObject, kSteepContactEvent, const_cast<CCollision*>(&collision), nullptr);
    }
  }
}

void CStaticObject::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  if (bullet.AsProjectile() != nullptr) {
    if (m_body != nullptr) {
      const CVector3& velocity = bullet.GetVelocity();
      // The push comes before the checks below, so a prop with no script or receiver is pushed
      // too: velocity (2, 0, 0) gives force (20, 0, 100).
      m_body->ApplyForce(CVector3(10.0f * velocity.x, 10.0f * velocity.y, 10.0f * velocity.z + 100.0f));
    }
    if (m_scriptObject == nullptr && m_eventReceiver == nullptr) return;
    if (bullet.GetFiredBy() == this) {
      bullet.Penetrate(collision);
      return;
    }
    // Nobody to tell: the hit is not reported.
    IEventReceiver* receiver = GetEventReceiver();
    if (receiver == nullptr) return;
    const float attenuation = bullet.CalculateAttenuation(this);
    // Never below zero: damage 50 with attenuation 20 reports 30, with 60 it reports 0.
    const float damage = attenuation >= bullet.GetDamage() ? 0.0f : bullet.GetDamage() - attenuation;
    DamageEvent event;
    event.InitializeAsBulletDamage(bullet.GetFiredBy(), this, damage, bullet, collision);
    receiver->HandleEventOrMessage(event);
    return;
  }
  // Penetrate lets the thrown object pass through the one that threw it; for any other thrower
  // nothing is done here and its bounce goes ahead.
  if (bullet.AsThrown() != nullptr && bullet.GetFiredBy() == this) bullet.Penetrate(collision);
}

bool CStaticObject::GetAttachPointMatrix(unsigned int id, CMatrix& matrix) {
  return m_mesh != nullptr && m_mesh->GetAttachPointMatrix(id, matrix);
}

bool CStaticObject::IsVisible(CDrawContext& drawContext) const {
  return m_renderNode != nullptr && m_renderNode->IsRenderNodeVisible(drawContext);
}

void CStaticObject::SetCollisionId(uint32_t id) {
  m_collisionId = id;
  if (m_body != nullptr) m_body->SetCollisionFilterInfo(id);
  // The phantom gets one of two settings, none or player only, whatever the id is. A phantom set
  // later keeps its own filter until this is called again.
  if (m_phantom != nullptr) m_phantom->SetCollisionFilterInfo(id == CLSN_ID_NONE ? CLSN_ID_NONE : CLSN_ID_PLAYER_ONLY);
}

void CStaticObject::SetTMLocalToWorld(const CMatrix& matrix) {
  SceneNode::SetTMLocalToWorld(matrix);
  if (m_renderNode != nullptr) m_renderNode->m_transform = GetTMLocalToWorld();
}

void CStaticObject::SetTMLocalToParent(const CMatrix& matrix) {
  SceneNode::SetTMLocalToParent(matrix);
  if (m_renderNode != nullptr) m_renderNode->m_transform = GetTMLocalToWorld();
}

void CStaticObject::EnterLightVolume(unsigned short id) {
  if (m_renderNode != nullptr) m_renderNode->EnterLightVolumeRn(id);
}

void CStaticObject::ExitLightVolume(unsigned short id) {
  if (m_renderNode != nullptr) m_renderNode->ExitLightVolumeRn(id);
}

void CStaticObject::GetShadowDir(CVector3& direction) {
  if (m_renderNode != nullptr) m_renderNode->GetLightVolumes().GetShadowDir(direction);
}

uint32_t CStaticObject::GetShadowColor() const {
  if (m_renderNode == nullptr) return 0;
  const uint8_t* colour = m_renderNode->GetLightVolumes().GetShadowColor();
  // The first byte ends up highest: 0x11, 0x22, 0x33, 0x44 give 0x11223344.
  return (uint32_t{colour[0]} << 24) | (uint32_t{colour[1]} << 16) | (uint32_t{colour[2]} << 8) | colour[3];
}

void CStaticObject::SetAttachedLight(CLight* light, const CVector3& offset) {
  m_light.Set(light);
  if (light == nullptr) return;
  m_lightOffset = offset;
  PlaceLight();
}

// The light is not attached as a child of the object, so PostUpdate calls this to keep it at the
// offset.
void CStaticObject::PlaceLight() {
  CLight* light = m_light.Get();
  if (light == nullptr) return;
  CMatrix matrix = GetTMLocalToWorld();
  matrix.PreTranslate(m_lightOffset);
  light->SetTMLocalToWorld(matrix);
}

void CStaticObject::StaticObjectSetDrawEnabled(bool enabled) {
  if (enabled) {
    m_flags |= kDrawEnabled;
  } else {
    m_flags &= static_cast<uint8_t>(~kDrawEnabled);
  }
  // Both copies of the draw state are written, because StaticObjectGetDrawEnabled prefers the
  // render node's and IsDrawEnabled reads the flag.
  if (m_renderNode != nullptr) m_renderNode->m_drawEnabled = enabled ? 1 : 0;
}

bool CStaticObject::StaticObjectGetDrawEnabled() const {
  if (m_renderNode != nullptr) return m_renderNode->m_drawEnabled != 0;
  return (m_flags & kDrawEnabled) != 0;
}

void CStaticObject::FadeOut(float duration, float startFraction) {
  if (m_renderNode != nullptr) m_renderNode->FadeOut(duration, startFraction);
}

// A dump object with no render node reads as faded out, so PostUpdate marks it for destruction.
float CStaticObject::FadeValue() const { return m_renderNode != nullptr ? m_renderNode->GetFader().FadeValue() : 0.0f; }

void CStaticObject::SetAlphaBase(float alpha) {
  m_fader.SetAlphaBase(alpha);
  if (m_renderNode != nullptr) m_renderNode->GetFader().SetAlphaBase(alpha);
}

// The object owns the phantom from here on and deletes it in its destructor. Set it while there is
// none, as CThrownBullet::PlaceBody does.
void CStaticObject::SetPhantomInstance(Physics::StaticObject::PhantomInstance* phantom, const CVector3& offset) {
  m_phantom = phantom;
  m_phantomOffset = offset;
}

void CStaticObject::SetDumpObject(bool on) {
  if (on) {
    m_flags |= kDumpObject;
  } else {
    m_flags &= static_cast<uint8_t>(~kDumpObject);
  }
}
