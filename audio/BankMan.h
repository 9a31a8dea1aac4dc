#pragma once
// The level's sound banks by bank type and its stream channels. Bank types 1 to 27
// are variety banks ("l<type>.abk"), 28 to 30 "a.abk", "b.abk", "c.abk", 31 the
// static bank "scr.abk", 32 the stream archive "str.ast" (never a bank); a sound's
// bank mask sets bit t-1 for each type t that holds it. Main thread.

#include <cstdint>
#include <vector>

namespace Vantor {

class SoundEntryBank;

enum EUberBankTypes : int {
  kBankTypeFirstVariety = 1,
  kBankTypeLastVariety = 27,
  kBankTypeA = 28,
  kBankTypeB = 29,
  kBankTypeC = 30,
  kBankTypeStatic = 31,
  kBankTypeStreams = 32,
};
inline constexpr int kBankTypeSlots = 33;

using BankHeaderAllocator = void* (*)(int bytes);

class BankMan {
 public:
  // Registers a bank image of `bytes` and moves its resident header into allocator
  // memory: the engine handle, or -1.
  int AddStaticSoundBank(uint8_t* image, uint32_t bytes, BankHeaderAllocator allocator, EUberBankTypes type);
  // Starts an asynchronous load of a variety bank file: load handle or -1 (pending
  // load, or type above 30).
  int LoadAsyncSoundBank(int type, const char* file, void* buffer, int size, BankHeaderAllocator allocator);
  // Registers a variety bank already in memory: handle or -1.
  int LoadAsyncSoundBank(int type, uint8_t* image, uint32_t bytes, BankHeaderAllocator allocator);
  // 0 none pending, 1 loading, 2 loaded, -1 failed (2 and -1 end the pending state;
  // a failed load's slot is cleared).
  int GetAsyncLoadStatus();
  bool GetAsyncIsLoaded(int type) const;
  bool IsBankLoaded(uint32_t mask) const;
  // The engine bank of the first loaded type of the entry's mask; -12 when none.
  int GetBankHandle(SoundEntryBank& entry) const;
  // Records a bank the engine registered elsewhere (the level's static bank, moved in
  // by the engine's asynchronous loader) under its type.
  void RecordBank(int type, int handle);
  void RemoveSoundBank(int handle);
  void RemoveSoundBanks();

  int GetBankCount() const { return m_bankCount; }
  bool IsAsyncPending() const { return m_asyncPending; }
  int GetSlotHandle(int type) const { return type >= 0 && type < kBankTypeSlots ? m_slots[type].handle : -12; }

 private:
  struct Slot {
    int handle = -12;
    void* headerCopy = nullptr;
  };
  Slot m_slots[kBankTypeSlots];
  int m_bankCount = 0;
  bool m_asyncPending = false;
  int m_asyncType = -1;
};

class StreamMan {
 public:
  void Configure(uint8_t* buffer, int size, int count) {
    m_buffer = buffer;
    m_bufferSize = size;
    m_streamCount = static_cast<uint8_t>(count);
  }
  void ClearBuffer() { m_buffer = nullptr; }
  // Splits the buffer into the channels: 1, or 0 (nothing to split, or a channel the
  // engine refused).
  int Init();
  void Shutdown();
  // A channel for a sound of this priority (lower is more important): a free one, or
  // one taken over from a less important unreserved sound (removed with its end
  // callback); -1 when none.
  int GetFreeStream(int priority);
  // 1 a stream is free, 2 one could be taken over, 0 neither.
  int IsFreeStream(int priority) const;
  void SetReserved(int channel, bool reserved);
  void SetPriority(int channel, int priority);
  void ClearStream(int channel);
  bool IsInitialised() const { return m_initialised != 0; }

 private:
  struct SoundStream {
    int sliceBytes = 0;
    int channel = -1;
    int priority = -1;
    int state = 0;  // 0 free, 1 in use, 2 reserved
  };
  SoundStream* FindChannel(int channel);

  std::vector<SoundStream> m_streams;
  uint8_t m_streamCount = 0;
  uint8_t* m_buffer = nullptr;
  int m_bufferSize = 0;
  int m_initialised = 0;
};

}  // namespace Vantor
