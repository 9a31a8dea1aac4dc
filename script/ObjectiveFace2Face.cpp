/*
 * Registers the face-to-face mode and decides which side's bomb wins. Bomb sites register
 * themselves by bombing side into two static slots. GetWinningTeam turns each slot into a small
 * planted-and-time value, compares the two and sets off the winning site's explosion.
 */
#include "script/ObjectiveFace2Face.h"

#include "script/BombSiteStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"

namespace {

ObjectiveFace2Face::Bomb BombOf(const BombSiteStateMachine* site) {
  if (site == nullptr || !site->IsBombInPlantedState()) return {};
  return {true, site->GetBombRemainingTime()};
}

}  // namespace

void ObjectiveFace2Face::InitClass() { static BSObjectClassInfo s_info(kClassId, &ObjectiveFace2FaceConstructor, 1); }

void ObjectiveFace2Face::ObjectiveFace2FaceConstructor(BSObject* object, bool create) {
  if (ObjectiveFace2Face* made = CreateOrDeleteMode<ObjectiveFace2Face>(object, create, kObjectiveType)) {
    m_pInstance = made;
  }
}

ObjectiveFace2Face::~ObjectiveFace2Face() {
  m_pInstance = nullptr;
  m_pAlliedBombSite = nullptr;
  m_pAxisBombSite = nullptr;
}

// Any value of bombers other than 1 lands in the Axis slot, and a later registration replaces the
// earlier one.
void ObjectiveFace2Face::RegisterBombSite(BombSiteStateMachine* site, int32_t bombers) {
  (bombers == 1 ? m_pAlliedBombSite : m_pAxisBombSite) = site;
}

void ObjectiveFace2Face::UnregisterBombSite(const BombSiteStateMachine* site) {
  if (m_pAlliedBombSite == site) m_pAlliedBombSite = nullptr;
  if (m_pAxisBombSite == site) m_pAxisBombSite = nullptr;
}

int32_t ObjectiveFace2Face::DecideWinningTeam(const Bomb& allied, const Bomb& axis) {
  if (!allied.planted && !axis.planted) return 0;
  if (!axis.planted) return 1;
  if (!allied.planted) return 2;
  // The shorter fuse wins: 4 left for the Allies against 7 for the Axis gives 1. Equal times give
  // 2.
  return allied.remaining < axis.remaining ? 1 : 2;
}

int32_t ObjectiveFace2Face::GetWinningTeam() {
  const int32_t winner = DecideWinningTeam(BombOf(m_pAlliedBombSite), BombOf(m_pAxisBombSite));
  // A non-zero winner means that its slot gave a planted bomb, so the pointer cannot be null here.
  if (winner != 0) (winner == 1 ? m_pAlliedBombSite : m_pAxisBombSite)->StartExplosionParticles();
  return winner;
}
