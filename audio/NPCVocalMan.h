#pragma once
// The soldiers' voices, updated once per frame after the sound manager (dt in ticks).
// With sound disabled (audio/Sound.h) no voice plays.

class NPCVocalMan {
 public:
  static void Update(float dt);
};
