#pragma once
// A tactic: a stateless decision rule shared by every agent. Given an agent it either
// declines or accepts, and when it accepts it fills the agent's action queue with what
// the agent does next. Tactics are singletons made on first use and never freed; they
// keep no per-agent state. The steps tactics share when they move an agent are in
// ai/tactics/TacticMovement.h. Main thread only.

#include <cstdint>

class CVehicleAI;
class SoldierAI;

class ITactic {
 public:
  // The name text ("Tactic:" and the tactic's name) is kept, not copied; its CRC-32 is
  // the tactic's id.
  explicit ITactic(const char* name);
  virtual ~ITactic() = default;
  ITactic(const ITactic&) = delete;
  ITactic& operator=(const ITactic&) = delete;

  // Accepts the agent (queueing its actions) or declines.
  virtual bool Eval(SoldierAI* agent) = 0;
  // The test used at a reduced AI level of detail; declines unless a tactic says more.
  virtual bool EvalLowResolution(SoldierAI*) { return false; }
  // Whether another tactic may take the agent over from this one.
  virtual bool IsInterruptible(SoldierAI* agent) = 0;
  // The same two for a vehicle's crew: a tactic that does not drive vehicles declines
  // them, and gives way to any other.
  virtual bool EvalVehicle(CVehicleAI*) { return false; }
  virtual bool IsInterruptibleForVehicle(CVehicleAI*) { return true; }
  // Whether an enemy coming close may interrupt the agent's targeting while this
  // tactic runs.
  virtual bool LetsNearThreatsInterrupt() const { return true; }
  // Whether the agent plays an ambient in-context scene under this tactic: only the
  // damage of a death then reaches his targeting.
  virtual bool PlaysAmbientScene() const { return false; }

  const char* GetName() const { return m_name; }
  uint32_t GetNameCrc() const { return m_nameCrc; }

 private:
  const char* m_name;
  uint32_t m_nameCrc;
};
