#pragma once
// The multiplayer modes played at bomb sites (BES, face to face): their script classes
// and the bomb site's own are registered at start-up.

// Start-up: registers the bomb-site modes' script classes (BES, face to face) and the
// bomb site's own.
void InitBombModeClasses();
