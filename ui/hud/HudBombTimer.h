#pragma once
// The bomb timers: a sprite with a time text under it, made by the layout (one per team,
// three for air strikes) or, as the display's objective timer, kept by the display
// itself (the time left on a bomb, a flag or a hill, in the colour of the side it counts
// for, hidden until a mode shows it). The animated bomb timer plays a keyed animation,
// and the factory makes both kinds. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "render/CColor.h"
#include "ui/hud/SpriteAnimation.h"

class HudManager;

namespace hud {

class HudBombTimer : public SpriteObject {
 public:
  explicit HudBombTimer(int crc) : SpriteObject(crc) {}
  // The whole seconds left as the text ("%d"), shown while above 0; " " otherwise.
  void Update(float dt, IAvatarContext* avatar) override;
  // Drawn only while shown.
  void Draw() override;
  // Ticks left (1/59.94 s); below 0 reads as 0.
  void SetNumTicks(float ticks) { numTicks = ticks > 0.0f ? ticks : 0.0f; }
  // The colour, marked changed for the next draw.
  void SetColour(CColor newColour) {
    colour = newColour;
    colourChanged = true;
  }
  // The time text: a font object named name + "_" + font name, empty, white, in the
  // font at the size, at `position`, linked under the timer (0x42); and the timer's
  // own sprite when the id is not 0.
  void CreateTimer(const char* name, const char* fontName, int fontSize, const CVector3& position, uint32_t spriteId,
                   HudManager& manager);
  FontObject* GetText() const { return m_text; }

  float numTicks = 0.0f;
  CColor colour{255, 255, 255, 255};
  bool colourChanged = false;
  bool shown = false;

 private:
  FontObject* m_text = nullptr;
};

class AnimatedBombTimer : public AnimatedSpriteObject {
 public:
  AnimatedBombTimer(int crc, int durationFrames) : AnimatedSpriteObject(crc), m_duration(durationFrames) {}
  int GetDuration() const { return m_duration; }

 private:
  int m_duration;
};

// The display's maker of the layout's bomb timers.
class HudBombTimerFactory {
 public:
  HudBombTimer* CreateBombTimer(int crc) { return new HudBombTimer(crc); }
  AnimatedBombTimer* CreateAnimatedBombTimer(int crc, int durationFrames) {
    return new AnimatedBombTimer(crc, durationFrames);
  }
};

}  // namespace hud
