// The save manager holds the memory-card object, and with it the save-data library,
// from its first use to its shutdown; the library's adapters are the game's.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "core/CoreThread.h"
#include "core/VOP.h"
#include "game/QorLoader.h"
#include "platform/arena/ByteSwap.h"
#include "platform/os/OSRestart.h"
#include "save/CLoadSaveMgr.h"
#include "save/CMemoryCard.h"
#include "save/MemoryCardAdapters.h"
#include "savedata/InterfaceImp.h"
#include "savedata/RVLInterface.h"
#include "tests/support/SaveFolder.h"

namespace {

// The game's memory, started as the game starts it.
class Save : public testing::Test {
 protected:
  void SetUp() override { VOP_startmemory(); }

  // The console loader made again from a persistent block that came through a
  // restart with valid game data, or from a cold start's.
  static void StartLoaderFromBlock(bool restartWithGameData) {
    QorLoaderRvl::DestroyInstanceForTests();
    auto* block = static_cast<uint8_t*>(OSGetPersistentBlock());
    std::memset(block, 0, kOSPersistentBlockSize);
    if (restartWithGameData) {
      kestrel::StoreBE32(block, SPersistentBlock::kGameDataValidMark);
      kestrel::StoreBE32(block + 4, SPersistentBlock::kInitialisedMark);
    }
    ASSERT_NE(QorLoaderRvl::InstanceRvl(), nullptr);
    EXPECT_EQ(QorLoaderRvl::InstanceRvl()->IsRestartWithGameData(), restartWithGameData);
  }
};

TEST_F(Save, TheManagersFirstUseStartsTheLibraryAndShutdownStopsIt) {
  kestrel::test::SaveFolder folder;
  CLoadSaveMgr::GetSingleton()->Shutdown();
  ASSERT_EQ(g_hMemoryCard, nullptr);
  CLoadSaveMgr* manager = CLoadSaveMgr::GetSingleton();
  ASSERT_NE(g_hMemoryCard, nullptr);
  Veskmc::Interface* library = g_hMemoryCard->GetLibrary();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(Veskmc::InterfaceImp::gInterface.load(), library);
  EXPECT_FALSE(library->IsBusy());
  EXPECT_NE(Veskmc::RVLInterface::gInterfaceThread, nullptr);
  EXPECT_EQ(CLoadSaveMgr::GetSingleton(), manager);
  EXPECT_EQ(g_hMemoryCard->GetLibrary(), library);  // one object while it lives

  // The library answers through its thread: a plain request comes back as a message.
  library->Seek(nullptr, 0, Veskmc::SEEK_FROM_START);
  Veskmc::Message* answer = nullptr;
  for (int i = 0; i < 1000 && answer == nullptr; ++i) {
    THREAD_yield(1);
    answer = library->GetMessage(1);
  }
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->type, Veskmc::MSG_SEEK);
  // A level load's start-up pass checks the save memory only in a run that began
  // from a restart keeping the game data, and then once. A cold start's game data
  // turns valid after every finished level; its level loads wait for nothing.
  CMemoryCard::ForgetStartupForTests();
  StartLoaderFromBlock(false);
  QorLoaderRvl::InstanceRvl()->SetGameDataValid(true);
  EXPECT_FALSE(g_hMemoryCard->OnStartup_RebootVersion());
  StartLoaderFromBlock(true);
  EXPECT_TRUE(g_hMemoryCard->OnStartup_RebootVersion());
  EXPECT_FALSE(library->IsBusy());
  EXPECT_TRUE(g_hMemoryCard->OnStartup_RebootVersion());
  CMemoryCard::ForgetStartupForTests();
  StartLoaderFromBlock(false);

  manager->Shutdown();
  EXPECT_EQ(g_hMemoryCard, nullptr);
  EXPECT_EQ(Veskmc::InterfaceImp::gInterface.load(), nullptr);
  EXPECT_EQ(Veskmc::RVLInterface::gInterfaceThread, nullptr);
  manager->Shutdown();  // twice is harmless
}

TEST_F(Save, AMutexReleasedAtCountOneIsDestroyed) {
  MCMutex prototype;
  Veskmc::IMutex* mutex = prototype.CreateInstance();
  ASSERT_NE(mutex, nullptr);
  mutex->Lock();
  mutex->Lock();  // its owner may lock again
  mutex->Unlock();
  mutex->Unlock();
  EXPECT_EQ(mutex->AddRef(), 2);
  EXPECT_EQ(mutex->Release(), 1);
  EXPECT_EQ(mutex->Release(), 0);
}

std::atomic<int> g_entries{0};
int CountEntry(void* thread) {
  EXPECT_TRUE(static_cast<MCThread*>(thread)->IsActive());
  ++g_entries;
  return 0;
}

TEST_F(Save, AThreadAdapterRunsItsEntryOnceAndIsWaitedFor) {
  MCThread prototype;
  Veskmc::IThread* thread = prototype.CreateInstance();
  ASSERT_NE(thread, nullptr);
  g_entries = 0;
  thread->SetStackSize(8192);
  thread->Begin(CountEntry);
  thread->SetPriority(-2);
  thread->WaitForEnd(0);
  EXPECT_EQ(g_entries.load(), 1);
  EXPECT_FALSE(static_cast<MCThread*>(thread)->IsActive());
  EXPECT_EQ(thread->Release(), 0);

  // Released while it runs: the release waits for its end.
  thread = prototype.CreateInstance();
  thread->Begin(CountEntry);
  EXPECT_EQ(thread->Release(), 0);
  EXPECT_EQ(g_entries.load(), 2);
}

TEST_F(Save, TheLibrarysMemoryIsAlignedGameMemory) {
  MCAllocator allocator;
  void* block = allocator.Alloc(100, nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 32, 0u);
  allocator.Free(block, 100);
  EXPECT_EQ(allocator.AddRef(), 0);
  EXPECT_EQ(allocator.Release(), 0);
  EXPECT_EQ(MCLocaleGetStrCallback(1), nullptr);  // no tables loaded
}

}  // namespace
