#pragma once
// The moving anchor of a standard squad: where the squad as a whole stands, the way it
// faces, and the 5 x 5 grid of cells laid around it that gives each member a standing
// place. The anchor strides along a path toward the squad's objective, or jumps to a
// stand-off point in front of a nearby enemy squad. Formations take the grid's cells
// in the priority order of one of seven definitions, each cell refined onto the
// reachable network. Main thread only, inside the squad manager's update.

#include <cstdint>

#include "ai/agent/PathfinderController.h"
#include "core/CVector3.h"

class Gps;
class SquadBhv;

class SquadPosition {
 public:
  static constexpr int kFormationCount = 7;
  static constexpr int kCells = 25;
  // Move states of SquadMovePosition; the standard behaviour keeps the last.
  enum MoveState : int32_t {
    kNoFormation = 0,
    kPlaced = 1,
    kAtObjective = 2,
    kReachingObjective = 3,
    kEngaging = 4,
    kStriding = 5,
  };
  struct Cell {
    int32_t i, j;  // to the right and forward, each -2..2
  };
  // The cells of each formation in the order they are tried.
  static const Cell kFormationsDefinition[kFormationCount][kCells];

  // One formation's slots, in the order placed, and which cell each occupies.
  struct FormationPattern {
    struct Slot {
      int32_t i = 0, j = 0;
      CVector3 position{0.0f, 0.0f, 0.0f};
    };
    int32_t slotCount = 0;
    Slot slots[kCells];
    const Slot* grid[5][5] = {};  // [i + 2][j + 2]
  };

  // One move step: to the threat's stand-off point, one stride along the path, or
  // nowhere when the anchor stands on the objective; the state says which.
  int32_t SquadMovePosition(Gps& squad, SquadBhv& behavior);
  // The objective's position and a point to look at; true when a threat's stand-off
  // point replaced the objective.
  bool GetCurrentObjective(Gps& squad, SquadBhv& behavior, CVector3& position, CVector3& look);
  // The nearest enemy standard squad within reach of this one and within the point's
  // breaking distance of the objective; null for none.
  Gps* SearchCurrentThreat(Gps& squad, const CVector3& objective) const;
  void ComputeThreatObjective(Gps& squad, Gps& threat, CVector3& position, CVector3& look);
  // One path request from `from` to `to`; true when it did not fail.
  bool PathFindToObjective(const CVector3& from, const CVector3& to);
  // The point `distance` along the last path from `start` (its end when shorter).
  CVector3 TraversePath(const CVector3& start, float distance) const;
  void ComputeFormation(int formation, int count, FormationPattern& out) const;
  void Position2Cell(const CVector3& point, int& i, int& j) const;
  CVector3 Cell2Position(int i, int j) const;

  CVector3 m_position{0.0f, 0.0f, 0.0f};
  float m_heading = 0.0f;     // radians; the grid's forward axis is (-sin, cos)
  float m_cellSize = 10.0f;   // the squad's radius
  AI::Pathfinding::PathfinderController m_pathController;

 private:
  float Spacing() const { return 2.0f * m_cellSize / 5.0f; }
};
