#pragma once
// What the game's start-up and loops ask of the heads-up displays: the class's
// start-up and shutdown, the camera of a player's view (with its view's display
// embedded, ui/hud/CHudCamera.h), the active display's switch, updates and drawing, and
// the letterbox a sequence holds open on a view. Main thread only.

class CCamera;

namespace HeadsUpDisplays {

void InitClass();
void ShutdownClass();

// A new camera of a player's view, its display embedded; null without memory.
CCamera* NewHudCamera();

// Whether a display is active.
bool Exists();
// Each acts on the active display; nothing without one.
void SetDrawEnabled(bool enabled);
void Update(float dt);
void UpdatePause(float dt);
void Draw(float dt);
void DrawPause(float dt);

// The height of the letterbox bars while a sequence holds them open on the camera's
// view; 0 when none does, or the camera has no display.
float SequenceLetterboxCurtain(CCamera* camera);

}  // namespace HeadsUpDisplays
