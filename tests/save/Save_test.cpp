// With no save device the start-up after a restart reads no save.

#include <gtest/gtest.h>

#include "save/CLoadSaveMgr.h"
#include "save/CMemoryCard.h"

namespace {

TEST(Save, RebootStartUpReadsNothing) {
  ASSERT_NE(g_hMemoryCard, nullptr);
  EXPECT_FALSE(g_hMemoryCard->OnStartup_RebootVersion());
  EXPECT_NE(CLoadSaveMgr::GetSingleton(), nullptr);
}

}  // namespace
