#pragma once
// The actions an agent has queued and the base of every action. A tactic fills the
// queue; each frame the agent runs the first action until it reports that it has
// finished, then the next one. The queue owns its actions. Frame times are in frames
// of 1/59.94 s. Main thread only.

#include <cstdint>
#include <memory>

class SoldierAI;

class AIAction {
 public:
  virtual ~AIAction() = default;
  // The action's four-character code, read as a big-endian 32-bit value.
  virtual uint32_t GetType() const = 0;
  // One step of dt frames for the agent; true while the action goes on.
  virtual bool Run(float dt, SoldierAI* agent) = 0;
  // False once the action is over without running again.
  virtual bool IsBusy() const { return true; }
  virtual bool CanHandleHitReactions() const { return false; }
  virtual bool LastPoseCanBeRagdolled() const { return false; }
  bool HasRun() const { return m_hasRun; }
  void SetHasRun() { m_hasRun = true; }

 private:
  bool m_hasRun = false;
};

class AIActionList {
 public:
  static constexpr int kMaxActions = 25;

  int GetNumActions() const { return m_count; }
  // The queued action at the index (0 the first); null outside the queue.
  AIAction* GetAction(int index) const {
    return index >= 0 && index < m_count ? m_actions[index].get() : nullptr;
  }
  // Appends the action, which the list then owns; a full queue frees it and answers
  // false.
  bool AddAction(std::unique_ptr<AIAction> action);
  // Runs the first action for dt frames; one that has finished is removed.
  void RunAction(float dt, SoldierAI* agent);
  // Removes the first action when it is no longer busy.
  void RemoveCompletedActions();
  void RemoveTopAction();
  // Ends and frees every queued action.
  void ClearActionList();
  bool CurrentActionCanHandleHitReactions() const { return m_count > 0 && m_actions[0]->CanHandleHitReactions(); }
  bool LastPoseCanBeRagdolled() const { return m_count > 0 && m_actions[0]->LastPoseCanBeRagdolled(); }

 private:
  std::unique_ptr<AIAction> m_actions[kMaxActions];
  int m_count = 0;
};
