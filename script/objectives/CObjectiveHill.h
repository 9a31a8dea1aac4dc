#pragma once
// One hill of the hills mode (script/objectives/CObjectiveHillMgr.h): a scene node that keeps who
// stands on the hill and its capture progress, from -maximum (Allied) through 0 to
// +maximum (Axis). Players of one side alone on it push the progress their way, a
// frame's ticks a frame; at the end of the scale their side captures it, and a hill
// owned by the other side is first pushed back to neutral. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "scene/SceneNode.h"
#include "script/match/MPUtilities.h"

class CObjectiveHillMgr;
class IAvatarContext;

class CObjectiveHill : public SceneNode {
  CORE_CLASS_ALLOCATION(0)

 public:
  // Where the hill lies, as the announcer names it.
  enum Location : int32_t { kNorth = 0, kSouth = 1, kMiddle = 2, kEast = 3, kWest = 4 };
  static constexpr int kMaxPlayers = 4;
  // The sound every player hears when a hill is captured or falls back to neutral.
  static constexpr uint32_t kSoundHillChanged = 0xBC46CCEF;
  // The announcer's hill-capture message.
  static constexpr int32_t kAnnounceHillCaptured = 0;

  // The hill of the manager at the index, its meter full at `captureMaximum` ticks.
  CObjectiveHill(CObjectiveHillMgr& manager, int32_t index, float captureMaximum);
  CObjectiveHill(const CObjectiveHill&) = delete;
  CObjectiveHill& operator=(const CObjectiveHill&) = delete;
  // The hill belongs to its manager: the scene does not destroy it.
  void Destroy() override {}

  virtual void TrigEntered(IAvatarContext* avatar);
  virtual void TrigExit(IAvatarContext* avatar);
  virtual void OnTeamCapturedHill(ETeam team);
  // Each frame: the progress, the loss to neutral and the capture.
  void BeginUpdate(float ticks) override;

  // The living players on the hill by side.
  void UpdatePlayerCounts();
  // Progress over maximum, -1 to 1.
  float GetPercentCompleted() const;
  void SetLocation(Location location);
  Location GetLocation() const { return m_location; }
  void SetHillPosition(const CVector3& position);
  const CVector3& GetHillPosition() const { return m_position; }
  // The hill's bead, of its owner's kind, on every local player's compass.
  void UpdateHillOnCompass();

  ETeam GetOwner() const { return m_owner; }
  int32_t GetIndex() const { return m_index; }
  float GetProgress() const { return m_progress; }
  void SetProgress(float progress) { m_progress = progress; }
  int32_t GetAlliedCount() const { return m_alliedCount; }
  int32_t GetAxisCount() const { return m_axisCount; }
  int GetNumPlayersOnHill() const { return m_numPlayers; }

 private:
  // The owner falls back to neutral.
  void LoseHill();

  Location m_location = kNorth;
  CObjectiveHillMgr& m_manager;
  ETeam m_owner = ETEAM_NONE;
  int32_t m_index = 0;
  float m_captureMaximum = 0.0f;  // ticks
  float m_progress = 0.0f;        // ticks
  int32_t m_alliedCount = 0;
  int32_t m_axisCount = 0;
  bool m_firstUpdate = true;
  IAvatarContext* m_players[kMaxPlayers] = {};
  int m_numPlayers = 0;
  CVector3 m_position{0.0f, 0.0f, 0.0f};
};
