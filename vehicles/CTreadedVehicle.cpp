/*
 * Runs a tracked vehicle, from crew input to tread speeds, turret angles, track marks, dust and
 * joint pose. InitVehicle comes before InitVehicleBehaviour, which builds the chassis and marks
 * from the strip id and box corners stored by the first. In each frame BeginUpdate takes the
 * input, steps speed, turn and turret and updates marks and dust; PostUpdate then shows the angles
 * on the skeleton and the scroll on the treads. Once destroyed, the vehicle goes through the same
 * update but ends in UpdateWreck, which can finally park and hide it.
 */
#include "vehicles/CTreadedVehicle.h"

#include <algorithm>
#include <cmath>

#include "anim/Skeleton.h"
#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/GameplayStatManager.h"
#include "objects/CProjectileBullet.h"
#include "render/CSkinnedRenderNode.h"
#include "render/CStripManager.h"
#include "render/PoseMesh.h"
#include "scene/CBullet.h"
#include "scene/CScene.h"
#include "scene/CollisionGroups.h"
#include "scene/DamageEvent.h"
#include "vehicles/FindById.h"
#include "vehicles/SmartObjectSkinnedMesh.h"
#include "vehicles/VehicleDamage.h"
#include "vehicles/VehicleDataHandler.h"
#include "vehicles/VehicleFactory.h"
#include "vehicles/VehicleRuntimeData.h"
#include "vehicles/VehicleSkeletonPose.h"

namespace {

CVector3 TreadedVector(const float (&v)[4]) { return CVector3(v[0], v[1], v[2]); }

}  // namespace

CTreadedVehicle::CTreadedVehicle() = default;

CTreadedVehicle::~CTreadedVehicle() { ReleasePhysics(); }

// Runs from the destructor and again in InitVehicleBehaviour, so a vehicle set up a second time
// gives up its old chassis and strips before it takes new ones.
void CTreadedVehicle::ReleasePhysics() {
  Physics::Vehicle::DestroyTreadedChassis(m_chassis);
  ReleaseTreadMarks();
}

void CTreadedVehicle::ReleaseTreadMarks() {
  CStripManager* strips = CStripManager::GetSingleton();
  for (CStripSet*& set : m_trackStrips) {
    if (set != nullptr && strips != nullptr) strips->FreeStripSet(set);
    // Cleared even when the strip manager is gone, so the null checks in the mark code hold
    // afterwards.
    set = nullptr;
  }
}

void CTreadedVehicle::InitVehicle(const ResourceManager::SVehicleData& data) {
  CVehicle::InitVehicle(data);
  m_typeKey = data.key;
  SetDestroyed(false);
  m_timeSinceDeath = 0.0f;
  CMatrix turret(true);
  // Without the attach point the pivot is the vehicle's origin, and GetMuzzleMatrix turns the gun
  // about that.
  m_mainGunPivot = GetAttachPointMatrix(kTurretAttachPoint, turret) ? turret.GetPos() : CVector3(0.0f, 0.0f, 0.0f);
  m_muzzleFlash.Make(data.muzzleFlashId);
  m_muzzleDust.Make(data.muzzleDustId);
  m_shockWave.Make(data.shockwaveId);
  m_explosion.Make(data.explosionId);
  for (VehicleEffectActor& dust : m_dustTrails) dust.Make(data.dustTrailId);
  m_particleStartSpeed = data.particleStartSpeed;
  const float halfWidth = 0.5f * data.collisionBoxSize[0];
  const float halfLength = 0.5f * data.collisionBoxSize[1];
  m_dustStarted = false;
  m_stripId = data.stripId;
  // The corners lie on the underside of the collision box. A box 3 wide, 6 long and 2 high centred
  // at (0, 0, 1) has its bottom at 0, and track 0 gets its front corner at (-1.5, 3, 0) and its
  // rear one at (-1.5, -3, 0).
  const float bottom = data.collisionBoxOffset[2] - 0.5f * data.collisionBoxSize[2];
  for (int track = 0; track < 2; ++track) {
    const float x = data.collisionBoxOffset[0] + (track == 0 ? -halfWidth : halfWidth);
    m_boxCorners[track][TreadedVehicleMotion::kFrontPair] = CVector3(x, data.collisionBoxOffset[1] + halfLength, bottom);
    m_boxCorners[track][TreadedVehicleMotion::kRearPair] = CVector3(x, data.collisionBoxOffset[1] - halfLength, bottom);
  }
  // Negative means no explosion has been shown yet; UpdateWreck then shows one at once.
  m_sinceExplosion = -1.0f;
}

void CTreadedVehicle::InitBSObject(TriggerObject* trigger) {
  MakeScriptObject(trigger, VehicleFactory::kTreadedVehicleClassName, false);
}

void CTreadedVehicle::InitVehicleBehaviour(const STreadedVehicleBehaviour& behaviour) {
  CVehicle::InitVehicleBehaviour(behaviour);
  ReleasePhysics();
  m_behaviour = behaviour;
  Physics::StaticObject::CollisionInstance& body = GetCollisionInstance();
  // Without a body the behaviour is still stored, but there is no chassis, and the strips stay
  // null, which makes UpdateTreadMarks return at once.
  if (!body.HasBody()) return;
  Physics::Vehicle::TreadedChassisSetup setup;
  std::copy(std::begin(kLeftTreadParts), std::end(kLeftTreadParts), setup.leftTreadParts);
  std::copy(std::begin(kRightTreadParts), std::end(kRightTreadParts), setup.rightTreadParts);
  setup.otherPartCollisionId = CLSN_ID_KEYFRAMED_SMART_OBJECT;
  setup.extraGravity = TreadedVector(behaviour.extraGravity);
  setup.reorientXStrength = behaviour.reorientXStrength;
  setup.reorientXDamping = behaviour.reorientXDamping;
  setup.reorientYStrength = behaviour.reorientYStrength;
  setup.reorientYDamping = behaviour.reorientYDamping;
  m_chassis = Physics::Vehicle::CreateTreadedChassis(body.GetBody(), setup, GetName());
  SetUpTreadMarks();
}

void CTreadedVehicle::SetUpTreadMarks() {
  m_treadScroll[0] = m_treadScroll[1] = 0.0f;
  m_lastTravel = 0.0f;
  CStripManager* strips = CStripManager::GetSingleton();
  if (strips != nullptr && m_stripId != 0) {
    for (CStripSet*& set : m_trackStrips) set = strips->AllocateStripSet(m_stripId);
  }
  ORVO::Character::Skeleton* skeleton = GetSkeleton();
  // The joints are measured below and the corners kept from then on, so a turned or animated pose
  // here would leave the marks off their place.
  if (skeleton != nullptr) skeleton->SetStillPose();
  for (int track = 0; track < 2; ++track) {
    // A strip 0.6 wide about a joint at x = -1.5 gets corners at -1.8 and -1.2. Without a strip
    // set the two corners coincide.
    const float halfWidth = m_trackStrips[track] != nullptr ? 0.5f * m_trackStrips[track]->GetStripWidth() : 0.0f;
    for (int pair = 0; pair < 2; ++pair) {
      // The mark's joint in the still pose of a skinned mesh, or the attach point of
      // that name on a static one; the record's box corner without either.
      CVector3 at = m_boxCorners[track][pair];
      CMatrix marker(true);
      if (GetAttachPointMatrix(kTrackMarkJoints[track][pair], marker)) at = marker.GetPos();
      m_trackCorners[track][pair][0] = CVector3(at.x - halfWidth, at.y, at.z);
      m_trackCorners[track][pair][1] = CVector3(at.x + halfWidth, at.y, at.z);
    }
    // The world origin serves as the last mark, so the first mark starts a new strip unless the
    // vehicle is within one segment of the origin.
    m_lastMarkPoints[track] = CVector3(0.0f, 0.0f, 0.0f);
  }
  // Points from rear to front and keeps its full length, so the travel worked out in
  // UpdateTreadMarks is speed times that length: 2 forward with corners 5 apart gives 10.
  const CVector3 direction =
      m_trackCorners[0][TreadedVehicleMotion::kFrontPair][0] - m_trackCorners[0][TreadedVehicleMotion::kRearPair][0];
  // Corners that coincide give no direction: the vehicle's forward axis stands in.
  m_trackDirection = direction.LengthSquared() > 0.0f ? direction : CVector3(0.0f, 1.0f, 0.0f);
}

float CTreadedVehicle::GetRpm() const { return TreadedVehicleMotion::EngineRpm(m_trackSpeed); }

// The further the heading is off, to either side, the harder the vehicle accelerates: a base of 2
// with an error of -1 gives 2.5.
float CTreadedVehicle::GetAcceleration(float headingError, bool alternateSpeed) const {
  const float base = alternateSpeed ? m_behaviour.aiReverseAcceleration : m_behaviour.aiAcceleration;
  return base + 0.5f * std::fabs(headingError);
}

void CTreadedVehicle::BeginUpdate(float dt) {
  // The guns are made once the tank is in play: a parked tank waits unseen.
  if (!IsParked()) m_mainGun.Make(GetNpcWeaponId(), *this, kMainGunAttachPoint, IsAxisSide());
  // Reset before CVehicle::BeginUpdate, during which a controller may call DoVehicleInput.
  // Resetting later would wipe out the input just taken and make the fallback below run a second
  // time.
  m_throttle = 0.0f;
  m_steeringTarget = 0.0f;
  m_inputTaken = false;
  CVehicle::BeginUpdate(dt);
  // No controller spoke for the tank this frame: its crew drives it all the same.
  if (!m_inputTaken) DoVehicleInput(nullptr, 0.0f, 0.0f, 0.0f, 0.0f, false, false, false);
  // dt counts ticks; speeds, turn and turret are stepped in seconds.
  const float step = dt * kSecondsPerTick;
  m_throttle = TreadedVehicleMotion::ClampThrottle(m_throttle);
  const float target = TreadedVehicleMotion::TrackSpeedTarget(m_throttle, IsDestroyed(), m_behaviour.maxTrackSpeed,
                                                              m_behaviour.maxTrackSpeedNegativeThrottle);
  // DoVehicleInput has already run for this frame, so the new speed and turn reach the treads at
  // its next call.
  m_trackSpeed = TreadedVehicleMotion::StepTrackSpeed(m_trackSpeed, target, m_behaviour.trackAcceleration,
                                                      m_behaviour.trackDeceleration, step);
  m_turn = TreadedVehicleMotion::StepToward(m_turn, m_steeringTarget, m_behaviour.turnRateChange * step);
  TurnTurret(step);
  // Counted in ticks, not in the seconds of `step`. Stopping at exactly 0 matters, because SetPose
  // compares the timer with 0 to tell whether the barrel is recoiling.
  m_recoilTimer = std::max(m_recoilTimer - dt, 0.0f);
  m_treadScroll[0] =
      TreadedVehicleMotion::ScrollTread(m_treadScroll[0], m_behaviour.treadScrollFactor, m_leftTextureSpeed, step);
  m_treadScroll[1] =
      TreadedVehicleMotion::ScrollTread(m_treadScroll[1], m_behaviour.treadScrollFactor, m_rightTextureSpeed, step);
  // IDied has already cut the marks and stopped the dust, so a wreck can skip both updates.
  if (IsDestroyed()) {
    UpdateWreck(dt);
    return;
  }
  UpdateTreadMarks();
  UpdateTreadDust();
}

void CTreadedVehicle::CutTreadMarks() {
  for (CStripSet* set : m_trackStrips) {
    if (set != nullptr) set->CutStrip();
  }
}

void CTreadedVehicle::UpdateTreadMarks() {
  if (m_trackStrips[0] == nullptr && m_trackStrips[1] == nullptr) return;
  Physics::StaticObject::CollisionInstance& body = GetCollisionInstance();
  // Cutting here ends the mark where the vehicle stopped; otherwise the next one would be joined
  // to it.
  if (IsParked() || !body.HasBody() || !(GetSpeed() > TreadedVehicleMotion::kTrackMarkMinSpeed)) {
    CutTreadMarks();
    return;
  }
  CMatrix placed(true);
  body.GetTransform(placed);
  const float travel = body.GetLinearVelocity().Dot(placed.TransformVector(m_trackDirection));
  // Compared before m_lastTravel is overwritten, since the test needs the travel of the previous
  // marked frame.
  if (TreadedVehicleMotion::TrackMarksRestart(travel, m_lastTravel)) CutTreadMarks();
  m_lastTravel = travel;
  const TreadedVehicleMotion::TrackPair pair = TreadedVehicleMotion::TrailingPair(travel);
  const CVector3 normal = placed.TransformVector(CVector3(0.0f, 0.0f, 1.0f));
  for (int track = 0; track < 2; ++track) {
    CStripSet* set = m_trackStrips[track];
    if (set == nullptr) continue;
    const CVector3 first = placed.TransformPoint(m_trackCorners[track][pair][0]);
    const CVector3 second = placed.TransformPoint(m_trackCorners[track][pair][1]);
    // The distance is measured from where the last strip was added, not from the previous frame,
    // so slow movement adds up until a new segment is due.
    if (first.DistanceSquared(m_lastMarkPoints[track]) > TreadedVehicleMotion::kTrackMarkSegmentSquared) {
      set->AddStrip(first, second, normal, true);
      m_lastMarkPoints[track] = first;
    } else {
      // Until then the newest strip is dragged along, so the mark reaches up to the vehicle
      // between segments. m_lastMarkPoints must stay as it is here, or the distance would never
      // build up.
      set->MoveLastStrip(first, second, normal, true);
    }
  }
}

// Hands the scroll that BeginUpdate worked out to the meshes, as the second component of a vector
// each mesh looks up by name. A vehicle without a skinned mesh or render node shows no scroll.
void CTreadedVehicle::ShowTreadScroll() {
  const SmartObject::SkinnedMesh* skinned = GetSkinnedMesh();
  CSkinnedRenderNode* node = skinned != nullptr ? skinned->GetRenderNode() : nullptr;
  if (node == nullptr) return;
  const char* names[2] = {m_behaviour.leftTreadAdjustVector, m_behaviour.rightTreadAdjustVector};
  // Every level of detail bound shows the same scroll, whichever draws.
  for (int level = 0; level < CSkinnedRenderNode::kNumLODs; ++level) {
    CSkinnedRenderNode::MeshPointer& mesh = node->GetLODMesh(static_cast<CSkinnedRenderNode::SKIN_LOD>(level));
    if (!mesh) continue;
    for (int tread = 0; tread < 2; ++tread) {
      if (names[tread][0] == '\0') continue;
      kestrel::be_f32* adjust = mesh->GetAdjustVector(names[tread]);
      if (adjust == nullptr) continue;
      adjust[0] = 0.0f;
      adjust[1] = m_treadScroll[tread];
      adjust[2] = 0.0f;
      adjust[3] = 1.0f;
    }
  }
}

void CTreadedVehicle::UpdateTreadDust() {
  // Both trails are made from the same effect id in InitVehicle, so the first one answers for the
  // pair.
  if (!m_dustTrails[0].Exists()) return;
  if (IsParked() || !(GetSpeed() > m_particleStartSpeed)) {
    StopTreadDust();
    return;
  }
  const CMatrix& vehicle = GetTMLocalToWorld();
  for (int tread = 0; tread < 2; ++tread) {
    CMatrix corner = vehicle;
    corner.SetPos(vehicle.TransformPoint(DustCorner(tread)));
    m_dustTrails[tread].Place(corner);
    // The effects follow the vehicle in each frame but are started only once; m_dustStarted is set
    // after the loop so that both treads get their start.
    if (!m_dustStarted) m_dustTrails[tread].Execute();
  }
  m_dustStarted = true;
}

void CTreadedVehicle::StopTreadDust() {
  if (!m_dustStarted) return;
  for (VehicleEffectActor& dust : m_dustTrails) dust.Stop();
  m_dustStarted = false;
}

void CTreadedVehicle::TurnTurret(float step) {
  const STreadedVehicleBehaviour& b = m_behaviour;
  if (!IsDestroyed()) {
    // Positive input lowers the angle: a rate of 0.5 over 0.1 s at a traverse speed of 2 takes 0.1
    // off the azimuth. A wreck ignores the input, but the limits below still apply to it.
    m_turretAzimuth -= m_traverseInput * step * b.turretTraverseSpeed;
    m_turretElevation -= m_tiltInput * step * b.gunTiltSpeed;
    // No speed factor here: the machine gun's input is itself the rate.
    m_coaxAzimuth -= m_coaxAzimuthInput * step;
    m_coaxElevation -= m_coaxElevationInput * step;
  }
  if (b.turretAzimuthLimited) {
    m_turretAzimuth = std::clamp(m_turretAzimuth, -b.turretAzimuthLimit, b.turretAzimuthLimit);
  }
  const float unclamped = m_turretElevation;
  // The lower limit is applied last and wins if the record's limits cross, a case std::clamp does
  // not allow.
  m_turretElevation = std::max(std::min(m_turretElevation, b.turretMaxElevation), b.turretMinElevation);
  // True only when this step ran past a limit: 0.4 cut to 0.35 sets it, resting at 0.35 does not.
  // DoVehicleInput reads it in the next frame to silence the tilt.
  m_elevationLimitReached = m_turretElevation != unclamped;
  m_coaxAzimuth = std::max(std::min(m_coaxAzimuth, b.coaxAzimuthLimit), -b.coaxAzimuthLimit);
  m_coaxElevation = std::max(std::min(m_coaxElevation, b.coaxMaxElevation), b.coaxMinElevation);
}

void CTreadedVehicle::PostUpdate(float dt) {
  CVehicle::PostUpdate(dt);
  if (IsParked()) return;
  SetPose();
  ShowTreadScroll();
}

void CTreadedVehicle::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  SceneNode* firer = bullet.GetFiredBy();
  // The tank's own shots pass through it, with neither damage nor impact.
  if (firer == this) {
    bullet.Penetrate(collision);
    return;
  }
  // Only projectiles raise a damage event, with the damage scaled by their attenuation; other
  // bullets go straight to DoImpact. The hit is counted for a player's shots in single-player
  // games alone.
  if (CProjectileBullet* projectile = bullet.AsProjectile()) {
    const float amount = VehicleDamage::AttenuatedDamage(bullet.GetDamage(), projectile->CalculateAttenuation(this));
    DamageEvent damage;
    damage.InitializeAsBulletDamage(firer, this, amount, bullet, collision);
    HandleEventOrMessage(damage);
    if (firer != nullptr && firer->IsPlayerRole() && !g_GameSettings.IsMultiplayer()) {
      if (GameplayStatManager* stats = g_GameSettings.GetLevelStatsSP()) {
        stats->Notify(GAMEPLAY_STAT_HITS, GameplayStatManager::kTankHits, 1);
      }
    }
  }
  DoImpact(bullet, collision);
}

// The arguments are ignored and the controls read from CrewInput(), which is why BeginUpdate can
// call this with a null context and zeros.
void CTreadedVehicle::DoVehicleInput(IAvatarContext*, float, float, float, float, bool, bool, bool) {
  m_inputTaken = true;
  const VehicleCrewInput& crew = CrewInput();
  const float traverseRate = std::fabs(crew.turretAzimuthRate);
  if (traverseRate > kTraverseSoundRate && !m_traverseSoundPlaying && !IsDestroyed()) StartTurretTurnSound();
  else if (!(traverseRate > kTraverseSoundRate) && m_traverseSoundPlaying) StopTurretTurnSound(true);
  const float tiltRate = std::fabs(crew.turretElevationRate);
  if (tiltRate > kTiltSoundRate && !m_elevationLimitReached && !m_tiltSoundPlaying && !IsDestroyed()) {
    // Running into the elevation limit ends the tilt just as letting go of the control does, and
    // it cannot start again while the limit flag is set.
    StartGunTiltSound();
  } else if (m_tiltSoundPlaying && (!(tiltRate > kTiltSoundRate) || m_elevationLimitReached)) {
    StopGunTiltSound(true);
  }
  m_steeringTarget = crew.steering;
  m_throttle = crew.throttle;
  m_traverseInput = crew.turretAzimuthRate;
  m_tiltInput = crew.turretElevationRate;
  m_coaxAzimuthInput = crew.machineGunAzimuthRate;
  m_coaxElevationInput = crew.machineGunElevationRate;
  const TreadedVehicleMotion::TreadSpeeds treads =
      TreadedVehicleMotion::TreadsFor(m_trackSpeed, m_turn, m_behaviour.turnFactor);
  m_leftTread = treads.left;
  m_rightTread = treads.right;
  m_leftTextureSpeed = TreadedVehicleMotion::TextureSpeed(m_trackSpeed, treads.left);
  m_rightTextureSpeed = TreadedVehicleMotion::TextureSpeed(m_trackSpeed, treads.right);
  Physics::Vehicle::SetTreadSpeeds(m_chassis, treads.left, treads.right);
  // A parked tank has its tread speeds set on the chassis but gets no push on its body.
  if (IsParked()) return;
  Physics::StaticObject::CollisionInstance& body = GetCollisionInstance();
  if (!body.HasBody()) return;
  const float mass = Physics::Vehicle::GetChassisMass(body.GetBody());
  // Scaled by mass, so at equal tread speeds a body ten times as heavy gets ten times the push.
  Physics::Vehicle::PushTreads(body.GetBody(), treads.left * mass, treads.right * mass);
}

bool CTreadedVehicle::GetMuzzleMatrix(CMatrix& muzzle) {
  CMatrix local(true);
  if (!GetAttachPointMatrix(kMainGunAttachPoint, local)) return false;
  const STreadedVehicleRuntimeData* joints = FindRuntimeData();
  if (joints == nullptr || joints->turretJoint < 0) {
    // No turret joint carries the attach point: the turret's angles turn it about the
    // gun's pivot, tilted about the vehicle's right axis, then turned about its up.
    CMatrix turn;
    turn.BuildRotX(m_turretElevation);
    CMatrix azimuth;
    azimuth.BuildRotZ(m_turretAzimuth);
    turn.Multiply(turn, azimuth);
    CMatrix aboutPivot(true);
    // Moves the pivot to the origin, turns, and moves it back. With the pivot at (0, 0, 2), a
    // muzzle at (0, 3, 2) turned a quarter in azimuth ends 3 to the side, still at height 2.
    aboutPivot.SetPos(-m_mainGunPivot);
    aboutPivot.Multiply(aboutPivot, turn);
    aboutPivot.Translate(m_mainGunPivot);
    local.Multiply(local, aboutPivot);
  }
  muzzle.Multiply(local, GetTMLocalToWorld());
  return true;
}

void CTreadedVehicle::ShootMainGunFromAi() {
  CMatrix muzzle(true);
  if (IsDestroyed() || m_mainGun.Get() == nullptr || !GetMuzzleMatrix(muzzle)) return;
  // A gun that does not fire gives no recoil and no effects.
  if (!m_mainGun.Fire(muzzle)) return;
  StartRecoil();
  ShowMainGunEffects(muzzle);
}

void CTreadedVehicle::ShowMainGunEffects(const CMatrix& muzzle) {
  const CVector3 at = GetTMLocalToWorld().GetPos();
  m_muzzleFlash.Place(muzzle);
  m_muzzleFlash.Execute();
  CMatrix ground = muzzle;
  // The dust lies under the muzzle at the height of the vehicle's origin: a muzzle at (10, 4, 2.5)
  // on a vehicle at height 0.3 puts it at (10, 4, 0.3). The shock wave below is centred on the
  // vehicle but keeps the muzzle's orientation.
  ground.SetPos(CVector3(muzzle.GetPos().x, muzzle.GetPos().y, at.z));
  m_muzzleDust.Place(ground);
  m_muzzleDust.Execute();
  CMatrix wave = muzzle;
  wave.SetPos(at);
  m_shockWave.Place(wave);
  m_shockWave.Execute();
}

void CTreadedVehicle::ShowExplosion() {
  CMatrix at(true);
  if (!GetWorldAttachPointMatrix(kExplosionAttachPoint, at)) at = GetTMLocalToWorld();
  m_explosion.Place(at);
  m_explosion.Execute();
  // Starts the interval for the next explosion and ends the negative "none yet" state.
  m_sinceExplosion = 0.0f;
}

void CTreadedVehicle::IDied(bool byPlayer) {
  // Passing false stops the loops without counting an ending.
  StopTurretTurnSound(false);
  StopGunTiltSound(false);
  m_timeSinceDeath = 0.0f;
  m_sinceExplosion = -1.0f;
  StopTreadDust();
  CutTreadMarks();
  CVehicle::IDied(byPlayer);
}

void CTreadedVehicle::UpdateWreck(float dt) {
  m_timeSinceDeath += dt / kTicksPerSecond;
  // The explosion shows on the wreck's first frame and again each time its interval
  // has passed.
  if (m_sinceExplosion < 0.0f) {
    ShowExplosion();
  } else {
    m_sinceExplosion += dt / kTicksPerSecond;
    if (TreadedVehicleMotion::ExplosionShowsAgain(m_sinceExplosion, m_behaviour.explosionInterval)) ShowExplosion();
  }
  // A delay of -1 keeps the wreck for good.
  if (m_behaviour.wreckRemoveDelay == -1.0f || !(m_timeSinceDeath > m_behaviour.wreckRemoveDelay)) return;
  const SceneNode* player = CScene::g_scene.GetAvatar(0);
  if (player == nullptr) return;
  const CMatrix& view = player->GetTMLocalToWorld();
  const CVector3 toWreck = GetTMLocalToWorld().GetPos() - view.GetPos();
  // The wreck goes only while it is behind the player: with the front along (0, 1, 0) and the
  // wreck 10 behind, the product is -10. Until then the test is repeated in each frame.
  if (!(view.GetFront().Dot(toWreck) < 0.0f)) return;
  SetParked(true);
  SobSetDrawEnabled(false);
  // With the destroyed flag cleared, BeginUpdate leaves the wreck path, and the parked checks keep
  // marks and dust off.
  SetDestroyed(false);
  m_explosion.Stop();
}

// The turret's traverse and the gun's tilt keep whether their loop runs and how often
// one has come to its end; no sound is played from here.
void CTreadedVehicle::StartTurretTurnSound() { m_traverseSoundPlaying = true; }

void CTreadedVehicle::StopTurretTurnSound(bool end) {
  // Returning early keeps an ending from being counted twice for one run of the loop.
  if (!m_traverseSoundPlaying) return;
  if (end) ++m_traverseEndings;
  m_traverseSoundPlaying = false;
}

void CTreadedVehicle::StartGunTiltSound() { m_tiltSoundPlaying = true; }

void CTreadedVehicle::StopGunTiltSound(bool end) {
  if (!m_tiltSoundPlaying) return;
  if (end) ++m_tiltEndings;
  m_tiltSoundPlaying = false;
}

// Looks the record up by the key stored in InitVehicle. The result can be null, and both callers
// test for that.
const STreadedVehicleRuntimeData* CTreadedVehicle::FindRuntimeData() const {
  return FindById(VehicleFactory::GetTreadedRuntimeData(), &STreadedVehicleRuntimeData::key, m_typeKey);
}

CMatrix CTreadedVehicle::PoseTurretJoint(TurretJoint joint, const CMatrix& still, const TurretPose& pose) {
  CMatrix posed = still;
  switch (joint) {
    case kTurretJoint:
      // The traverse is applied before the wreck's two tips; rotations do not commute, so another
      // order would leave the turret lying differently.
      posed.RotateAroundAxis(CVector3(0.0f, 0.0f, 1.0f), pose.turretAzimuth);
      if (pose.wreck) {
        posed.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), kWreckTurretTipX);
        posed.RotateAroundAxis(CVector3(0.0f, 1.0f, 0.0f), kWreckTurretTipY);
      }
      break;
    case kGunJoint:
      // A wreck's gun takes a fixed elevation in place of the one it had when it was destroyed.
      posed.RotateAroundAxis(CVector3(1.0f, 0.0f, 0.0f), pose.wreck ? kWreckGunElevation : pose.turretElevation);
      break;
    case kCoaxJoint:
      posed = VehicleSkeletonPose::TurnCoaxJoint(still, pose.coaxAzimuth, pose.coaxElevation);
      break;
    case kBarrelJoint: {
      CVector3 position = posed.GetPos();
      position.y += TreadedVehicleMotion::BarrelRecoilOffset(pose.recoilTimer);
      posed.SetPos(position);
      break;
    }
  }
  return posed;
}

void CTreadedVehicle::SetPose() {
  ORVO::Character::Skeleton* skeleton = GetSkeleton();
  const STreadedVehicleRuntimeData* joints = FindRuntimeData();
  if (skeleton == nullptr || joints == nullptr) return;
  // The joints turn in their parents' frames and the stored pose carries each turn to
  // the joints below: the gun and its muzzle follow the turret, the barrel the gun.
  VehicleSkeletonPose pose(*skeleton);
  const TurretPose angles{m_turretAzimuth, m_turretElevation, m_coaxAzimuth, m_coaxElevation, m_recoilTimer,
                          IsDestroyed()};
  // The barrel gets index -1, meaning no joint, while there is no recoil, and is then left
  // unposed.
  const struct {
    TurretJoint which;
    int index;
  } posed[] = {{kTurretJoint, joints->turretJoint},
               {kGunJoint, joints->gunJoint},
               {kCoaxJoint, joints->coaxJoint},
               {kBarrelJoint, m_recoilTimer != 0.0f ? joints->barrelJoint : -1}};
  for (const auto& joint : posed) {
    if (!pose.IsPosable(joint.index)) continue;
    pose.SetLocal(joint.index, PoseTurretJoint(joint.which, pose.GetLocal(joint.index), angles));
  }
  pose.Store();
}
