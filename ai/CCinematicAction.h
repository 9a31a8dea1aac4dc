#pragma once
// A scripted scene of the agent's soldier at a rig: one animation of the rig's package
// played with the soldier anchored on the rig, the rig becoming the agent's. It is
// busy while the animation plays (a run after the cycle's end plays it again); its end
// gives the rig back as a stationary action's does.
// Main thread only.

#include <cstdint>

#include "ai/AIActionList.h"
#include "anim/IReflexObserver.h"

class SoldierAI;
namespace AI::RuntimeRig {
class IRigInstance;
}

class CCinematicAction : public AIAction, public ORVO::Reflex::IReflexObserver {
 public:
  static constexpr uint32_t kType = ActionTypeCode("CIAT");
  static constexpr float kDefaultBlendTime = 0.5f;

  ~CCinematicAction() override;
  // The soldier, the rig (its own package when the package is 0), the protocol and
  // the package; a rig nobody holds is locked for the soldier's rig controller.
  void SetAction(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig, uint32_t protocol, uint32_t animPackage);

  uint32_t GetType() const override { return kType; }
  uint32_t GetProtocol() const override { return m_protocol; }
  uint32_t GetAnimPackage() const override { return m_animPackage; }
  bool Run(float dt, SoldierAI* agent) override;
  bool VerifyAction() const override { return m_animPackage != 0 && m_protocol != 0; }
  bool IsBusy() const override { return m_playing != 0; }
  void OnPlaybackCycleEnd() override { m_playing = 0; }
  // The action is owned by its queue; nothing to do when the scene destroys it.
  void Destroy() override {}
  void SetReleaseRigOnEnd(bool release) { m_releaseRigOnEnd = release ? 1 : 0; }
  SoldierAI* GetSoldier() const { return m_soldier; }
  AI::RuntimeRig::IRigInstance* GetRig() const { return m_rig; }

 private:
  SoldierAI* m_soldier = nullptr;
  uint32_t m_animPackage = 0;
  uint32_t m_protocol = 0;
  AI::RuntimeRig::IRigInstance* m_rig = nullptr;
  uint8_t m_playing = 1;
  uint8_t m_releaseRigOnEnd = 0;
  float m_blendTime = kDefaultBlendTime;
  bool m_started = false;
};
