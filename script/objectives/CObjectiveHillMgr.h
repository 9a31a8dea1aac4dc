#pragma once
// The hills mode (script class "ObjectiveHill", objective type 9): up to ten hills
// (script/objectives/CObjectiveHill.h), each the placed "BlitzkriegTrigger" objects of one group.
// A side captures a hill by keeping only its own living players on it until its capture
// meter runs full. When one side owns every hill a hold timer runs on every player's
// display; holding all hills for the hold time wins the round. Times are ticks
// (1/59.94 s). Main thread.
//
// Level data: the placed object's hold time and capture time (seconds) and its
// broadcast groups, one hill per group; groups past the tenth are refused with a
// message.

#include <cstdint>
#include <memory>

#include "core/ClassAllocation.h"
#include "core/NameCrc.h"
#include "script/match/MPUtilities.h"
#include "script/objectives/CObjectiveHill.h"
#include "script/objectives/ZoneMode.h"

class CObjectiveHillMgr : public ZoneMode {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr uint32_t kClassId = NameCrc("ObjectiveHill");
  static constexpr int32_t kObjectiveType = 9;
  static constexpr int kMaxHills = 10;
  // Properties of the placed object: the time all hills must be held, and the time a
  // side needs to capture a hill, in seconds.
  static constexpr uint32_t kHoldTimeField = 0xC7DBF822;
  static constexpr uint32_t kCaptureTimeField = 0x9D06233C;
  // The hill trigger's location (0 north, 1 south, 2 middle, 3 east, 4 west).
  static constexpr uint32_t kLocationField = 0xA7E8EB9D;
  // The announcer's team message to the side that took every hill.
  static constexpr int32_t kAnnounceAllHills = 7;

  static void InitClass();
  // The class's create and destroy callback: nothing is made for a placed object
  // outside the current map variation; a made one records objective type 9.
  static void CObjectiveHillMgrConstructor(BSObject* object, bool create);
  // The level's hill manager; null when there is none.
  static CObjectiveHillMgr* GetInstance() { return s_instance; }

  // Reads the properties, makes the hills and joins the scene at its root with them.
  explicit CObjectiveHillMgr(BSObject* object);
  ~CObjectiveHillMgr() override;

  // The level starts: each hill takes its location and position from its triggers.
  void Initialize() override;
  // Each frame: the all-hills timer and the round's end.
  void BeginUpdate(float ticks) override;

  // The owner of every hill when they all have the same one; 0 otherwise (or with no
  // hills).
  ETeam GetTeamWithAllHills() const;
  // The hill's flag objects show the side's flag, or the neutral one.
  void ShowAlliesFlag(int hill);
  void ShowAxisFlag(int hill);
  void ShowNeutralFlag(int hill);
  // The hill's owner as the manager keeps it; hills call this as they change hands.
  void SetOwner(int hill, ETeam owner);

  int32_t GetHillCount() const { return m_hillCount; }
  CObjectiveHill* GetHill(int index) const;
  uint32_t GetHillGroup(int index) const;
  float GetHoldTime() const { return m_holdTime; }
  float GetCaptureTime() const { return m_captureTime; }
  bool IsTimerRunning() const { return m_timerRunning; }
  float GetTimer() const { return m_timer; }
  bool IsRoundWon() const { return m_roundWon; }

 private:
  // A player entered or left the trigger: every hill whose group it is in hears it.
  void OnPlayerEnter(const TriggerObject* trigger, IAvatarContext* avatar) override;
  void OnPlayerExit(const TriggerObject* trigger, IAvatarContext* avatar) override;

  static inline CObjectiveHillMgr* s_instance = nullptr;

  void SendToHill(int hill, uint32_t message);

  bool m_timerRunning = false;
  int32_t m_hillCount = 0;
  float m_holdTime = 0.0f;     // ticks
  float m_captureTime = 0.0f;  // ticks
  float m_timer = 0.0f;        // ticks
  bool m_roundWon = false;
  ETeam m_owners[kMaxHills] = {};
  uint32_t m_hillGroups[kMaxHills] = {};
  std::unique_ptr<CObjectiveHill> m_hills[kMaxHills];
};
