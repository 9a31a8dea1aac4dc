#pragma once
// Surface impact sounds of bullets on level geometry. Main thread.

class CBullet;

// Plays the impact of a bullet on a surface sound (1-based) of the level, heard from
// the nearest player: a bullet nearly at rest plays none, and each bullet plays at most
// three. A player's bullet tries the player's own impact aliases first.
void PlayBackgroundImpactSound(CBullet* bullet, int surface);
// Forgets the bullets that struck lately (each level starts with none).
void ClearBackgroundImpactSounds();
