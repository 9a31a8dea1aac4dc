#pragma once
// Soldiers made while one of these lives take their agents from the AI
// (ai/agent/SoldierAgent.h), as they do in the game once the AI's classes are registered;
// the step there was before is put back when it goes. Make it a member of the fixture
// declared before any soldier member.

#include "ai/agent/SoldierAgent.h"
#include "objects/ObjectSteps.h"

namespace testsupport {

class SoldierAgents {
 public:
  SoldierAgents() : m_saved(kestrel::objects::g_steps.makeSoldierAgent) { SoldierAgent::Install(); }
  ~SoldierAgents() { kestrel::objects::g_steps.makeSoldierAgent = m_saved; }
  SoldierAgents(const SoldierAgents&) = delete;
  SoldierAgents& operator=(const SoldierAgents&) = delete;

 private:
  ISoldierAgent* (*m_saved)();
};

}  // namespace testsupport
