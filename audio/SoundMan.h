#pragma once
// The sound manager's per-frame update (dt in ticks, 1.0 per frame). With sound
// disabled (audio/Sound.h) it has no streams or sounds to service.

namespace Vantor {

class SoundMan {
 public:
  // Never null.
  static SoundMan* Instance();
  void Update(float dt);
};

}  // namespace Vantor
