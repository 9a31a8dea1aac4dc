// With no bank streaming there is no bank manager and nothing to wait for.

#include <gtest/gtest.h>

#include "anim/BankManager.h"

namespace {

TEST(AnimationBanks, NoManagerAndNothingPending) {
  AnimStream::BankManager::InitClass();
  EXPECT_EQ(AnimStream::BankManager::s_pBankManager, nullptr);
  EXPECT_EQ(AnimStream::BankManager::GetNumPendingAcquireRequests(), 0);
  AnimStream::BankManager::WaitForBankToReload();  // returns at once
}

}  // namespace
