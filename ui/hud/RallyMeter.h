#pragma once
// The rally meter: a bar of the player's sprint points and ten award indicators, one
// per award type the rally manager hands out (0 to 9), each wrapping an object of the
// layout that it scales up, fades and slides from the meter's indicator start while
// the award shows; an award that comes again while its indicator shows plays once more
// right after. Awards 2 to 5 also show award 0's indicator. Times: Update's dt in
// frames, the indicators' in seconds. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "ui/hud/Meters.h"

namespace hud {

class RallyMeter;

class RallyAwardIndicator {
 public:
  // The indicator's timer runs down by this much a second.
  static constexpr float kTimerRate = 2.75f;
  static constexpr float kFirstTimer = 5.0f;
  static constexpr float kRepeatTimer = 1.25f;

  // (the meter, the object it moves, its award type); the object's size and place are
  // its size and home.
  void Setup(RallyMeter& meter, HudObject* object, int awardType);
  void Update(float seconds);
  // Starts the indicator (and, for awards 2 to 5, award 0's).
  void SetupSprite();

  HudObject* m_object = nullptr;
  int32_t m_awardType = 0;
  float m_timer = 0.0f;
  float m_scale = 1.25f;
  float m_width = 0.0f;
  float m_height = 0.0f;
  CVector3 m_home{0.0f, 0.0f, 0.0f};
  int32_t m_repeats = 0;
  bool m_active = false;

 private:
  RallyMeter* m_meter = nullptr;
};

class RallyMeter : public MeterHolder {
 public:
  static constexpr int kAwardTypes = 10;
  // The layout's objects of award types 0 to 9 (0 and 1 share one).
  static constexpr uint32_t kIndicatorIds[kAwardTypes] = {0xFE985A52, 0xFE985A52, 0x8D866145, 0xCFB40828,
                                                          0x323A5BE4, 0x9E49F152, 0x8B445767, 0x431251B2,
                                                          0x26278AEE, 0x9741D3FA};
  // Sprint points run 0 to 100; the bar shows them as 0 to 1.
  static constexpr float kPointsToProgress = 0.01f;

  using MeterHolder::MeterHolder;
  // Where the award indicators start (design units) and how far they move.
  void SetAwardIndicators(const CVector3& start, const CVector3& movement) {
    m_awardStart = start;
    m_awardMovement = movement;
  }
  // The ten indicators over the active display's objects; a type whose object the
  // layout lacks has none.
  void SetupRallyAwardIndicators();
  // An award of the type: its indicator starts, or plays once more when it shows.
  void TriggerRallyAwardIndicator(int awardType);
  void UpdateRallyAwardIndicators(float seconds);
  // Shows or hides the meter with its second child.
  using HudObject::SetVisibility;
  void SetVisibility(bool visible);
  // With a bar: the bar's target is the player's sprint points, the indicators run on.
  void Update(float dt, IAvatarContext* avatar) override;
  const RallyAwardIndicator& GetIndicator(int awardType) const { return m_indicators[awardType]; }

  CVector3 m_awardStart{0.0f, 0.0f, 0.0f};
  CVector3 m_awardMovement{0.0f, 0.0f, 0.0f};

 protected:
  // A horizontal bar shown full at once.
  void AdoptMeter(Meter& meter) override { StartFull(meter, false); }

 private:
  RallyAwardIndicator m_indicators[kAwardTypes];
};

}  // namespace hud
