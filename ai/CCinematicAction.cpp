#include "ai/CCinematicAction.h"

#include "ai/CStationaryAction.h"
#include "ai/IRigInstance.h"
#include "ai/RigController.h"
#include "ai/SoldierAI.h"
#include "anim/AnchorController.h"
#include "anim/SoldierAnimationController.h"
#include "objects/CSoldierObject.h"
#include "scene/SceneNode.h"

CCinematicAction::~CCinematicAction() { CStationaryAction::GiveBackRig(m_rig, m_releaseRigOnEnd != 0); }

void CCinematicAction::SetAction(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig, uint32_t protocol,
                                 uint32_t animPackage) {
  m_soldier = soldier;
  m_rig = rig;
  if (animPackage == 0 && rig != nullptr) animPackage = rig->GetAnimPackage(0);
  m_animPackage = animPackage;
  m_protocol = protocol;
  if (rig != nullptr && soldier != nullptr && rig->GetLockedBy() == nullptr) soldier->GetRigController().LockRig(rig);
}

bool CCinematicAction::Run(float, SoldierAI* agent) {
  if (agent != nullptr && (!m_started || m_playing == 0)) {
    m_started = true;
    m_playing = 1;
    AI::RuntimeRig::RigController& rigs = agent->GetRigController();
    if (rigs.GetRig() != m_rig) rigs.ActionSetRig(m_rig, true);
    if (CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(agent->GetGameObject())) {
      SoldierAnimationController& controller = soldier->GetAnimationController();
      controller.AddTask(m_protocol, m_animPackage, this, m_blendTime);
      if (m_rig != nullptr) {
        CVector3 position;
        m_rig->GetPosition(position);
        controller.RequestAnchor(position, m_rig->GetOrientation(),
                                 AnchorController::CONSTRAIN_POSITION_AND_ORIENTATION, false);
      }
    }
  }
  return m_playing != 0;
}
