#pragma once
// The level's variety sound banks ("L<n>.abk" of its sound folder, bank n being also
// its bank type): a memory controller divides a region of bank memory into equal
// slots, gives each new load a slot, evicts the least recently loaded bank when all
// are full and queues requests that arrive while a load runs; the manager drives the
// loads through the sound manager's bank manager one at a time, and stores the loaded
// banks in checkpoints so that a restore loads them again. Main thread.

#include <cstdint>

#include "game/ICheckpointable.h"
#include "sound/SndBankAsync.h"

// The work block of the engine's asynchronous bank loader: it moves a bank in with
// four reads of its largest chunk.
inline constexpr uint32_t kSoundBankLoadWorkBytes =
    kSndBankAsyncWorkOverhead + kSndBankAsyncSlots * kSndBankAsyncMostChunk + 64;

struct cbankitem {
  char name[512] = {};
  int bank = -1;
  int handle = -1;
  char* address = nullptr;
  int code = 0;  // passed through from the request; a pending one is served when >= 0
  int size = 0;
  int state = 0;  // 0 free, 1 loading, 2 loaded
};

inline constexpr int kMostVarietySlots = 4;

class SoundMemoryController {
 public:
  virtual ~SoundMemoryController() = default;
  // A slot for a load (evicting the oldest loaded bank when every slot is loaded: its
  // handle goes to `evicted`); null when none can be had.
  virtual char* GetBankStorageAddr(const char* name, int bank, int code, int& size, int& evicted) = 0;
  virtual int FreeBankStorageAddr(int bank) = 0;
  virtual void RegisterLoadedBank(int bank, int handle) = 0;
  virtual void GetPendingBank(cbankitem& item) = 0;
  virtual void ClearAllPendingBanks() = 0;
  virtual void InitBankMemory(int count, int alignment) = 0;
  virtual int AddPendingBank(const char* name, int bank, int code) = 0;

  void SetRegion(char* address, int size) {
    m_region = address;
    m_regionSize = size;
  }
  // Every slot below the slot count becomes free.
  void Reset();
  // True when a slot holds the bank, loading or loaded.
  bool IsbankLoaded(int bank) const;
  cbankitem GetBankItem(int slot) const;
  int GetSlotCount() const { return m_slotCount; }
  int GetLoadPriority() const { return m_loadPriority; }
  // A slot that was being loaded becomes free again (its load failed).
  void FreeLoadingSlot(int bank);

 protected:
  char* m_region = nullptr;
  int m_regionSize = 0;
  int m_slotCount = 0;
  int m_loadPriority = 110;
  cbankitem m_slots[kMostVarietySlots];
  int m_slotSize = 0;
};

class VarietySoundMemoryController final : public SoundMemoryController {
 public:
  char* GetBankStorageAddr(const char* name, int bank, int code, int& size, int& evicted) override;
  int FreeBankStorageAddr(int bank) override;
  void RegisterLoadedBank(int bank, int handle) override;
  void GetPendingBank(cbankitem& item) override;
  void ClearAllPendingBanks() override;
  void InitBankMemory(int count, int alignment) override;
  int AddPendingBank(const char* name, int bank, int code) override;

  static int PendingCount() { return s_numpendingBanksSize; }
  static int LoadedCount() { return s_numOldestBank; }

 private:
  static int s_oldestbank[kMostVarietySlots];
  static int s_numOldestBank;
  static cbankitem s_pendingbanks[2];
  static int s_numpendingBanksSize;
};

class AsyncSoundBankMan final : public ICheckpointable {
 public:
  AsyncSoundBankMan(char* streamBuffer, int streamBufferSize);
  void SetStreamBuff(char* buffer, int size) {
    m_streamBuffer = buffer;
    m_streamBufferSize = size;
  }
  void SetDataPath(const char* path);
  // Its index; -1 when three are registered.
  int RegisterMemoryController(SoundMemoryController* controller);
  void Reset() { m_controllerCount = 0; }
  void Shutdown() { m_controllerCount = 0; }
  // Asks for a bank file: 1 handled (loading, queued, or already there), -1 without
  // controllers.
  int LoadAsyncSoundBank(const char* name, int controller, int code, int bank);
  // The same for a bank image already read whole (`bytes` long): it is copied into the
  // slot, so the caller may free it.
  int LoadAsyncSoundBankMem(const char* name, const uint8_t* image, int bytes, int controller, int code, int bank);
  // Once a frame: completes the running load and starts the next pending one.
  void Update();
  void ClearAllPendingBanks();
  // True while a load runs.
  bool IsLoading() const { return m_state == 1; }
  int GetLoadingBank() const { return m_loadingBank; }

  void SaveState() override;
  void RestoreState(const Command& command) override;
  static void SendRestore(const Command& command);

  // Hands out the running load's slot memory, `size` bytes at a time; null past the slot.
  static void* AysncMainRamBankMalloc(int size);

  // True while the front end's manager loads a bank (the game loop waits on it).
  static bool IsBusy();

 private:
  bool StartLoad(const char* name, const uint8_t* image, int bytes, int controller, int code, int bank);

  char* m_streamBuffer;
  int m_streamBufferSize;
  SoundMemoryController* m_controllers[3] = {};
  int m_controllerCount = 0;
  int m_state = 0;  // 0 idle, 1 loading, 2 the last load finished
  int m_loadingBank = -1;
  int m_loadHandle = -1;
  int m_controllerIndex = 0;
  char m_fileName[512] = {};
  char m_dataPath[512] = {};
};

// The front end's instances: the manager exists once CreateAsyncSoundBankMan ran (at
// start-up, CSavedSoundData::InitClass; null before), the controller always.
AsyncSoundBankMan* GetAsyncSoundBankMan();
VarietySoundMemoryController& GetVarietySoundMemoryController();
void CreateAsyncSoundBankMan(char* streamBuffer, int streamBufferSize);
// Forgets every queued request (the game loop's shutdown).
void ClearAllPendingSoundBanks();

// Asks for variety bank `bank` ("L%d.abk"). Nothing is loaded while sound is disabled;
// a level without a variety bank slot says so and loads nothing.
void LoadAsyncSoundBank(int bank);
// The last variety bank asked for (-1 before the first) and the number asked for since
// start-up, whether or not they could be loaded.
int GetLastVarietyBankAsked();
int GetNumVarietyBanksAsked();
