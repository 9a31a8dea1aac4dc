#pragma once
// The local player the level-flow triggers look at: avatar 0 of the scene, when it
// is a player. Main thread only.

class IAvatarContext;

// Null when the scene has no avatar 0 or it is not a player.
IAvatarContext* SceneLocalPlayer();
