/*
 * Runs one animation on a rig and ties the rig's lock to the action's life. SetAction takes the
 * lock if it is free, StartOnRig makes the rig the agent's current one and queues the animation,
 * and the destructor hands the rig back through GiveBackRig. The lock's holder is looked up from
 * the rig itself, so giving back needs no agent.
 */
#include "ai/agent/RigAnimationAction.h"

#include "ai/agent/SoldierAI.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigController.h"
#include "anim/AnchorController.h"
#include "anim/SoldierAnimationController.h"
#include "objects/CSoldierObject.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

using AI::RuntimeRig::IRigInstance;
using AI::RuntimeRig::RigController;

RigAnimationAction::~RigAnimationAction() { GiveBackRig(m_rig.Get(), m_releaseRigOnEnd != 0); }

void RigAnimationAction::SetAction(SoldierAI* soldier, IRigInstance* rig, uint32_t protocol, uint32_t animPackage) {
  m_rig = rig;
  // With no rig, a package of 0 stays 0 and VerifyAction is false.
  if (animPackage == 0 && rig != nullptr) animPackage = rig->GetAnimPackage(0);
  m_animPackage = animPackage;
  m_protocol = protocol;
  if (rig != nullptr && soldier != nullptr && rig->GetLockedBy() == nullptr) soldier->GetRigController().LockRig(rig);
}

void RigAnimationAction::GiveBackRig(IRigInstance* rig, bool releaseCurrent) {
  if (rig == nullptr) return;
  RigController* holder = rig->GetLockedBy();
  if (holder == nullptr) return;
  // If the holder's current rig is A and this one is B, B is unlocked here and A only with
  // releaseCurrent. When B is itself current this test skips it, and the block below unlocks it
  // once.
  if (holder->GetRig() != rig) holder->UnLockRig(rig);
  if (releaseCurrent) {
    if (holder->GetRig() != nullptr) holder->UnLockRig(holder->GetRig());
    holder->SetRig(nullptr);
  }
}

SoldierAnimationController* RigAnimationAction::StartOnRig(SoldierAI& agent) {
  m_playing = 1;
  m_started = true;
  RigController& rigs = agent.GetRigController();
  if (rigs.GetRig() != m_rig.Get()) rigs.ActionSetRig(m_rig.Get(), true);
  CSoldierObject* soldier = SceneNodeCast<CSoldierObject>(agent.GetGameObject());
  // By now the action counts as started and the rig is taken, even for an agent without a soldier.
  if (soldier == nullptr) return nullptr;
  SoldierAnimationController& controller = soldier->GetAnimationController();
  // The package is the animation state, the protocol its sub-state.
  controller.AddTask(m_animPackage, m_protocol, this, m_blendTime);
  return &controller;
}

void RigAnimationAction::AnchorOnRig(SoldierAnimationController& controller, const IRigInstance& rig, int32_t policy,
                                     bool blend) {
  CVector3 position;
  rig.GetPosition(position);
  controller.RequestAnchor(position, rig.GetOrientation(), static_cast<AnchorController::ConstraintPolicy>(policy),
                           blend);
}

bool RigAnimationAction::IsCarried(const SoldierAI& agent) {
  const SceneNode* body = agent.GetGameObject();
  const SceneNode* carrier = body != nullptr ? body->GetParent() : nullptr;
  return carrier != nullptr && carrier != &CScene::g_scene.GetRoot();
}
