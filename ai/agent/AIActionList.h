#pragma once
// The actions an agent has queued and the base of every action. A tactic fills the
// queue; each frame the agent runs the first action until it reports that it has
// finished, then the next one. An action may carry a chain of linked actions that run
// beside it (a fire animation beside the burst it shows, a voice call beside a move);
// a linked action that finishes leaves the chain, and one marked as completing its
// parent ends the whole queued action with it. The queue owns its actions and each
// action owns its chain. Frame times are in frames of 1/59.94 s. Main thread only.
//
// Every action, of whatever class, comes from the game's memory: the class-level
// allocation of the base serves the whole family, so queuing actions each frame takes
// nothing from the host heap. When that memory is out, new gives null (the allocator
// prints its out-of-memory message) and the action is not made; the queue refuses a
// null action, and those who make actions give up their step.

#include <cstdint>
#include <memory>

#include "core/ClassAllocation.h"
#include "core/MemoryLibrary.h"

class SoldierAI;

// An action's type code: four ASCII characters read as a big-endian 32-bit value.
constexpr uint32_t ActionTypeCode(const char (&code)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(code[3]));
}

class AIAction {
  CORE_CLASS_ALLOCATION(MEMFLAG_CLASS_ALIGN)

 public:
  // Frees the linked chain with the action.
  virtual ~AIAction() = default;
  // The action's four-character code (ActionTypeCode).
  virtual uint32_t GetType() const = 0;
  // The animation state the action plays (a name CRC) and its package; 0 for none.
  virtual uint32_t GetProtocol() const { return 0; }
  virtual uint32_t GetAnimPackage() const { return 0; }
  // One step of dt frames for the agent; true while the action goes on.
  virtual bool Run(float dt, SoldierAI* agent) = 0;
  // Whether the action was made with what it needs to play.
  virtual bool VerifyAction() const { return true; }
  // False once the action is over without running again.
  virtual bool IsBusy() const { return true; }
  virtual bool CanHandleHitReactions() const { return false; }
  virtual bool LastPoseCanBeRagdolled() const { return false; }
  bool HasRun() const { return m_hasRun; }
  void SetHasRun() { m_hasRun = true; }

  // The first action of the chain run beside this one; null for none.
  AIAction* GetLinkedAction() const { return m_linked.get(); }
  // Appends the action to the end of this action's chain, which then owns it.
  void AppendLinkedAction(std::unique_ptr<AIAction> action);
  // When this linked action finishes, the action it is linked to finishes too.
  bool GetCompletesParent() const { return m_completesParent; }
  void SetCompletesParent(bool completes) { m_completesParent = completes; }

 private:
  friend class AIActionList;
  std::unique_ptr<AIAction> m_linked;
  bool m_hasRun = false;
  bool m_completesParent = false;
};

class AIActionList {
 public:
  static constexpr int kMaxActions = 25;

  int GetNumActions() const { return m_count; }
  // The queued action at the index (0 the first); null outside the queue.
  AIAction* GetAction(int index) const {
    return index >= 0 && index < m_count ? m_actions[index].get() : nullptr;
  }
  // The last queued action; null when the queue is empty.
  AIAction* GetLastAction() const { return GetAction(m_count - 1); }
  // Appends the action, which the list then owns; a full queue frees it, says so and
  // answers false. A null action (none could be made) is refused too.
  bool AddAction(std::unique_ptr<AIAction> action);
  // Appends the action to the end of the chain of the last queued action; on an empty
  // queue there is nothing to link to: the action is freed and the answer is false.
  bool AddLinkedAction(std::unique_ptr<AIAction> action);
  // Runs the first action and its chain for dt frames. A linked action that finishes
  // leaves the chain (ending the first action when it completes its parent); a first
  // action that finishes is removed.
  void RunAction(float dt, SoldierAI* agent);
  // Before tactics are weighed: linked actions no longer busy leave the chain, and
  // the first action is removed when it is no longer busy (or a completing linked
  // action left).
  void RemoveCompletedActions();
  // Frees the first action with its chain; the others move up.
  void RemoveTopAction();
  // Ends and frees every queued action.
  void ClearActionList();
  // Frees every action but the first.
  void RemoveRemainingActions();
  uint32_t GetProtocolFromCurrentAction() const { return m_count > 0 ? m_actions[0]->GetProtocol() : 0; }
  uint32_t GetAnimPackageFromCurrentAction() const { return m_count > 0 ? m_actions[0]->GetAnimPackage() : 0; }
  bool CurrentActionCanHandleHitReactions() const { return m_count > 0 && m_actions[0]->CanHandleHitReactions(); }
  bool LastPoseCanBeRagdolled() const { return m_count > 0 && m_actions[0]->LastPoseCanBeRagdolled(); }

 private:
  // Walks the chain of the top action, running each linked action (run) or asking
  // whether it is still busy, and removes those that have finished; false when one of
  // them completed its parent. Stops early (answering true) when the queue no longer
  // holds top.
  bool PruneChain(AIAction* top, float dt, SoldierAI* agent, bool run);

  std::unique_ptr<AIAction> m_actions[kMaxActions];
  int m_count = 0;
};
