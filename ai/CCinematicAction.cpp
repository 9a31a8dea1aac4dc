/*
 * Plays the scene by starting its animation on the rig and anchoring the soldier there, then
 * anchors him again on later runs while he is carried.
 */
#include "ai/CCinematicAction.h"

#include "ai/IRigInstance.h"
#include "ai/SoldierAI.h"
#include "anim/AnchorController.h"
#include "anim/SoldierAnimationController.h"
#include "objects/CSoldierObject.h"

bool CCinematicAction::Run(float, SoldierAI* agent) {
  // m_playing is 1 from the outset, so m_started singles out the first run; a later 0 means the
  // cycle ended and starts it again.
  if (agent != nullptr && (!m_started || m_playing == 0)) {
    SoldierAnimationController* controller = StartOnRig(*agent);
    if (controller != nullptr && m_rig.Get() != nullptr) {
      AnchorOnRig(*controller, *m_rig.Get(), AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION, false);
    }
  } else if (agent != nullptr && m_playing != 0 && m_rig.Get() != nullptr && IsCarried(*agent)) {
    if (CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(agent->GetGameObject())) {
      AnchorOnRig(soldier->GetAnimationController(), *m_rig.Get(), AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION,
                  false);
    }
  }
  return m_playing != 0;
}
