#pragma once
// Surface impact sounds of bullets. Main thread.

class CBullet;

// Plays the impact sound of a surface (its sound index) for a bullet, relative to the
// nearest player. Sound is disabled (see Sound.h), so nothing plays.
void PlayBackgroundImpactSound(CBullet* bullet, int soundIndex);
