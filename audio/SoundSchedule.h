#pragma once
// Every sound the game has asked for that has not finished. A pool of entries built
// for one alias gets one sound handle (from 100 on, never 0), is copied into the
// schedule's own storage, waits out its delays, starts through its entry kind, follows
// its emitter and the buses, and is removed when it ends, firing the notify callbacks
// (start once per handle, end once at the handle's last entry). Main thread, inside
// the engine's critical section during Update.

#include <cstdint>
#include <vector>

#include "audio/SoundBus.h"
#include "audio/SoundEntry.h"

namespace Vantor {

class SoundEntryPool;

inline constexpr int kMostScheduledBankEntries = 150;
inline constexpr int kMostScheduledStreamEntries = 10;
inline constexpr int kMostScheduledEntries = 160;

class SoundSchedule {
 public:
  SoundSchedule() = default;
  ~SoundSchedule() { Shutdown(); }
  SoundSchedule(const SoundSchedule&) = delete;
  SoundSchedule& operator=(const SoundSchedule&) = delete;

  // Reserves the storage (150 bank, 10 stream, 160 scheduled).
  void Init();
  // Stops and destroys every entry (no callbacks, no voice counts) and frees storage.
  void Shutdown();
  void StopAllSounds();
  // The pool's new handle, or 0 (disabled, empty pool, or full: entries of the pool
  // added before stay scheduled).
  uint32_t AddSounds(const SoundEntryPool& pool);
  // 0, or -4 when the entry's kind is full.
  int Add(SoundEntry* entry);
  void Update(float dt);
  void CommitSNDSounds(float dt);
  void CleanListandCallBackObj();
  void RemoveSound(uint32_t handle);
  void RemoveSoundWithCallback(uint32_t handle);
  void GetSoundEntries(uint32_t handle, std::vector<SoundEntry*>& list) const;
  int GetAllStreams(std::vector<SoundEntryStream*>& list) const;
  int GetAllBankSounds(std::vector<SoundEntryBank*>& list) const;
  uint32_t GetSoundHandleFromStreamHandle(int channel) const;

  SoundBusMan& GetBusMan() { return m_busMan; }
  const std::vector<SoundEntry*>& GetScheduled() const { return m_scheduled; }
  int GetBankEntryCount() const { return m_bankCount; }
  int GetStreamEntryCount() const { return m_streamCount; }
  uint32_t GetHandleCounter() const { return m_handleCounter; }
  void SetHandleCounter(uint32_t counter) { m_handleCounter = counter; }

 private:
  struct alignas(SoundEntryBank) BankBlock {
    unsigned char bytes[sizeof(SoundEntryBank)];
  };
  struct alignas(SoundEntryStream) StreamBlock {
    unsigned char bytes[sizeof(SoundEntryStream)];
  };

  // Removes the scheduled entry at `index` (destroying it in its kind's storage).
  void RemoveAt(size_t index);
  void RemoveHandle(uint32_t handle, bool withCallback);
  bool HandleHasStartedStarter(const SoundEntry* entry) const;
  void FireEndOnce(size_t index);

  std::vector<BankBlock> m_bankBlocks;
  std::vector<bool> m_bankUsed;
  int m_bankCount = 0;
  std::vector<StreamBlock> m_streamBlocks;
  std::vector<bool> m_streamUsed;
  int m_streamCount = 0;
  std::vector<SoundEntry*> m_scheduled;
  std::vector<SoundEntry*> m_startList;
  uint32_t m_handleCounter = 99;
  SoundBusMan m_busMan;
};

}  // namespace Vantor
