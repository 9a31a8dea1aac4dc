/*
 * Answers how far away, in which direction and whether occluded a sound is, measured from the
 * avatar closest to it. Both emitter kinds share the distance, azimuth and occlusion helpers and
 * differ in where their position comes from. GetDistance also refreshes the occluded flag, so
 * IsOccluded is up to date only after that call. The flag is tested against one occlusion volume
 * shared by all emitters.
 */
#include "audio/SoundEmitter.h"

#include <cmath>
#include <limits>

#include "core/MathFun.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace Vantor {

namespace {
SoundOcclusionVolume s_occlusionVolume;
}  // namespace

namespace {


// The distance between two points; +infinity instead of not-a-number.
float SoundEmitterDistance(const CVector3& a, const CVector3& b) {
  const CVector3 d = a - b;
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Infinity lies beyond any finite maximum distance and so gives silence on the ranged curves,
  // whereas not-a-number would fail both range tests and spread into the volume.
  return std::isnan(distance) ? std::numeric_limits<float>::infinity() : distance;
}

uint16_t SoundEmitterAzimuth(const CVector3& position) {
  const SceneNode* listener = CScene::g_scene.FindClosestAvatar(position);
  if (listener == nullptr) return 0;
  // The mask wraps negative angles onto one turn: -16384 (left) becomes 49152.
  return static_cast<uint16_t>(CalculateAzimuth(position, listener) & 0xFFFF);
}

}  // namespace

SoundOcclusionVolume& GetSoundOcclusionVol() { return s_occlusionVolume; }

void SoundEmitter::TestOcclusion(const CVector3& position) {
  m_occluded = s_occlusionVolume.active && !IsEmitterInOcclusionBox(position);
}

}  // namespace Vantor

float SceneNodeSoundEmitter::GetDistance() {
  SceneNode* node = m_node.Get();
  // The early return leaves the occluded flag as the last measurement set it.
  if (node == nullptr || CScene::g_scene.GetNumAvatars() == 0) return std::numeric_limits<float>::max();
  const CVector3 p = node->GetTMLocalToWorld().GetPos();
  TestOcclusion(p);
  const SceneNode* listener = CScene::g_scene.FindClosestAvatar(p);
  if (listener == nullptr) return std::numeric_limits<float>::max();
  return Vantor::SoundEmitterDistance(p, listener->GetTMLocalToWorld().GetPos());
}

uint16_t SceneNodeSoundEmitter::GetAzimuth() const {
  const SceneNode* node = m_node.Get();
  if (node == nullptr || CScene::g_scene.GetNumAvatars() == 0) return 0;
  return Vantor::SoundEmitterAzimuth(node->GetTMLocalToWorld().GetPos());
}

float PositionSoundEmitter::GetDistance() {
  const SceneNode* listener = CScene::g_scene.FindClosestAvatar(position);
  // Without a listener a fixed point counts as being at distance 0, while a scene-node emitter
  // reports the largest float.
  if (listener == nullptr) return 0.0f;
  const float distance = Vantor::SoundEmitterDistance(position, listener->GetTMLocalToWorld().GetPos());
  TestOcclusion(position);
  return distance;
}

uint16_t PositionSoundEmitter::GetAzimuth() const { return Vantor::SoundEmitterAzimuth(position); }

namespace Vantor {

int CalculateAzimuth(const CVector3& position, const SceneNode* listener) {
  const CMatrix& world = listener->GetTMLocalToWorld();
  const CVector3 d = position - world.GetPos();
  // The rotation's inverse is its transpose: project onto the listener's axes.
  const float x = d.Dot(world.GetRight());
  const float y = d.Dot(world.GetFront());
  if (x * x + y * y <= 0.0001f) return 0;
  // With the right component first, the angle grows from the front towards the right: x = 3, y = 0
  // gives a quarter turn, 16384.
  return static_cast<int>(65536.0f * std::atan2(x, y) / kestrel::core::kTwoPi);
}

bool IsEmitterInOcclusionBox(const CVector3& p) {
  const SoundOcclusionVolume& v = s_occlusionVolume;
  if (v.kind == 0) return (p - v.centre).LengthSquared() <= v.radius * v.radius;
  if (v.kind == 1) {
    const float dx = p.x - v.centre.x;
    const float dy = p.y - v.centre.y;
    const float dz = p.z - v.centre.z;
    return dx * dx + dy * dy <= v.radius * v.radius && dz <= v.top && dz >= v.bottom;
  }
  const CVector3 d = p - v.boxFrame.GetPos();
  // The offset is measured along each box axis, which must have unit length for this to hold.
  // Taking absolute values lets a negative half extent work like a positive one.
  return std::fabs(d.Dot(v.boxFrame.GetRight())) <= std::fabs(v.halfExtents[0]) &&
         std::fabs(d.Dot(v.boxFrame.GetFront())) <= std::fabs(v.halfExtents[1]) &&
         std::fabs(d.Dot(v.boxFrame.GetUp())) <= std::fabs(v.halfExtents[2]);
}

}  // namespace Vantor
