#pragma once
// What the game's start-up and loops ask of the heads-up displays: the class's
// start-up and shutdown, the camera of a player's view (with its view's display
// embedded, ui/hud/CHudCamera.h), the split-screen views the layouts place objects in,
// the active display's updates, its drawing in a 2D pass over the screen, each view's
// display in its own pass, the multiplayer global display, and the letterbox a sequence
// holds open on a view. Main thread only.

#include <cstdint>

class CCamera;
class CViewport;

namespace HeadsUpDisplays {

// The sprite of the letterbox's bars: an asset every level's data loads.
inline constexpr uint32_t kLetterBoxBarSprite = 0x31C6F497;

void InitClass();
void ShutdownClass();

// A new camera of a player's view, its display embedded; null without memory.
CCamera* NewHudCamera();

// The views of the screen's split layouts (viewport 0 the whole screen), kept for the
// displays' layout; the game flow gives them when it works them out.
void SetViewports(const CViewport* viewports, int count);

// Whether a display is active.
bool Exists();
// Drawing returns only after as many enables as disables.
void SetDrawEnabled(bool enabled);
// Each acts on the active display; nothing without one.
void Update(float dt);
void UpdatePause(float dt);
// The active display in a 2D pass over the whole screen, and its pause layer.
void Draw(float dt);
void DrawPause(float dt);
// The display of the camera's view in a 2D pass over the view (split screen).
void DrawView(CCamera& camera, CViewport& view, float dt);

// The multiplayer global display (more than one local player): made at level load,
// updated and drawn over the whole screen each frame.
void InitMPGlobalHUD();
void UpdateMPGlobal(float dt);
void DrawMPGlobal(float dt);

// The height of the letterbox bars while a sequence holds them open on the camera's
// view; 0 when none does, or the camera has no display.
float SequenceLetterboxCurtain(CCamera* camera);

}  // namespace HeadsUpDisplays
