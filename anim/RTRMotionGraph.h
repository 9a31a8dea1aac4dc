#pragma once
// Motion graphs of characters: the transition clips that bridge two core poses.
// Class lifecycle steps run by start-up, the level load, restart and shutdown. The
// program loads no motion graph: it keeps no transition table, so no pair of core
// poses has a transition.

#include <cstdint>

class RTRMotionGraph {
 public:
  static void InitClass();
  static void Init();
  static void Shutdown();
  // The state and substate of the transition from one core pose to another; false
  // when the graph holds none.
  static bool LookUpTransitionToDest(uint32_t from, uint32_t to, uint32_t& stateId, uint32_t& substateId);
};
