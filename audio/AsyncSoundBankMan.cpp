#include "audio/AsyncSoundBankMan.h"

void LoadAsyncSoundBank(int) {}

bool AsyncSoundBankMan::IsBusy() { return false; }

void AsyncSoundBankMan::ClearAllPendingBanks() {}
