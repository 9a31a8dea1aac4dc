// The multiplayer player's death camera: when the player dies his camera leaves him
// and orbits the fallen body from where the world leaves room, until the respawn or
// a static camera ends it. While it runs the camera belongs to no player, so the
// player's own body shows in it.
#include <algorithm>
#include <cmath>

#include "core/CMatrix.h"
#include "player/PlayerMP/PlayerMP.h"
#include "player/interfaces/PlayerEvents.h"
#include "render/CCamera.h"
#include "world/HavokBase.h"

namespace {

// The three rays that keep the orbit clear: k steps further out and further round.
constexpr float kProbeSteps[3] = {1.0f, 20.0f, 50.0f};
// The share of the middle ray's fraction the orbit closes in by.
constexpr float kCloseInDivisor = 20.0f;

}  // namespace

CVector3 PlayerMP::DeathCameraOffset(float distance, float elevation, float heading) {
  // (distance, 0, 0) turned about y by the elevation, then about z by the heading.
  const float horizontal = distance * std::cos(elevation);
  return CVector3(horizontal * std::cos(heading), horizontal * std::sin(heading), -distance * std::sin(elevation));
}

float PlayerMP::DeathCameraRayFraction(float distance, float heading) const {
  float fraction = 1.0f;
  const CVector3 end = m_deathCameraPivot + DeathCameraOffset(distance, m_deathCameraElevation, heading);
  if (!Physics::CastRay(m_deathCameraPivot, end, fraction, kDeathCameraRay)) return 1.0f;
  return fraction;
}

void PlayerMP::StartDeathCamera() {
  m_deathCameraPivot = GetPosition() + CVector3(0.0f, 0.0f, kDeathCameraPivotHeight);
  m_deathCameraDistance = kDeathCameraStartDistance;
  m_deathCameraElevation = kDeathCameraElevation;
  m_deathCameraHeading = 0.0f;
  if (CCamera* camera = GetCamera()) {
    m_savedCameraOwner = camera->GetPlayerIndex();
    camera->SetPlayerIndex(kDeathCameraOwner);
    camera->Detach();
    camera->Reset();
  }
  // The eight headings round the body: which are free, and the farthest room along
  // a blocked one.
  bool free[kDeathCameraHeadings] = {};
  float farthest = 0.0f;
  float farthestHeading = 0.0f;
  for (int index = 0; index < kDeathCameraHeadings; ++index) {
    const float heading = kDeathCameraHeadingStep * static_cast<float>(index);
    float fraction = 1.0f;
    const CVector3 end = m_deathCameraPivot + DeathCameraOffset(m_deathCameraDistance, m_deathCameraElevation, heading);
    if (!Physics::CastRay(m_deathCameraPivot, end, fraction, kDeathCameraRay)) {
      free[index] = true;
      continue;
    }
    const float room = m_deathCameraDistance * fraction;
    if (room > farthest) {
      farthest = room;
      farthestHeading = heading;
    }
  }
  // The longest run of free headings, round the circle twice so that a run may wrap
  // past heading 0; a run counts once a blocked heading ends it, and the first free
  // heading is the best run until one does.
  int bestStart = -1;
  int bestLength = 0;
  int runStart = -1;
  int runLength = 0;
  for (int step = 0; step < 2 * kDeathCameraHeadings; ++step) {
    const int index = step % kDeathCameraHeadings;
    if (free[index]) {
      if (runStart < 0) {
        runStart = index;
        runLength = 0;
      }
      if (bestStart < 0) bestStart = index;
      ++runLength;
      continue;
    }
    if (runStart >= 0 && runLength > bestLength) {
      bestStart = runStart;
      bestLength = runLength;
    }
    runStart = -1;
  }
  if (bestStart < 0) {
    m_deathCameraDistance = farthest;
    m_deathCameraHeading = farthestHeading;
  } else {
    m_deathCameraDistance = kDeathCameraStartDistance;
    m_deathCameraHeading = kDeathCameraHeadingStep * static_cast<float>(bestStart);
  }
}

void PlayerMP::UpdateDeathCamera(float frames) {
  if (m_avatarBodiesLoaded) m_avatarBodies.GetWorldThoracicJointPosition(m_deathCameraPivot);
  if (!IsDeathCameraRunning()) return;
  if (CCamera* camera = GetCamera()) {
    const CVector3 position =
        m_deathCameraPivot +
        DeathCameraOffset(std::max(m_deathCameraDistance, kDeathCameraNearest), m_deathCameraElevation,
                          m_deathCameraHeading);
    CVector3 front = m_deathCameraPivot - position;
    front.SetLength(1.0f);
    CVector3 right = front.Cross(CVector3(0.0f, 0.0f, 1.0f));
    right.SetLength(1.0f);
    CMatrix matrix(true);
    matrix.SetRight(right);
    matrix.SetFront(front);
    matrix.SetUp(right.Cross(front));
    matrix.SetPos(position);
    camera->SetTMLocalToWorld(matrix);
  }
  float fractions[3];
  for (int probe = 0; probe < 3; ++probe) {
    fractions[probe] = DeathCameraRayFraction(m_deathCameraDistance + kDeathCameraGrowth * kProbeSteps[probe],
                                              m_deathCameraHeading + kDeathCameraTurn * kProbeSteps[probe]);
  }
  const bool hit[3] = {fractions[0] < 1.0f, fractions[1] < 1.0f, fractions[2] < 1.0f};
  if (hit[0] && hit[1] && hit[2]) {
    m_deathCameraDistance *= fractions[0];
  } else if (hit[1] && hit[2]) {
    m_deathCameraDistance *= 1.0f - fractions[1] / kCloseInDivisor;
  } else if (!hit[2]) {
    m_deathCameraDistance += kDeathCameraGrowth * frames;
  }
  m_deathCameraHeading += kDeathCameraTurn * frames;
}

void PlayerMP::EndDeathCamera() {
  if (!IsDeathCameraRunning()) return;
  CCamera* camera = GetCamera();
  if (camera != nullptr) camera->SetPlayerIndex(static_cast<uint8_t>(m_savedCameraOwner));
  m_savedCameraOwner = kNoDeathCamera;
  if (camera != nullptr) {
    camera->Reset();
    AttachCamera(*camera);
  }
  TriggerScriptEvent(static_cast<int>(PlayerEvents::kEventMovementChange), nullptr);
}

// The death camera ends first, so that the static camera takes the camera from the
// player as it always does; the bodies then show in the owner's view while it watches.
void PlayerMP::SetStaticCameraInUse(bool inUse, int index) {
  if (inUse && IsDeathCameraRunning()) EndDeathCamera();
  Player::SetStaticCameraInUse(inUse, index);
  if (m_avatarBodiesLoaded) m_avatarBodies.SetStaticCameraInUse(inUse);
}
