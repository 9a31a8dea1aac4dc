/*
 * Wraps the class-wide calls of the animation classes in free functions, so that the game's flow
 * needs none of their headers. Most only forward; StepPendingBanks and ReaddBankManager also allow
 * for there being no bank manager.
 */
#include "anim/AnimClasses.h"

#include "anim/Animation.h"
#include "anim/BankManager.h"
#include "anim/LUA.h"
#include "anim/LocomotionBank.h"
#include "anim/ObjectAvoidanceMovementStrategy.h"
#include "anim/RTRMotionGraph.h"
#include "anim/RagdollControlInfo.h"
#include "anim/ReflexBoneMaskManager.h"
#include "anim/Skeleton.h"
#include "anim/SoldierAnimationController.h"
#include "anim/State.h"
#include "anim/TaskFactory.h"
#include "scene/CScene.h"

namespace kestrel::anim {

void InitMotionGraphClass() { RTRMotionGraph::InitClass(); }

void InitRagdollControlClass() { ORVO::Anim::Control::RagdollControlInfo::InitClass(); }

void InitObjectAvoidanceClass() { AI::ObjectAvoidance::ObjectAvoidanceMovementStrategy::InitClass(); }

void InitScriptHost() { LUAInit(); }

void ShutdownScriptHost() { LUAShutdown(); }

void InitBankManagerClass() { AnimStream::BankManager::InitClass(); }

// Progress is written only when a step ran, so after false the caller's value is as it was.
bool StepPendingBanks(float* progress) {
  AnimStream::BankManager* banks = AnimStream::BankManager::s_pBankManager;
  if (banks == nullptr || AnimStream::BankManager::GetNumPendingAcquireRequests() <= 0) return false;
  banks->BeginUpdate(1.0f);
  *progress = AnimStream::BankManager::GetProgressValue();
  return true;
}

void InitMotionGraph() { RTRMotionGraph::Init(); }

void ResetObjectAvoidance() { AI::ObjectAvoidance::ObjectAvoidanceMovementStrategy::ResetClass(); }

void ReaddBankManager() {
  if (AnimStream::BankManager* banks = AnimStream::BankManager::s_pBankManager) CScene::g_scene.Add(*banks, nullptr);
}

void ReloadBanks() {
  // The reload is waited for first, so that Reset asks for its bank after the earlier load is
  // done.
  AnimStream::BankManager::WaitForBankToReload();
  AnimStream::BankManager::Reset();
}

void ResetReflexMasks() { ORVO::Anim::Pose::ReflexBoneMaskManager::Reset(); }

void ShutdownRagdollControl() { ORVO::Anim::Control::RagdollControlInfo::Shutdown(); }

void ShutdownBankManagerClass() { AnimStream::BankManager::ShutdownClass(); }

void ShutdownLocomotion() {
  LocomotionBank::Shutdown();
  SoldierAnimationController::Shutdown();
}

void ShutdownAnimationData() {
  // Clips go before skeletons because a bound clip holds plain pointers into skeleton data;
  // Animation::Shutdown cuts the clips still alive off from it.
  ORVO::Character::Animation::Shutdown();
  ORVO::Character::Skeleton::Shutdown();
  ORVO::Anim::Pose::TaskFactory::Shutdown();
  ORVO::Character::State::UnloadAll();
  RTRMotionGraph::Shutdown();
}

void ShutdownReflexMasks() { ORVO::Anim::Pose::ReflexBoneMaskManager::Shutdown(); }

}  // namespace kestrel::anim
