#pragma once
// Fills the hooks through which core/ and game/ reach the front end and the HUD: the
// HOME menu's mode, open-menu service and drawing, pausing a movie and whether the
// loading screen is up (disc-error screens); the UI game state and the HUD's
// notifications, text messages and rankings (settings and scoring). GameMain calls it
// before the first allocation. The hooks that also need input or the frame wait
// (homeMenuUpdate, stringLoadPump) are the game flow's to fill.

void FillUiServices();
