#include "anim/BankManager.h"

namespace AnimStream {

BankManager* BankManager::s_pBankManager = nullptr;

void BankManager::InitClass() {}
void BankManager::Reset() {}
void BankManager::ShutdownClass() {}
void BankManager::WaitForBankToReload() {}
const ORVO::Character::AnimationData* BankManager::Find(uint32_t) { return nullptr; }

}  // namespace AnimStream
