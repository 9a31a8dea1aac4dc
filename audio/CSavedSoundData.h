#pragma once
// The sound state a checkpoint keeps (the ambient track). Registered with the other
// game classes at start-up; with sound disabled (audio/Sound.h) there is no ambient
// track, so the class has nothing to set up.

class CSavedSoundData {
 public:
  static void InitClass();
};
