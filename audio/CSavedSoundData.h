#pragma once
// The sound state a checkpoint keeps: the variety banks loaded (AsyncSoundBankMan.h).
// Registered with the other game classes at start-up, after the checkpoint manager:
// it creates the variety bank manager, which stores itself in every checkpoint.

class CSavedSoundData {
 public:
  static void InitClass();
};
