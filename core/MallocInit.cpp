/*
 * Brings up platform and memory in a fixed order. The RAM heap covers the arena bounds read before
 * OSInit, DVDInit and VIInit run. A MEM2 or VM heap that cannot be made is only reported, and
 * start-up goes on.
 */
#include "core/MallocInit.h"

#include "core/CMatrix.h"
#include "core/MEM2.h"
#include "core/MemoryLibrary.h"
#include "core/Services.h"
#include "core/VOP.h"
#include "core/VirtualMemory.h"
#include "platform/dvd/DVD.h"
#include "platform/os/OSArena.h"
#include "platform/os/OSInit.h"
#include "platform/os/OSReport.h"
#include "platform/vi/VI.h"

namespace {

struct SmallPoolSize {
  int32_t blockSize;
  int32_t count;
};
// Entry i sizes g_smallPool[i]. The blocks come to 983040 bytes in total, for example 32 x 8192 =
// 262144 for the second pool.
constexpr SmallPoolSize kSmallPools[kSmallPoolCount] = {
    {16, 4096}, {32, 8192}, {64, 4096}, {128, 1536}, {256, 768}};

}  // namespace

void mallocinit() {
  VirtualMemory::GetSingleton().Init();
  char* high = static_cast<char*>(OSGetMEM1ArenaHi());
  char* low = static_cast<char*>(OSGetMEM1ArenaLo());
  OSInit();
  DVDInit();
  VIInit();
  MEM_initadr(low, static_cast<int32_t>(high - low));
  if (!MEM2_init()) OSReport("mallocinit: the MEM2 heap could not be made\n");
  if (!VirtualMemory::GetSingleton().CreateHeap()) {
    OSReport("mallocinit: the VM heap could not be made\n");
  }
  CMatrix::InitClass();
  for (int i = 0; i < kSmallPoolCount; ++i) {
    g_smallPool[i].Create(kSmallPools[i].blockSize, kSmallPools[i].count);
  }
  // The hook is optional: when none is set, this step is skipped.
  if (kestrel::core::g_services.screenMemInit) kestrel::core::g_services.screenMemInit();
}
