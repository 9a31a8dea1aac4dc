#pragma once
// The placed multiplayer objects that belong to the map variations listing them and
// serve the players inside their areas (the territories of the sides) or only stand
// in for a world object (the multiplayer placeholders), and the command posts that
// resupply the players of their side: their script classes are registered at start-up.

// Start-up: registers the script classes of the multiplayer areas and placeholders.
void InitMultiplayerAreaClasses();
