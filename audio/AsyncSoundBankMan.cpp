/*
 * Loads sound banks one at a time into fixed memory slots and keeps further requests waiting. A
 * request goes from the manager to a controller, which picks the slot, and then to the sound
 * manager, with an allocation callback that draws on that slot. Update must run each frame: it
 * ends a load, marks the slot loaded or free, and then starts a waiting request. Saving writes the
 * slots' bank numbers and names; restoring asks for them again and waits for each load.
 */
#include "audio/AsyncSoundBankMan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/BankMan.h"
#include "audio/Sound.h"
#include "audio/SoundMan.h"
#include "core/CoreThread.h"
#include "core/Print.h"
#include "core/UpdateVESK.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "sound/SndBankAsync.h"

// Handles of the loaded banks, the oldest load first. Being static, this list and the pending
// queue are shared by every instance of the class.
int VarietySoundMemoryController::s_oldestbank[kMostVarietySlots] = {};
int VarietySoundMemoryController::s_numOldestBank = 0;
cbankitem VarietySoundMemoryController::s_pendingbanks[2];
int VarietySoundMemoryController::s_numpendingBanksSize = 0;

namespace {

// The running load's slot and how much of it is handed out.
char* g_LoadingMainRamBankMem = nullptr;
int g_LoadingMainRamBankMemSize = 0;
int g_LoadingMainRamBankMemOffset = 0;

constexpr uint32_t kAsyncBankRestoreHandler = 0x41534231;  // "ASB1"
constexpr int kCheckpointNameBytes = 511;

AsyncSoundBankMan* g_AsyncSoundBankMan = nullptr;
VarietySoundMemoryController g_VarietySoundMemoryController;

void CopyBankName(char (&to)[512], const char* name) { std::snprintf(to, sizeof(to), "%s", name != nullptr ? name : ""); }

// Address and size stay as they are: they belong to the slot's share of the region, and the next
// bank uses them.
void FreeSlot(cbankitem& slot) {
  slot.name[0] = '\0';
  slot.code = 0;
  slot.bank = -1;
  slot.handle = -1;
  slot.state = 0;
}

ICheckpointable* FindAsyncSoundBankMan(int32_t) { return g_AsyncSoundBankMan; }

}  // namespace

void SoundMemoryController::Reset() {
  for (int i = 0; i < m_slotCount; ++i) FreeSlot(m_slots[i]);
}

bool SoundMemoryController::IsbankLoaded(int bank) const {
  for (int i = 0; i < m_slotCount; ++i) {
    if (m_slots[i].bank == bank && m_slots[i].state != 0) return true;
  }
  return false;
}

cbankitem SoundMemoryController::GetBankItem(int slot) const {
  return slot >= 0 && slot < kMostVarietySlots ? m_slots[slot] : cbankitem{};
}

void SoundMemoryController::FreeLoadingSlot(int bank) {
  for (int i = 0; i < m_slotCount; ++i) {
    if (m_slots[i].bank == bank && m_slots[i].state == 1) FreeSlot(m_slots[i]);
  }
}

void VarietySoundMemoryController::InitBankMemory(int count, int alignment) {
  m_slotCount = std::min(count, kMostVarietySlots);
  if (m_slotCount <= 0) return;
  if (m_regionSize > 0 && alignment > 0) {
    // Whole alignment units are shared out, so each slot starts at a multiple of the alignment
    // from the region's start. With 100000 bytes, an alignment of 64 and 3 slots: 1562 units, 520
    // for each, so slots of 33280 bytes at offsets 0, 33280 and 66560.
    m_slotSize = ((m_regionSize / alignment) / m_slotCount) * alignment;
    for (int i = 0; i < m_slotCount; ++i) {
      m_slots[i].address = m_region + static_cast<ptrdiff_t>(i) * m_slotSize;
      m_slots[i].size = m_slotSize;
    }
  }
  s_numOldestBank = 0;
  s_numpendingBanksSize = 0;
}

// Chooses the slot and marks it loading at once, so a second request for the bank finds it through
// IsbankLoaded. The age list decides the way: only when it counts as many banks as there are slots
// is one evicted; otherwise the first free slot serves.
char* VarietySoundMemoryController::GetBankStorageAddr(const char* name, int bank, int code, int& size, int& evicted) {
  size = 0;
  cbankitem* slot = nullptr;
  if (s_numOldestBank == m_slotCount && s_numOldestBank > 0) {
    const int oldest = s_oldestbank[0];
    std::memmove(s_oldestbank, s_oldestbank + 1, sizeof(int) * static_cast<size_t>(s_numOldestBank - 1));
    --s_numOldestBank;
    evicted = oldest;
    for (int i = 0; i < m_slotCount && slot == nullptr; ++i) {
      if (m_slots[i].handle == oldest && m_slots[i].state == 2) slot = &m_slots[i];
    }
  } else {
    for (int i = 0; i < m_slotCount && slot == nullptr; ++i) {
      if (m_slots[i].state == 0) slot = &m_slots[i];
    }
  }
  // No slot is found while, say, one of four is still loading and the other three are loaded: the
  // list then counts three, and no slot has state 0.
  if (slot == nullptr || slot->address == nullptr) return nullptr;
  slot->state = 1;
  CopyBankName(slot->name, name);
  slot->code = code;
  slot->bank = bank;
  slot->handle = -1;
  size = slot->size;
  return slot->address;
}

void VarietySoundMemoryController::RegisterLoadedBank(int bank, int handle) {
  for (int i = 0; i < m_slotCount; ++i) {
    if (m_slots[i].bank != bank) continue;
    m_slots[i].handle = handle;
    m_slots[i].state = 2;
    if (s_numOldestBank < kMostVarietySlots) s_oldestbank[s_numOldestBank++] = handle;
    return;
  }
}

// Gives back the handle only for a bank in the age list; one still loading has handle -1, which is
// not listed, so its slot is freed and -1 returned.
int VarietySoundMemoryController::FreeBankStorageAddr(int bank) {
  for (int i = 0; i < m_slotCount; ++i) {
    if (m_slots[i].bank != bank) continue;
    const int handle = m_slots[i].handle;
    FreeSlot(m_slots[i]);
    for (int k = 0; k < s_numOldestBank; ++k) {
      if (s_oldestbank[k] != handle) continue;
      std::memmove(s_oldestbank + k, s_oldestbank + k + 1, sizeof(int) * static_cast<size_t>(s_numOldestBank - k - 1));
      --s_numOldestBank;
      return handle;
    }
    return -1;
  }
  return -1;
}

int VarietySoundMemoryController::AddPendingBank(const char* name, int bank, int code) {
  for (int i = 0; i < s_numpendingBanksSize; ++i) {
    if (s_pendingbanks[i].bank == bank) return 0;
  }
  // The queue holds two, and a third request pushes out the oldest: with 5 and 6 waiting, asking
  // for 7 leaves 6 and 7.
  if (s_numpendingBanksSize == 2) {
    s_pendingbanks[0] = s_pendingbanks[1];
    s_numpendingBanksSize = 1;
  }
  cbankitem& item = s_pendingbanks[s_numpendingBanksSize++];
  item = cbankitem{};
  CopyBankName(item.name, name);
  item.bank = bank;
  item.code = code;
  return 1;
}

// With an empty queue the item stays untouched, so callers pass a fresh one and read bank -1 as
// nothing waiting.
void VarietySoundMemoryController::GetPendingBank(cbankitem& item) {
  if (s_numpendingBanksSize == 0) return;
  item = s_pendingbanks[0];
  s_pendingbanks[0] = s_pendingbanks[1];
  --s_numpendingBanksSize;
}

void VarietySoundMemoryController::ClearAllPendingBanks() {
  s_numOldestBank = 0;
  s_numpendingBanksSize = 0;
}

AsyncSoundBankMan::AsyncSoundBankMan(char* streamBuffer, int streamBufferSize)
    : m_streamBuffer(streamBuffer), m_streamBufferSize(streamBufferSize) {}

void AsyncSoundBankMan::SetDataPath(const char* path) { CopyBankName(m_dataPath, path); }

int AsyncSoundBankMan::RegisterMemoryController(SoundMemoryController* controller) {
  for (int i = 0; i < m_controllerCount; ++i) {
    if (m_controllers[i] == controller) return i;
  }
  if (m_controllerCount == 3) return -1;
  m_controllers[m_controllerCount] = controller;
  return m_controllerCount++;
}

// Hands out the slot front to back with no way to free a single piece; the next StartLoad begins
// again at 0. In a slot of 1000 bytes with 600 given out, a request for 500 exceeds the remaining
// 400 and gets null.
void* AsyncSoundBankMan::AysncMainRamBankMalloc(int size) {
  // A bank larger than its slot is refused rather than written past it.
  if (g_LoadingMainRamBankMem == nullptr || size < 0 || size > g_LoadingMainRamBankMemSize - g_LoadingMainRamBankMemOffset) {
    return nullptr;
  }
  char* at = g_LoadingMainRamBankMem + g_LoadingMainRamBankMemOffset;
  g_LoadingMainRamBankMemOffset += size;
  return at;
}

bool AsyncSoundBankMan::StartLoad(const char* name, const uint8_t* image, int bytes, int controller, int code, int bank) {
  SoundMemoryController* memory = m_controllers[controller];
  int evicted = -1;
  int size = 0;
  g_LoadingMainRamBankMem = memory->GetBankStorageAddr(name, bank, code, size, evicted);
  g_LoadingMainRamBankMemSize = size;
  g_LoadingMainRamBankMemOffset = 0;
  Vantor::SoundMan* manager = Vantor::SoundMan::Instance();
  // The evicted bank still lies in the memory just assigned, so the engine must let go of it
  // before new data is written there.
  if (evicted >= 0) manager->RemoveSoundBank(evicted);
  if (g_LoadingMainRamBankMem == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "variety bank %s: no slot is free\n", name);
    return false;
  }
  auto* allocator = reinterpret_cast<void* (*)(int)>(&AysncMainRamBankMalloc);
  if (image != nullptr) {
    void* copy = AysncMainRamBankMalloc(bytes);
    if (copy == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT, "variety bank %s: %d bytes do not fit its slot of %d\n", name, bytes, size);
      memory->FreeLoadingSlot(bank);
      return false;
    }
    std::memcpy(copy, image, static_cast<size_t>(bytes));
    m_loadHandle = manager->LoadAsyncSoundBank(bank, static_cast<uint8_t*>(copy), static_cast<uint32_t>(bytes), nullptr);
  } else {
    char path[1024];
    std::snprintf(path, sizeof(path), "%s%s", m_dataPath, name);
    SNDBANK_asyncpriority(memory->GetLoadPriority());
    m_loadHandle = manager->LoadAsyncSoundBank(bank, path, m_streamBuffer, m_streamBufferSize, allocator);
  }
  if (m_loadHandle < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "variety bank %s: the engine refused it\n", name);
    // Without this the slot would stay in state 1, which neither the search for a free slot nor
    // eviction accepts.
    memory->FreeLoadingSlot(bank);
    return false;
  }
  m_state = 1;
  m_loadingBank = bank;
  m_controllerIndex = controller;
  return true;
}

// A result of 1 says that the request was taken, not that the bank will arrive: a failed StartLoad
// also gives 1. Only a controller index that is not registered gives -1.
int AsyncSoundBankMan::LoadAsyncSoundBank(const char* name, int controller, int code, int bank) {
  if (m_controllerCount == 0 || controller < 0 || controller >= m_controllerCount) return -1;
  CopyBankName(m_fileName, name);
  if (m_controllers[controller]->IsbankLoaded(bank) || (m_state == 1 && bank == m_loadingBank)) return 1;
  if (m_state == 1) {
    m_controllers[controller]->AddPendingBank(name, bank, code);
    return 1;
  }
  StartLoad(name, nullptr, 0, controller, code, bank);
  return 1;
}

int AsyncSoundBankMan::LoadAsyncSoundBankMem(const char* name, const uint8_t* image, int bytes, int controller,
                                             int code, int bank) {
  if (m_controllerCount == 0 || controller < 0 || controller >= m_controllerCount) return -1;
  CopyBankName(m_fileName, name);
  if (m_controllers[controller]->IsbankLoaded(bank)) return 1;
  if (m_state == 1) {
    // Only the name is queued, not the image, so this bank is later read from its file through the
    // data path.
    m_controllers[controller]->AddPendingBank(name, bank, code);
    return 1;
  }
  StartLoad(name, image, bytes, controller, code, bank);
  return 1;
}

void AsyncSoundBankMan::Update() {
  if (m_state != 1) return;
  const int status = Vantor::SoundMan::Instance()->GetAsyncLoadStatus();
  if (status == 1) return;
  if (status == -1) {
    // A failed load leaves no bank behind: its slot is free again.
    PRINT_string(PRINT_CHANNEL_ALERT, "variety bank %s: it could not be loaded\n", m_fileName);
    m_controllers[m_controllerIndex]->FreeLoadingSlot(m_loadingBank);
  } else {
    // Any status but 1 and -1 counts as loaded. That includes 0, BankMan's answer when no file
    // load is pending, as after a load from memory.
    m_controllers[m_controllerIndex]->RegisterLoadedBank(m_loadingBank, m_loadHandle);
  }
  // The state must leave 1 before the waiting request is started below, or LoadAsyncSoundBank
  // would only queue it again.
  m_state = 2;
  m_loadingBank = -1;
  cbankitem next;
  for (int i = 0; i < m_controllerCount; ++i) {
    cbankitem item;
    m_controllers[i]->GetPendingBank(item);
    if (item.bank != -1 && item.code >= 0) {
      next = item;
      m_controllerIndex = i;
    }
  }
  if (next.bank != -1) LoadAsyncSoundBank(next.name, m_controllerIndex, next.code, next.bank);
}

void AsyncSoundBankMan::ClearAllPendingBanks() {
  for (int i = 0; i < m_controllerCount; ++i) m_controllers[i]->ClearAllPendingBanks();
}

bool AsyncSoundBankMan::IsBusy() { return g_AsyncSoundBankMan != nullptr && g_AsyncSoundBankMan->IsLoading(); }

// Record order, which RestoreState must follow exactly: controller count, then for each controller
// its slot count, then for each slot bank, code, name length and the name's bytes. Free slots are
// written too, with bank -1 and length 0, and a bank still loading is saved like a loaded one.
void AsyncSoundBankMan::SaveState() {
  Command command{kAsyncBankRestoreHandler, 0};
  command.SerializeValue(g_GameSettings);
  int count = m_controllerCount;
  g_GameSettings.SerializeValue(count, 32);
  for (int c = 0; c < m_controllerCount; ++c) {
    int slots = m_controllers[c]->GetSlotCount();
    g_GameSettings.SerializeValue(slots, 32);
    for (int s = 0; s < slots; ++s) {
      cbankitem item = m_controllers[c]->GetBankItem(s);
      int length = static_cast<int>(std::strlen(item.name));
      g_GameSettings.SerializeValue(item.bank, 32);
      g_GameSettings.SerializeValue(item.code, 32);
      g_GameSettings.SerializeValue(length, 32);
      for (int k = 0; k < length; ++k) {
        auto byte = static_cast<unsigned char>(item.name[k]);
        g_GameSettings.SerializeValue(byte);
      }
    }
  }
}

void AsyncSoundBankMan::RestoreState(const Command&) {
  int count = 0;
  g_GameSettings.SerializeValue(count, 32);
  // The record is read as written: its own controller count, whatever is registered.
  for (int c = 0; c < count; ++c) {
    int slots = 0;
    g_GameSettings.SerializeValue(slots, 32);
    for (int s = 0; s < slots && s < 64; ++s) {
      int bank = -1;
      int code = 0;
      int length = 0;
      g_GameSettings.SerializeValue(bank, 32);
      g_GameSettings.SerializeValue(code, 32);
      g_GameSettings.SerializeValue(length, 32);
      char name[512] = {};
      for (int k = 0; k < length && k < 4096; ++k) {
        unsigned char byte = 0;
        g_GameSettings.SerializeValue(byte);
        // Bytes past the name's room are still read, since the next field follows them in the
        // record.
        if (k < kCheckpointNameBytes) name[k] = static_cast<char>(byte);
      }
      if (bank == -1 || name[0] == '\0' || c >= m_controllerCount) continue;
      LoadAsyncSoundBank(name, c, code, bank);
      // Every saved bank is resident before the restore goes on.
      while (IsLoading()) {
        UpdateVESK();
        THREAD_yield(1);
        // The loop has to call this itself: IsLoading turns false only when Update sees the load
        // end.
        Update();
      }
    }
  }
}

void AsyncSoundBankMan::SendRestore(const Command& command) {
  if (g_AsyncSoundBankMan != nullptr) g_AsyncSoundBankMan->RestoreState(command);
}

AsyncSoundBankMan* GetAsyncSoundBankMan() { return g_AsyncSoundBankMan; }

void ClearAllPendingSoundBanks() {
  if (g_AsyncSoundBankMan != nullptr) g_AsyncSoundBankMan->ClearAllPendingBanks();
}

VarietySoundMemoryController& GetVarietySoundMemoryController() { return g_VarietySoundMemoryController; }

void CreateAsyncSoundBankMan(char* streamBuffer, int streamBufferSize) {
  if (g_AsyncSoundBankMan == nullptr) {
    g_AsyncSoundBankMan = new AsyncSoundBankMan(streamBuffer, streamBufferSize);
    CheckpointMgr::RegisterRestoreHandler(kAsyncBankRestoreHandler, &FindAsyncSoundBankMan);
  }
}

namespace {
int s_lastVarietyBankAsked = -1;
int s_varietyBanksAsked = 0;
}  // namespace

// Counts the request before any check, so the counters also cover requests made while sound is
// off. Bank 7 becomes "L7.abk" on controller 0; its code 3 is not negative, so Update can serve it
// from the queue.
void LoadAsyncSoundBank(int bank) {
  s_lastVarietyBankAsked = bank;
  ++s_varietyBanksAsked;
  if (IsSoundDisabled() || g_AsyncSoundBankMan == nullptr) return;
  char name[32];
  std::snprintf(name, sizeof(name), "L%d.abk", bank);
  if (g_AsyncSoundBankMan->LoadAsyncSoundBank(name, 0, 3, bank) < 0) SysPrintMsg("No VarietySoundBanks are defined\n");
}

int GetLastVarietyBankAsked() { return s_lastVarietyBankAsked; }
int GetNumVarietyBanksAsked() { return s_varietyBanksAsked; }
