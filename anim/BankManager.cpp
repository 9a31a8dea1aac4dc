#include "anim/BankManager.h"

namespace AnimStream {

BankManager* BankManager::s_pBankManager = nullptr;

void BankManager::InitClass() {}
void BankManager::Reset() {}
void BankManager::ShutdownClass() {}
void BankManager::WaitForBankToReload() {}

}  // namespace AnimStream
