#pragma once
// A squad's walk through its objective points: the points of the squad (registered by
// the points as they start, at most 80), which one is current, and the queries the
// squad and its agents ask of the current point, each with its answer when there is
// none. Embedded in the squad; registered with the objective manager under the
// squad's id. Checkpointed. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "core/NameCrc.h"
#include "game/ICheckpointable.h"

namespace propertydata {
class FlexPropList;
}  // namespace propertydata

namespace AI {

class ObjectivePoint;

class ObjectiveController : public ICheckpointable {
 public:
  static constexpr int32_t kMaxPoints = 80;
  // The CRC-32 of "ObjectiveController".
  static constexpr uint32_t kRestoreHandlerId = NameCrc("ObjectiveController");

  // Registers the restore handler (start-up; again is harmless).
  static void InitClass();

  ObjectiveController() = default;
  // Takes the controller's registration out of the objective manager.
  ~ObjectiveController() override;

  // Registers {squadId, this} with the objective manager; keeps the name and the first
  // point's id.
  void Init(uint32_t firstId, uint32_t squadId, const char* name);
  // Lists the point (not beyond 80); the squad's first point becomes current.
  void RegisterObjPoint(ObjectivePoint* point);
  // The first listed point of the id becomes current: the old point is deactivated
  // and the new one activated, and the change is flagged. An unknown id, or the
  // current point's, changes nothing.
  void SetCurrentObjPointByID(uint32_t id);
  // Tells the current point that it is reached when the squad's position lies in its
  // volume.
  void Update(const CVector3& squadPosition);

  bool GetObjectiveProperty(uint32_t mask) const;
  float GetSquadRadius() const;
  float GetMicroObjectiveThreshold() const;
  float GetSquadMaintainDistance() const;
  float GetSquadEngagementDistance() const;
  float GetSquadBreakingDistance() const;
  uint32_t GetTacticList() const;
  int32_t GetLocomotionSpeed() const;
  // 0 (standing idle) when there is no current point.
  int32_t GetIdleStance() const;
  uint32_t GetFormation() const;
  uint32_t GetAILODSetting() const;
  // True without a current point; an empty list is no groups.
  bool DoesTargetGroupMatch(const propertydata::FlexPropList& list) const;
  // The point's position (the player's with flag 0x200); the origin without a point.
  CVector3 GetPosition() const;
  // The point's forward vector; zero without a point.
  CVector3 GetDirectionVector() const;

  bool HasObjectiveChanged() const { return m_objectiveChanged; }
  void ClearObjectiveChanged() { m_objectiveChanged = false; }
  ObjectivePoint* GetCurrentPoint() const { return m_current; }
  uint32_t GetFirstPointId() const { return m_firstId; }
  int32_t GetPointCount() const { return m_count; }
  const char* GetSquadName() const { return m_squadName; }

  // Checkpoints: the command (handler id, registration index), the first point's id,
  // the changed flag and the current point's id (0 without one).
  void SaveState() override;
  void RestoreState(const Command& command) override;
  static ICheckpointable* FindByIndex(int32_t index);

 private:
  ObjectivePoint* FindPoint(uint32_t id) const;

  uint32_t m_firstId = 0;
  ObjectivePoint* m_current = nullptr;
  ObjectivePoint* m_points[kMaxPoints] = {};
  int32_t m_count = 0;
  const char* m_squadName = nullptr;
  bool m_objectiveChanged = false;
};

}  // namespace AI
