#pragma once
// The timer widgets the layout builds: the level timer, which shows the player's HUD
// time as minutes and seconds in a multiplayer game and feeds the stop watch in single
// player; and the stop watch, a dial that slides into view, sweeps its hand and ring
// meter round as the time runs out and ticks four times a second. Main thread.

#include <cstddef>
#include <cstdint>

#include "core/CVector3.h"
#include "ui/hud/HudObject.h"

class HudManager;
class SpriteObject;

namespace hud {

class ArcMeter;

// The time as "MM:SS", or "MM'SS\"" in French; false (and "") when it is under a second.
bool FormatTimerText(float seconds, bool french, char* text, size_t size);

class HudTimer : public HudObject {
 public:
  explicit HudTimer(int crc) : HudObject(crc, kHudElement) {}
  // The avatar's (or the scene player's) HUD time: the text in a multiplayer game,
  // hidden under a second; in single player the display's stop watch while it runs.
  void Update(float dt, IAvatarContext* avatar) override;
  void Draw() override { HudObject::Draw(); }
  // The time text: a font object in the font at the size, at `position`, under the
  // timer; with a background, the background sprite object under the timer too.
  void CreateTimer(const char* fontName, const CVector3& position, int fontSize, HudManager& manager);
  void CreateTimerWithBackground(const char* fontName, const CVector3& position, int fontSize, SpriteObject* background,
                                 HudManager& manager);
  FontObject* GetText() const { return m_text; }
  SpriteObject* GetBackground() const { return m_background; }

 private:
  FontObject* m_text = nullptr;
  SpriteObject* m_background = nullptr;
  bool m_active = true;
};

class StopWatchTimer : public HudObject {
 public:
  static constexpr float kDefaultSeconds = 6.0f;  // a total of 0 or less
  static constexpr float kTickSeconds = 0.25f;
  static constexpr float kFinalTickSeconds = 3.25f;  // at or under this, the last ring
  static constexpr uint32_t kTickAlias = 0x7EE1BEF7;
  static constexpr uint32_t kTockAlias = 0x0356F236;
  static constexpr uint32_t kFinalAlias = 0xD435BE9C;

  explicit StopWatchTimer(int crc) : HudObject(crc, kHudElement) {}
  // The base update, the slide and the ticks, the meter; the dial and meter placed on
  // their way to the target.
  void Update(float dt, IAvatarContext* avatar) override;
  // The hand and meter for the time left, then the widget and its children.
  void Draw() override;
  // The dial and the hand: child sprites of the watch's size, centred on it.
  void CreateSprites(uint32_t dial, uint32_t hand);
  // Shows or hides the dial and the hand.
  void SetTimerVisibility(bool visible);
  // The ring meter, registered in the manager and linked under the watch, full.
  void SetMeter(ArcMeter* meter, HudManager& manager);
  // A timed event at the world position lasting `totalSeconds` (6 when 0 or less):
  // the sweep rate, the ticks and the slide start again.
  void SetupStopWatchTimer(const CVector3& position, float totalSeconds);
  void SetStopWatchTime(float secondsLeft, bool running) {
    m_timeLeft = secondsLeft;
    m_running = running;
  }
  // The hand's turn (degrees) for the time left.
  float HandDegrees() const { return 360.0f - m_timeLeft * m_sweepRate; }

  CVector3 m_target{0.0f, 0.0f, 0.0f};  // the screen position it slides to
  bool m_slideIn = true;
  bool m_soundsEnabled = true;
  SpriteObject* m_dial = nullptr;
  SpriteObject* m_hand = nullptr;
  ArcMeter* m_meter = nullptr;
  CVector3 m_worldPosition{0.0f, 0.0f, 0.0f};
  float m_appearance = 0.0f;
  float m_timeLeft = 0.0f;
  float m_sweepRate = 6.0f;  // degrees a second
  float m_tickTimer = 0.0f;
  bool m_running = false;
  bool m_tickOrTock = false;
  bool m_finalTickPlayed = false;

 private:
  void UpdateStopWatchTimer(float dt);
  void HandleStopWatchTicks(float dt);
  void UpdateStopWatchAppearance();
  void PlayTickSound(uint32_t alias);
};

}  // namespace hud
