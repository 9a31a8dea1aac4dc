/*
 * Keeps a locked rig near the player and locks the cover it overlaps. Start makes, places and
 * enters the player rig; Update then moves it along, but does nothing while another rig is
 * current, until RestoreSpecialPlayerRig puts the player rig back.
 */
#include "ai/rigs/RigControllerPlayer.h"

#include "ai/rigs/RigManager.h"
#include "scene/SceneNode.h"

namespace AI::RuntimeRig {

RigControllerPlayer::~RigControllerPlayer() {
  DestroyCurrentRig();
  DestroySpecialRigs();
}

void RigControllerPlayer::CreateSpecialRigs() {
  if (m_playerRig == nullptr) m_playerRig = MakeSpecialRig(kPlayerDefinition);
  if (m_melee == nullptr) m_melee = MakeSpecialRig(kMeleeDefinition);
}

void RigControllerPlayer::DestroySpecialRigs() {
  if (m_rig != nullptr && (m_rig == m_playerRig || m_rig == m_melee)) DestroyCurrentRig();
  DestroySpecialRig(m_playerRig);
  DestroySpecialRig(m_melee);
}

void RigControllerPlayer::SpecialRigDestroyed(IRigInstance* rig) {
  if (rig == m_rig) SetRig(nullptr);
  if (rig == m_playerRig) m_playerRig = nullptr;
  if (rig == m_melee) m_melee = nullptr;
}

// Callers check m_playerRig for null first.
void RigControllerPlayer::PlacePlayerRig(const SceneNode& node) {
  m_playerRig->SetLocalToWorld(node.GetTMLocalToWorld());
  LockRig(m_playerRig);
}

void RigControllerPlayer::Start(const SceneNode& node) {
  CreateSpecialRigs();
  if (m_playerRig == nullptr) return;
  PlacePlayerRig(node);
  SetRig(m_playerRig);
}

void RigControllerPlayer::Update(const SceneNode& node) {
  if (m_playerRig == nullptr || m_rig != m_playerRig) return;
  CVector3 placed;
  m_playerRig->GetPosition(placed);
  // Moves of 0.6 and 0.3 give 0.45 and the rig stays; 0.6 and 0.4 give 0.52 and it follows.
  if (node.GetPosition().DistanceSquaredXY(placed) <= kFollowDistanceSquared) return;
  // Frees the cover locked around the old place; the overlap search must wait until the rig is at
  // the new one.
  UnLockRig(m_playerRig);
  PlacePlayerRig(node);
  LockOverlappingRigs(m_playerRig);
}

void RigControllerPlayer::Reset() {
  if (m_rig != nullptr) UnLockRig(m_rig);
}

void RigControllerPlayer::RestoreSpecialPlayerRig(const SceneNode& node) {
  if (m_playerRig == nullptr) return;
  PlacePlayerRig(node);
  SetRig(m_playerRig);
}

}  // namespace AI::RuntimeRig
