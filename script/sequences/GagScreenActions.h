#pragma once
// Sequence actions (script/sequences/CScriptedGag.h) that drive what the player sees and feels
// during a scripted moment: a black-out, a narrative text faded in and out, flashes
// and fades of the screen, the HUD switched on or off, bloom pushed and popped, frame
// blur, slow motion, a camera shake, a rumble of the player's controller, a static
// camera, the pause menu allowed or not, and a full-screen movie. None blocks the
// sequence: the effects they start run by themselves, and the movie has ended when its
// action returns. Times the records give in seconds are kept in frames. Main thread
// only.

#include <cstdint>

#include "core/NameCrc.h"
#include "render/CColor.h"
#include "script/sequences/CScriptedGag.h"
#include "script/services/ScriptSteps.h"
#include "scriptobjects/TriggerObject.h"


class ActionBlackOut : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x9265219B;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionBlackOut(float fadeIn, float hold, float fadeOut) : m_fadeIn(fadeIn), m_hold(hold), m_fadeOut(fadeOut) {}
  // The active display's narrative layer switches on and its black-out panel covers
  // the screen in black that fades in, holds and fades out.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  float m_fadeIn;  // frames
  float m_hold;
  float m_fadeOut;
};

class ActionFadeText : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x80497F3E;
  static CScriptedGagAction* Create(TriggerObject& record);
  // The text is copied.
  ActionFadeText(const char* text, const kestrel::script::NarrativeTextRequest& look);
  ~ActionFadeText() override;
  ActionFadeText(const ActionFadeText&) = delete;
  ActionFadeText& operator=(const ActionFadeText&) = delete;
  // The text fades in, holds and fades out on the active display's narrative layer;
  // nothing shows (and the layer switches off) while the local player is dying.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

  // What the record's text shows: "$name" the localised text of the name's CRC-32
  // (the text as written when there is none), any other text itself.
  static const char* ShownText(const char* text);
  // Rich text with inline icons for a single line of markup ("[>" or "[$", no "\n").
  static bool IsRichText(const char* text);
  // The record's alignment flags, horizontal and vertical OR-ed.
  static uint32_t AlignmentOf(const FlexProp& property);

 private:
  char* m_text;
  kestrel::script::NarrativeTextRequest m_look;  // all but the text
};

class ActionScreenFlash : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x939C4BB0;
  // The flash's alpha (its record has none).
  static constexpr uint8_t kFlashAlpha = 128;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionScreenFlash(CColor color, float rampIn, float rampOut) : m_color(color), m_rampIn(rampIn), m_rampOut(rampOut) {}
  // A full-screen flash of the colour, ramping in and out over the frames.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  CColor m_color;
  float m_rampIn;
  float m_rampOut;
};

class ActionFade : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x1A1A7647;
  enum Kind : int32_t { kFadeOut = 0, kFadeIn = 1 };
  // Null, with a message naming the record and the value, for a kind neither in nor
  // out.
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionFade(CColor color, int32_t kind, float frames) : m_color(color), m_kind(kind), m_frames(frames) {}
  // The screen fades in from the colour or out to it over the frames.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  CColor m_color;
  int32_t m_kind;
  float m_frames;
};

class ActionSetHudDrawEnable : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xC1993592;
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionSetHudDrawEnable(bool enable) : m_enable(enable) {}
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  bool m_enable;
};

class ActionPushBloom : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x3BDB40CF;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionPushBloom(int32_t strength, CColor color, int32_t level, int32_t transition)
      : m_strength(strength), m_color(color), m_level(level), m_transition(transition) {}
  // Pushes the setting on view 0's bloom stack (the filter refuses a third push).
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  int32_t m_strength;
  CColor m_color;
  int32_t m_level;
  int32_t m_transition;  // frames
};

class ActionPopBloom : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xD8E4F698;
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionPopBloom(int32_t transition) : m_transition(transition) {}
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  int32_t m_transition;  // frames
};

class ActionMotionBlur : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x33122F8D;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionMotionBlur(float magnitude, float rampIn, float hold, float rampOut)
      : m_magnitude(magnitude), m_rampIn(rampIn), m_hold(hold), m_rampOut(rampOut) {}
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  float m_magnitude;
  float m_rampIn;  // frames, as the three below
  float m_hold;
  float m_rampOut;
};

// Starts the black-and-white filter's turn to grey (on) or back to colour over a time
// in seconds.
class ActionBlackAndWhiteFilter : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x8579C50C;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionBlackAndWhiteFilter(bool on, float seconds) : m_on(on), m_seconds(seconds) {}
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  bool m_on;
  float m_seconds;
};

class ActionSlowQOR : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x7D8FEF0E;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionSlowQOR(float scale, float rampIn, float hold, float rampOut)
      : m_scale(scale), m_rampIn(rampIn), m_hold(hold), m_rampOut(rampOut) {}
  // Global slow motion at the scale; nobody is told when it ends.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  float m_scale;
  float m_rampIn;  // frames, as the three below
  float m_hold;
  float m_rampOut;
};

class ActionCameraShake : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xC201A932;
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionCameraShake(float rate, float magnitude, float seconds) : m_rate(rate), m_magnitude(magnitude), m_seconds(seconds) {}
  // The scene's first camera shakes: the magnitude, rate times seconds cycles, over the
  // seconds in frames.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  float m_rate;
  float m_magnitude;
  float m_seconds;
};

class ActionControllerRumble : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x93817A60;
  // Null, with a message, for a rumble type outside the controllers' effects.
  static CScriptedGagAction* Create(TriggerObject& record);
  ActionControllerRumble(float magnitude, float duration, int32_t kind)
      : m_magnitude(magnitude), m_duration(duration), m_kind(kind) {}
  // The effect on the local player's controller port.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  float m_magnitude;
  float m_duration;
  int32_t m_kind;
};

class ActionStaticCamera : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xAFDF9739;
  static CScriptedGagAction* Create(TriggerObject& record);
  explicit ActionStaticCamera(int32_t camera) : m_camera(camera) {}
  // For a living local player: camera id not 0 puts the view on that static camera
  // (frame blur stops); 0 gives the view back.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  int32_t m_camera;
};

class ActionEnablePauseMenu : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0x083C31B7;
  static CScriptedGagAction* Create(TriggerObject& record);
  void StartGagAction(IGagActor& actor, bool& carryOn) override;
};

class ActionDisablePauseMenu : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = 0xF20926D0;
  static CScriptedGagAction* Create(TriggerObject& record);
  void StartGagAction(IGagActor& actor, bool& carryOn) override;
};

class ActionPlayMovie : public CScriptedGagAction {
 public:
  static constexpr uint32_t kClassKey = NameCrc("Action_PlayMovie");
  static CScriptedGagAction* Create(TriggerObject& record);
  // The name is copied.
  ActionPlayMovie(const char* movie, bool skippable);
  ~ActionPlayMovie() override;
  ActionPlayMovie(const ActionPlayMovie&) = delete;
  ActionPlayMovie& operator=(const ActionPlayMovie&) = delete;
  // The movie plays full screen, as the front end's movie command plays it, and the
  // sequence goes on once it has ended (or been skipped). A record without a movie
  // name plays nothing.
  void StartGagAction(IGagActor& actor, bool& carryOn) override;

 private:
  char* m_movie;
  bool m_skippable;
};
