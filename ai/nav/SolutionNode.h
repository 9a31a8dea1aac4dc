#pragma once
// The nodes of a computed path as its user keeps them: points to pass and rigs to
// traverse with their chosen entry and exit aliases. Copies, allocated one by one;
// the path finder controller that asked for the path owns and deletes them. Main
// thread only.

#include "ai/nav/IRigInstance.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"

namespace AI::Pathfinding {

class ISolutionNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  virtual ~ISolutionNode() = default;
  virtual CVector3 GetEntryPosition() const = 0;
  virtual CVector3 GetExitPosition() const = 0;
  // The rig to traverse; null for a point.
  virtual RuntimeRig::IRigInstance* GetRig() const = 0;
};

class SolutionPoint : public ISolutionNode {
 public:
  explicit SolutionPoint(const CVector3& position) : m_position(position) {}
  CVector3 GetEntryPosition() const override { return m_position; }
  CVector3 GetExitPosition() const override { return m_position; }
  RuntimeRig::IRigInstance* GetRig() const override { return nullptr; }
  void SetPosition(const CVector3& position) { m_position = position; }

 private:
  CVector3 m_position;
};

class SolutionRig : public ISolutionNode {
 public:
  SolutionRig(RuntimeRig::IRigInstance* rig, const RuntimeRig::RigAlias& entry, const RuntimeRig::RigAlias& exit)
      : m_rig(rig), m_entry(entry), m_exit(exit) {}
  CVector3 GetEntryPosition() const override { return m_entry.position; }
  CVector3 GetExitPosition() const override { return m_exit.position; }
  RuntimeRig::IRigInstance* GetRig() const override { return m_rig; }
  const RuntimeRig::RigAlias& GetEntryAlias() const { return m_entry; }
  const RuntimeRig::RigAlias& GetExitAlias() const { return m_exit; }

 private:
  RuntimeRig::IRigInstance* m_rig;
  RuntimeRig::RigAlias m_entry;
  RuntimeRig::RigAlias m_exit;
};

}  // namespace AI::Pathfinding
