#pragma once
// The level's local players: their avatars, controllers and cameras, made by the
// level load and re-made by a restart, and the compartments loaded around them.
// Main thread, and the "Background" worker during the fix-ups.

// Single player: the avatar on port 0 with its controller and camera. Multiplayer:
// one avatar per local player.
void CreateLevelPlayers();
// A restart: the players the load made are reset and added to the scene again (the
// scene's reset forgot them); in multiplayer each at its spawn point, its view on
// its split-screen layout and its rumble unblocked.
void RestartLevelPlayers();
// Forgets the level's players at its shutdown, after the scene's shutdown has destroyed
// their avatars and cameras, and frees their controllers.
void DeleteLevelPlayers();
// Queues the compartments the level starts with: those of the checkpoint being
// restored, else those around the first avatar (single player) or the origin.
void AcquireLevelCompartments();
// Every avatar runs its start-of-game step.
void StartEveryAvatar();

class ILocalPlayer;
// The level's local player of an index (0 up, the port that drives him); null when
// there is none.
ILocalPlayer* LevelPlayerOfIndex(int index);
