#pragma once
// The level's variety sound banks, loaded one at a time in the background while the
// level runs; the game loop waits while a load is busy and cancels pending ones at
// shutdown. Main thread.
//
// With sound disabled (audio/Sound.h) no bank is ever requested: the manager is never
// busy and has nothing pending.

// Asks for variety bank `bank` ("L%d.abk"). Nothing is loaded while sound is disabled.
void LoadAsyncSoundBank(int bank);

class AsyncSoundBankMan {
 public:
  // True while a bank load runs or waits.
  static bool IsBusy();
  static void ClearAllPendingBanks();
};
