#pragma once
// Fills the player's steps of the script classes and level services
// (player/interfaces/PlayerSteps.h): the multiplayer modes, the medal triggers, the spawn points,
// slow motion and the scripted sequences. GameMain calls it with the other hooks
// before the first allocation.

void FillPlayerScriptSteps();
