/*
 * Settles a bomb round on the match clock from the state of two bomb sites. The instance and both
 * sites are static pointers that this class never deletes, so sites can register and unregister
 * without a mode object. When the clock decides, DecideClockWinner calls GetWinningTeam, which
 * reads both sites through BombOf and leaves the choice to DecideWinningTeam.
 */
#include "script/objectives/ObjectiveFace2Face.h"

#include "core/Print.h"
#include "script/objectives/BombSiteStateMachine.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/TriggerObject.h"

namespace {

ObjectiveFace2Face::Bomb BombOf(const BombSiteStateMachine* site) {
  if (site == nullptr || !site->IsBombInPlantedState()) return {};
  return {true, site->GetBombRemainingTime()};
}

}  // namespace

void ObjectiveFace2Face::InitClass() { static BSObjectClassInfo s_info(kClassId, &ObjectiveFace2FaceConstructor, 1); }

void ObjectiveFace2Face::ObjectiveFace2FaceConstructor(BSObject* object, bool create) {
  if (ObjectiveFace2Face* made = CreateOrDeleteBombMode<ObjectiveFace2Face>(object, create, kObjectiveType)) {
    m_pInstance = made;
  }
}

// The statics outlive the object, so they are cleared here to keep them from pointing into a level
// that is gone.
ObjectiveFace2Face::~ObjectiveFace2Face() {
  m_pInstance = nullptr;
  m_pAlliedBombSite = nullptr;
  m_pAxisBombSite = nullptr;
}

void ObjectiveFace2Face::RegisterBombSite(BombSiteStateMachine* site, int32_t bombers) {
  (bombers == 1 ? m_pAlliedBombSite : m_pAxisBombSite) = site;
}

// Comparing first matters: a site already replaced by a later one must not clear its successor.
void ObjectiveFace2Face::UnregisterBombSite(const BombSiteStateMachine* site) {
  if (m_pAlliedBombSite == site) m_pAlliedBombSite = nullptr;
  if (m_pAxisBombSite == site) m_pAxisBombSite = nullptr;
}

void ObjectiveFace2Face::OnLevelStart() {
  const TriggerObject* trigger = GetBSObject() != nullptr ? GetBSObject()->GetTrigger() : nullptr;
  const char* name = trigger != nullptr ? trigger->GetName() : "?";
  const BombSiteStateMachine* sites[] = {m_pAlliedBombSite, m_pAxisBombSite};
  const char* const sides[] = {"Allied", "Axis"};
  for (int side = 0; side < 2; ++side) {
    if (sites[side] != nullptr) continue;
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "ObjectiveFace2Face %s: no %s bomb site in map variation %d; that side's bomb never counts.\n", name,
                 sides[side], static_cast<int>(g_GameSettings.GetMapVariation()));
  }
}

int32_t ObjectiveFace2Face::DecideWinningTeam(const Bomb& allied, const Bomb& axis) {
  if (!allied.planted && !axis.planted) return 0;
  if (!axis.planted) return 1;
  if (!allied.planted) return 2;
  // With 300 ticks left for the Allies and 450 for the Axis this gives 1; with 300 each it gives
  // 2.
  return allied.remaining < axis.remaining ? 1 : 2;
}

int32_t ObjectiveFace2Face::GetWinningTeam() {
  const int32_t winner = DecideWinningTeam(BombOf(m_pAlliedBombSite), BombOf(m_pAxisBombSite));
  // A nonzero winner means BombOf saw a planted bomb, which it reports only for a non-null site,
  // so the pointer needs no check.
  if (winner != 0) (winner == 1 ? m_pAlliedBombSite : m_pAxisBombSite)->StartExplosionParticles();
  return winner;
}

bool ObjectiveFace2Face::DecideClockWinner(int32_t* team) {
  *team = GetWinningTeam();
  return true;
}
