#pragma once
// The motion graph: the clips that bridge a character's core poses. One table of rows
// keyed by (from core pose, to core pose), each naming the animation-graph state and
// substate whose task is the bridging clip. State files add their rows as they load;
// the first row for a key wins. The table lives from the first use (class start-up or
// a level load) to the level's shutdown. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

class RTRMotionGraph {
 public:
  // The value of a row.
  struct TransitionData {
    uint32_t substateId = 0;
    uint32_t stateId = 0;
  };

  static void InitClass();
  static void Init();
  static RTRMotionGraph& Instance();
  // Frees the table (level end); the next use starts an empty one.
  static void Shutdown();

  // Adds the row (from, to) -> (state, substate) unless a row for that key exists.
  // The arguments come in the order the state files' loader passes them: the to pose
  // first.
  static void AddTransition(uint32_t to, uint32_t from, uint32_t stateId, uint32_t substateId);
  // The row of (from, to); false, leaving `data` as it was, when there is none.
  static bool LookUpTransitionToDest(uint32_t from, uint32_t to, TransitionData& data);
  // Rows held (tests).
  static size_t RowCount();
};

namespace ORVO::Anim::Pose {

// The rows, kept sorted by key (from, then to, unsigned).
class TransitionTableImpl {
 public:
  struct Row {
    uint32_t from;
    uint32_t to;
    uint32_t substateId;
    uint32_t stateId;
  };

  void RegisterTransitions(const Row& row);
  bool LookUpTransitionToDest(uint32_t from, uint32_t to, RTRMotionGraph::TransitionData& data) const;
  void UnloadTransitions() { m_rows.clear(); }
  size_t Size() const { return m_rows.size(); }

 private:
  std::vector<Row> m_rows;
};

}  // namespace ORVO::Anim::Pose
