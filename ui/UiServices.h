#pragma once
// Fills the hooks through which core/ and game/ reach the front end and the HUD: the
// HOME menu's mode, open-menu service and drawing, pausing a movie and whether the
// loading screen is up (disc-error screens); the UI game state and the HUD's
// notifications, text messages and rankings (settings and scoring). GameMain calls it
// before the first allocation. The hooks that also need input or the frame wait
// (homeMenuUpdate, stringLoadPump) are the game flow's to fill.

void FillUiServices();
// The part of it that fills input's steps of the heads-up display, the tutorials and
// the debug movie (input/InputSteps.h).
void FillInputSteps();
// The part of it that fills the objects' steps of the heads-up display
// (objects/ObjectSteps.h).
void FillObjectSteps();
// The part of it that fills the script classes' steps of the heads-up displays
// (script/services/ScriptSteps.h).
void FillScriptSteps();
// The part of it that fills the player's steps of the heads-up display of its camera
// and the overhead map (player/interfaces/PlayerSteps.h).
void FillPlayerHudSteps();
