#include "ai/tactics/CCinematicAction.h"

#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "anim/AnchorController.h"
#include "anim/SoldierAnimationController.h"
#include "objects/CSoldierObject.h"

bool CCinematicAction::Run(float, SoldierAI* agent) {
  if (agent == nullptr) return m_playing != 0;
  // The anchor is asked for as the step starts, and every frame while a carrier moves
  // the soldier and his rig together.
  SoldierAnimationController* controller = nullptr;
  if (!m_started || m_playing == 0) {
    controller = StartOnRig(*agent);
  } else if (IsCarried(*agent)) {
    CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(agent->GetGameObject());
    controller = soldier != nullptr ? &soldier->GetAnimationController() : nullptr;
  }
  if (controller != nullptr && m_rig.Get() != nullptr) {
    AnchorOnRig(*controller, *m_rig.Get(), AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION, false);
  }
  return m_playing != 0;
}
