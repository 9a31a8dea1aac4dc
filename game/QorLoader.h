#pragma once
// The console loader: the game's contact with the console itself. It owns the
// persistent block (the console memory a restart leaves untouched, which holds the
// core settings block), reports the TV format, handles the reset and power buttons,
// and restarts or shuts the console down. Start-up creates it first. Main thread,
// except PowerCallback (interrupt level, sets one flag).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"
#include "core/ClassAllocation.h"
#include "platform/os/OSRestart.h"

// The persistent block: a console record whose layout is a contract with the boot
// stub and with the next run after a restart. Words are big-endian.
struct SPersistentBlock {
  static constexpr uint32_t kGameDataValidMark = 0xC0DE0101;
  static constexpr uint32_t kInitialisedMark = kOSPersistentInitialisedMark;
  static constexpr size_t kCoreSettingsSize = 40916;
  // Offset of the core settings' difficulty word (-1: not set): after the 4-byte
  // language word and the 2,552-byte player profile.
  static constexpr size_t kCoreDifficultyOffset = 2556;

  kestrel::be_u32 gameDataValid;  // kGameDataValidMark while the core settings are valid
  kestrel::be_u32 initialised;    // kInitialisedMark from the boot stub; consumed at start
  kestrel::be_u32 initialiseTick; // time-base tick at QorLoaderRvl::Initialize
  uint8_t resetLatch;             // 1 while the reset button is held
  uint8_t unused[3];
  uint8_t coreSettings[kCoreSettingsSize];  // SCoreGameSettings
};
static_assert(offsetof(SPersistentBlock, gameDataValid) == 0);
static_assert(offsetof(SPersistentBlock, initialised) == 4);
static_assert(offsetof(SPersistentBlock, initialiseTick) == 8);
static_assert(offsetof(SPersistentBlock, resetLatch) == 12);
static_assert(offsetof(SPersistentBlock, coreSettings) == 16);
static_assert(sizeof(SPersistentBlock) == 40932);

// The persistent block in console memory; set when the loader first needs it.
extern SPersistentBlock* g_pPersistent;

class QorLoader {
 public:
  virtual void Initialize() = 0;
  virtual void QuickInitialize() = 0;
  virtual void InitVideo() = 0;
  virtual void ValidateGameData() = 0;
  virtual ~QorLoader() = default;
  virtual void InvalidateGameData() = 0;

  static QorLoader* Instance();
  // The core settings block (persistent offset 16).
  static void* GameData();
};

class QorLoaderRvl : public QorLoader {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  void Initialize() override;
  void QuickInitialize() override {}
  void InitVideo() override {}
  void ValidateGameData() override;
  void InvalidateGameData() override;

  // Creates the loader on first use from the persistent block (see the .cpp).
  static QorLoaderRvl* InstanceRvl();
  static void* GameDataRvl();
  // Installed as the power callback: sets power-off requested, acted on at the
  // next poll. Interrupt level.
  static void PowerCallback();

  // Polls the reset button (see the .cpp); true when the console should restart or
  // shut down now.
  bool IsResetConsoleRequested();
  // Pauses sound, blacks the screen, then shuts down when power-off was requested,
  // else restarts. Does not return on the console.
  void ResetConsole();

  uint32_t TvFormat() const { return m_tvFormat; }
  bool IsGameDataValid() const { return m_gameDataValid; }
  void SetGameDataValid(bool valid) { m_gameDataValid = valid; }
  // This run began from a restart that kept the game data (the block came through it
  // with its valid mark). Unlike IsGameDataValid, which every finished level sets,
  // it stays as the run began.
  bool IsRestartWithGameData() const { return m_restartWithGameData; }
  bool IsReturnFromAttract() const { return m_returnFromAttract; }
  void SetReturnFromAttract(bool value) { m_returnFromAttract = value; }
  bool IsPowerOffRequested() const { return m_powerOffRequested.load(); }
  // Whether a reset or power-off may act now; saving clears it around its writes.
  void SetResetAllowed(bool allowed) { m_resetAllowed.store(allowed); }
  bool IsResetAllowed() const { return m_resetAllowed.load(); }

  // Tests: forget the loader so that the next InstanceRvl creates it again from the
  // persistent block as it stands.
  static void DestroyInstanceForTests();

 private:
  QorLoaderRvl() = default;

  static QorLoaderRvl* m_pLoaderRvl;

  uint32_t m_tvFormat = 0;         // VIGetTvFormat, with EURGB60 stored as PAL
  bool m_gameDataValid = false;    // set after every level by main
  [[maybe_unused]] uint8_t m_zero = 0;
  std::atomic<bool> m_resetAllowed{true};  // cleared by the save back end (its worker) while it writes
  bool m_resetRequested = false;   // set when the reset button is released
  std::atomic<bool> m_powerOffRequested{false};  // set at interrupt level
  bool m_returnFromAttract = false;  // the attract loop was left after a level ended
  bool m_restartWithGameData = false;  // the game data was valid when the loader was made
};
