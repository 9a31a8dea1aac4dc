#include "game/QorLoader.h"

#include <cstring>

#include "game/Services.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSRestart.h"
#include "platform/os/OSTime.h"
#include "platform/vi/VI.h"

static_assert(sizeof(SPersistentBlock) == kOSPersistentBlockSize,
              "the host keeps exactly the persistent block across a restart");
static_assert(offsetof(SPersistentBlock, initialised) == kOSPersistentInitialisedOffset);

constinit SPersistentBlock* g_pPersistent = nullptr;

QorLoaderRvl* QorLoaderRvl::m_pLoaderRvl = nullptr;

namespace {

// The block lies at a fixed place in console memory, known once the arena is mapped.
SPersistentBlock& Persistent() { return *static_cast<SPersistentBlock*>(OSGetPersistentBlock()); }

// A cold start: no saved level, and the difficulty not chosen yet.
void ClearCoreSettings(SPersistentBlock& block) {
  std::memset(block.coreSettings, 0, sizeof block.coreSettings);
  kestrel::StoreBE32(block.coreSettings + SPersistentBlock::kCoreDifficultyOffset, 0xFFFFFFFFu);
}

}  // namespace

QorLoader* QorLoader::Instance() { return QorLoaderRvl::InstanceRvl(); }

void* QorLoader::GameData() { return QorLoaderRvl::GameDataRvl(); }

void* QorLoaderRvl::GameDataRvl() { return Persistent().coreSettings; }

QorLoaderRvl* QorLoaderRvl::InstanceRvl() {
  SPersistentBlock& block = Persistent();
  if (m_pLoaderRvl == nullptr) {
    g_pPersistent = &block;
    // Without the boot stub's mark the block did not come through a restart: its
    // contents are whatever memory held, so nothing in it is trusted.
    if (block.initialised != SPersistentBlock::kInitialisedMark) {
      block.gameDataValid = 0;
      block.resetLatch = 0;
    }
    m_pLoaderRvl = new QorLoaderRvl;
    if (m_pLoaderRvl == nullptr) return nullptr;  // out of memory, reported by VOP_alloc
    m_pLoaderRvl->m_gameDataValid = block.gameDataValid == SPersistentBlock::kGameDataValidMark;
    m_pLoaderRvl->m_restartWithGameData = m_pLoaderRvl->m_gameDataValid;
    if (!m_pLoaderRvl->m_gameDataValid) ClearCoreSettings(block);
  }
  block.initialised = 0;  // the mark is consumed
  return m_pLoaderRvl;
}

void QorLoaderRvl::DestroyInstanceForTests() {
  OSSetPowerCallback(nullptr);
  delete m_pLoaderRvl;
  m_pLoaderRvl = nullptr;
}

void QorLoaderRvl::Initialize() {
  Persistent().initialiseTick = OSGetTick();
  // The host's disc has no automatic fatal-error messages to turn off.
  const VITvFormat format = VIGetTvFormat();
  m_tvFormat = format == VI_EURGB60 ? static_cast<uint32_t>(VI_PAL) : static_cast<uint32_t>(format);
  // A reset press held over from the previous run is read here and dropped.
  OSGetResetButtonState();
  VIWaitForRetrace();
  OSGetResetButtonState();
  VIWaitForRetrace();
  OSSetPowerCallback(&QorLoaderRvl::PowerCallback);
}

void QorLoaderRvl::ValidateGameData() {
  Persistent().gameDataValid = SPersistentBlock::kGameDataValidMark;
}

void QorLoaderRvl::InvalidateGameData() { Persistent().gameDataValid = 0; }

void QorLoaderRvl::PowerCallback() {
  // The callback is installed by Initialize, after creation; reading the pointer
  // here touches nothing the main thread writes.
  // It never makes the loader (that allocates, which the interrupt level must not).
  if (m_pLoaderRvl != nullptr) m_pLoaderRvl->m_powerOffRequested = true;
}

bool QorLoaderRvl::IsResetConsoleRequested() {
  if (m_powerOffRequested.load()) return m_resetAllowed.load();
  SPersistentBlock& block = Persistent();
  if (OSGetResetButtonState()) {
    block.resetLatch = 1;
  } else if (block.resetLatch != 0) {
    // Released: a player's reset never resumes the saved level.
    block.resetLatch = 0;
    InvalidateGameData();
    m_resetRequested = true;
  }
  return m_resetRequested && m_resetAllowed.load();
}

void QorLoaderRvl::ResetConsole() {
  if (kestrel::game::g_services.soundPauseAll != nullptr) kestrel::game::g_services.soundPauseAll(true);
  VISetBlack(true);
  VIFlush();
  VIWaitForRetrace();
  if (m_powerOffRequested.load()) OSShutdownSystem();
  else OSRestart(0);
}
