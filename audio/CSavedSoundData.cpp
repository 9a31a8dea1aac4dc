/*
 * Creates the variety bank manager over a newly allocated work buffer unless one exists; a failed
 * allocation gives size 0.
 */
#include "audio/CSavedSoundData.h"

#include "audio/AsyncSoundBankMan.h"
#include "core/VOP.h"

void CSavedSoundData::InitClass() {
  if (GetAsyncSoundBankMan() != nullptr) return;
  char* work = static_cast<char*>(VOP_alloc("VarietyBankLoad", static_cast<int32_t>(kSoundBankLoadWorkBytes), 0x400));
  CreateAsyncSoundBankMan(work, work != nullptr ? static_cast<int>(kSoundBankLoadWorkBytes) : 0);
}
