/*
 * Reads the bullet type definitions from resource fields and runs a bullet from its launch to its
 * destruction. The handler fills one definition at a time, and each bullet keeps a pointer to its
 * definition, not a copy. In a frame, BeginUpdate advances the timers and clears the last hit,
 * OnCollision lets the struck node answer, and PostUpdate chooses between flying on, resting and
 * going. That choice rests on m_stopped and m_inCollision together, so the order in which they are
 * set matters.
 */
#include "objects/CProjectileBullet.h"

#include <cmath>

#include "core/MathRandom.h"
#include "core/ResourceTypeHandlers.h"
#include "game/CGameSettings.h"
#include "gfxlib/TAR.h"
#include "objects/BulletFields.h"
#include "objects/CBulletFactory.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "render/TextureAsset.h"
#include "scene/CCollision.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/IAvatarContext.h"

// Floats of the level's records are finite numbers, or refused where they are read.
using Vantor::ResourceManager::ReadFiniteFloat;

namespace {

namespace RM = Vantor::ResourceManager;

ResourceManager::ProjectileBulletHandler* s_handler = nullptr;
CScreen* s_screen = nullptr;

}  // namespace

// The tracer renderer's state (CProjectileBulletTracer.cpp).
void InitTracerRenderer();

// The definition owns its texture; bullets reach it only through their definition pointer.
ProjectileBulletProperties::~ProjectileBulletProperties() { delete tracerTexture; }

// ---- Records ------------------------------------------------------------------------

namespace ResourceManager {

void ProjectileBulletHandler::Notify(const RM::Id&, const RM::NotifyParams& params) {
  // Forgets the previous definition, so a field that arrives before the next BeginResource is
  // ignored instead of changing it.
  m_current = nullptr;
  CBulletFactory::AnnounceProjectileDefs(params.count);
}

bool ProjectileBulletHandler::BeginResource(const RM::Id&, int resource) {
  m_current = CBulletFactory::AddProjectileDef(static_cast<uint32_t>(resource));
  return m_current != nullptr;
}

void ProjectileBulletHandler::ProcessField(const RM::Id&, int, const RM::Field& field) {
  if (m_current == nullptr) return;
  switch (field.GetID()) {
    case ProjectileBulletField::kDamage: ReadFiniteFloat(field, "ProjectileBulletType", m_current->damage); break;
    case ProjectileBulletField::kTracerScale: ReadFiniteFloat(field, "ProjectileBulletType", m_current->tracerScale); break;
    case ProjectileBulletField::kTracerDelay: ReadFiniteFloat(field, "ProjectileBulletType", m_current->tracerDelay); break;
    case ProjectileBulletField::kLife: {
      float seconds = 0.0f;
      // Read into a local first, so a refused value leaves the definition's life alone. The result
      // is in ticks, as m_life is what BeginUpdate lowers by dt.
      if (ReadFiniteFloat(field, "ProjectileBulletType", seconds)) m_current->life = seconds * kTicksPerSecond;
      break;
    }
    case ProjectileBulletField::kPlayerTracerLead:
      ReadFiniteFloat(field, "ProjectileBulletType", m_current->playerTracerLead);
      break;
    case ProjectileBulletField::kAttenuation: ReadFiniteFloat(field, "ProjectileBulletType", m_current->attenuation); break;
    case ProjectileBulletField::kMinAttenuationDistance:
      ReadFiniteFloat(field, "ProjectileBulletType", m_current->minAttenuationDistance);
      break;
    case ProjectileBulletField::kTexture: {
      uint32_t size = 0;
      const void* asset = Loading::ResourceManager::DefaultType::FindAsset(field, &size);
      // Frees the texture of an earlier field before replacing it. If none can be made, the
      // pointer is null and the tracer falls back to the shared texture.
      delete m_current->tracerTexture;
      m_current->tracerTexture = NewTextureFromAsset(asset, size, "ProjectileBulletType");
      break;
    }
    default: break;
  }
}

}  // namespace ResourceManager

// ---- Class ---------------------------------------------------------------------------

void CProjectileBullet::InitClass(CScreen* screen) {
  // The handler is made and registered once, while the screen and the tracer renderer's state are
  // set again at each call.
  if (s_handler == nullptr) {
    s_handler = new ResourceManager::ProjectileBulletHandler;
    if (s_handler != nullptr) RM::Register(s_handler, RM::CreateID("ProjectileBulletType"));
  }
  s_screen = screen;
  InitTracerRenderer();
}

ResourceManager::ProjectileBulletHandler* CProjectileBullet::GetHandler() { return s_handler; }

// ---- Flight --------------------------------------------------------------------------

void CProjectileBullet::Init(int, unsigned int weaponClass, ProjectileBulletProperties* properties,
                             const CVector3& position, const CVector3& direction, float speed, uint32_t collisionId,
                             float, SceneNode* shooter, bool keepOutOfScene) {
  SetTMLocalToWorld(CMatrix(true));
  m_collisionId = CLSN_ID_NONE;
  m_frameHitFraction = FLT_MAX;
  m_weaponClass = weaponClass;
  m_properties = properties;
  m_life = properties != nullptr ? properties->life : 0.0f;
  m_speed = speed;
  m_tracerCountdown = properties != nullptr ? properties->tracerDelay : 0.0f;
  // Exactly -1 means that no penetration is pending; BeginUpdate tests for this value.
  m_penetrationStep = -1.0f;
  m_age = 0.0f;
  m_impactPredicted = false;
  m_pulledBack = false;
  m_currentPosition = m_frameStartPosition = m_previousPosition = position;
  m_playerTracerEmitterPosition = position;
  m_pullBackDistance = 0.0f;
  m_collisionId = collisionId;
  m_firedBy.Set(shooter);
  m_inCollision = false;
  m_stopped = false;
  m_shutDown = false;

  // The basis from the direction: front along it; right and up are not normalised.
  CVector3 front = direction;
  if (front.LengthSquared() > 0.0f) front.SetLength(1.0f);
  CVector3 right;
  CVector3 up;
  // The first branch takes right from the x and y of front, and its test ensures that x is not
  // zero. Front (1, 0, 0) gives right (0, -1, 0) and up (0, 0, 1). A front along z would give a
  // zero right there, so the other branch starts from the x axis: (0, 0, 1) gives up (0, -1, 0)
  // and right (1, 0, 0).
  if (std::fabs(front.z) < std::fabs(front.x)) {
    right = CVector3(front.y, -front.x, 0.0f);
    up = right.Cross(front);
  } else {
    const CVector3 r0(front.y >= 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
    up = r0.Cross(front);
    right = front.Cross(up);
  }
  CMatrix matrix(true);
  matrix.SetFront(front);
  matrix.SetRight(right);
  matrix.SetUp(up);
  matrix.SetPos(position);
  SetTMLocalToWorld(matrix);
  if (!keepOutOfScene) CScene::g_scene.Add(*this, nullptr);
  m_startPosition = position;
  m_tracerStart = CVector3(0.0f, 0.0f, 0.0f);

  if (shooter == nullptr) {
    m_tracerEnabled = true;
  } else if (const IAvatarContext* player = PlayerContextOf(shooter)) {
    // A player's aimed shot shows no tracer in single player, except from a mounted gun.
    const CWeapon* weapon = player->GetCurrentWeapon();
    const bool mountedGun =
        weapon != nullptr && weapon->GetProperties().weaponClass == WeaponClass::kMountedMachineGun;
    const bool aiming = player->IsEnabled(IAvatarContext::kAimingFlag);
    m_tracerEnabled = !(aiming && !mountedGun && !g_GameSettings.IsMultiplayer());
  } else {
    // One draw serves both tests: at 0.4 a soldier's ordinary shot has no tracer, but one from a
    // mounted machine gun does.
    const float r = MathFunRandomReal(0.0f, 1.0f);
    m_tracerEnabled = r < 0.35f;
    // A soldier on a mounted machine gun shows tracers half the time, its bullets'
    // speeds spread by up to 1 either way.
    const CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(shooter);
    const CWeapon* mounted = soldier != nullptr ? soldier->GetWeaponSlot(CSoldierObject::kMountedGun) : nullptr;
    if (mounted != nullptr && mounted->GetProperties().weaponClass == WeaponClass::kMountedMachineGun) {
      m_tracerEnabled = r < 0.5f;
      m_speed = m_speed - 1.0f + MathFunRandomReal(0.0f, 2.0f);
    }
  }
  m_tracerColor = kTracerColor;
  // Comes last because the mounted gun case above may have changed the speed.
  m_velocity = front * m_speed;
}

void CProjectileBullet::Shutdown() {
  CBullet::Shutdown();
  // Draw checks this flag and queues no more tracers.
  m_shutDown = true;
}

void CProjectileBullet::MarkForDestruction(int frameDelay) {
  SceneNode::MarkForDestruction(frameDelay);
  // Hides the tracer, and keeps PostUpdate from taking the resting branch for a stopped bullet
  // already marked.
  m_inCollision = true;
}

void CProjectileBullet::BeginUpdate(float dt) {
  SceneNode::BeginUpdate(dt);
  if (m_stopped) return;
  // After a penetration the countdown falls by the penetration step instead of the whole dt: with
  // dt 1 and a step of 0.25, 0.75 is added here and 1 taken below, a net fall of 0.25.
  if (m_penetrationStep != -1.0f) {
    m_tracerCountdown += dt - m_penetrationStep;
    m_penetrationStep = -1.0f;
  }
  m_tracerCountdown -= dt;
  m_currentPosition = m_frameStartPosition = GetPosition();
  m_frameHitFraction = FLT_MAX;
  // Clamped at 0, which PostUpdate takes as expired. A bullet without properties starts at 0 and
  // goes at its first PostUpdate, unless it has just stopped.
  if (m_life > 0.0f) {
    m_life -= dt;
    if (m_life < 0.0f) m_life = 0.0f;
  }
  m_age += dt;
}

void CProjectileBullet::OnCollision(const CCollision& collision) {
  if (m_stopped) return;
  SceneNode* struck = collision.m_first == this ? collision.m_second : collision.m_first;
  // The flag carries the struck node's answer: Penetrate clears it, and if it is still up after
  // the call the bullet stops. With no struck node nothing clears it, so the bullet stops too.
  m_inCollision = true;
  if (struck != nullptr) struck->HandleBulletCollision(*this, collision);
  if (m_inCollision) {
    m_stopped = true;
    // Lowered again so that PostUpdate can tell a fresh stop from a bullet that has already
    // rested.
    m_inCollision = false;
  } else {
    m_penetrationStep = collision.m_time;
  }
}

void CProjectileBullet::Penetrate(const CCollision&) {
  m_currentPosition = m_lastHitPoint;
  // Front has unit length, so the bullet resumes 0.001 units past the hit point rather than on the
  // surface it has just struck.
  SetPosition(m_lastHitPoint + GetTMLocalToWorld().GetFront() * 0.001f);
  m_inCollision = false;
}

void CProjectileBullet::PostUpdate(float dt) {
  SceneNode::PostUpdate(dt);
  // Tested before the life, so a bullet that hits in its last frame still gets its rest. Raising
  // m_inCollision here sends the next PostUpdate to the branch that destroys it.
  if (m_stopped && !m_inCollision) {
    // The bullet rests at its hit point for one frame, undrawn.
    m_inCollision = true;
    m_previousPosition = m_currentPosition;
    m_currentPosition = m_lastHitPoint;
    SetPosition(m_lastHitPoint);
  } else if (m_life <= 0.0f || m_inCollision) {
    MarkForDestruction(1);
  } else {
    m_previousPosition = m_currentPosition;
    m_currentPosition = m_lastHitPoint = GetPosition();
  }
}

// Measured from the firing position to the node's own position, not to the hit point. With
// attenuation 0.1, damage 20, minimum 10 and distance 12.5, the excess is 2.5: three begun units
// take 3 x 0.1 x 20 = 6, and the half adds 0.05, together 6.05.
float CProjectileBullet::CalculateAttenuation(SceneNode* node) {
  if (m_properties == nullptr || node == nullptr) return 0.0f;
  const float a = m_properties->attenuation;
  if (a <= 0.0f) return 0.0f;
  const float d = m_startPosition.Distance(node->GetPosition());
  const float m = m_properties->minAttenuationDistance;
  if (d <= m) return 0.0f;
  const float e = d - m;
  const float n = std::floor(e);
  const float f = e - n;
  return (n + 1.0f) * a * m_properties->damage + f * a;
}
