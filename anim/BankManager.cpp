#include "anim/BankManager.h"

#include "platform/os/OSReport.h"

namespace AnimStream {

BankManager* BankManager::s_pBankManager = nullptr;

void BankManager::InitClass() {}
void BankManager::Reset() {}
void BankManager::ShutdownClass() {}
void BankManager::WaitForBankToReload() {}

}  // namespace AnimStream

namespace AnimStream {

bool BankManager::InstallResidentBank(void* image, uint32_t size) {
  if (image == nullptr || size == 0) return false;
  OSReport("AnimStream: the level's animation bank (%u bytes) was not installed: animation banks are not in "
           "the program yet\n",
           size);
  return false;
}

}  // namespace AnimStream
