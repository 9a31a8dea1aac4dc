#pragma once
// The storage devices the memory-card front end saves to. The console has one, its
// internal save memory: device 0, card {0, 0}. The device names the card of every
// library request and can ask the library for the card's information (the cache
// request, which the game's own device update does not run).

#include <cstdint>

#include "savedata/Interface.h"

// A storage device as the memory-card front end sees it, in slot order.
class MemoryCardDevice {
 public:
  virtual const uint16_t* GetName() = 0;
  virtual int GetIndex() = 0;
  virtual bool IsAvailable() = 0;
  // Each returns its flag and clears it.
  virtual bool WasJustInserted() = 0;
  virtual bool WasJustRemoved() = 0;
  virtual void GetStats(uint32_t* first, uint32_t* second) = 0;
  virtual uint32_t GetStatus() = 0;
  virtual const char* GetStatusText() = 0;
  virtual void IssueCache() = 0;
  // 0 running, 1 waiting for the player's reply, 2 finished, 4 finished and issued again.
  virtual int CheckCache() = 0;
  virtual bool IsSelectable() = 0;
  virtual ~MemoryCardDevice() = default;
};

// What the cache request needs of the memory-card back end that drives the device.
class CMCDeviceBackEnd {
 public:
  // The milliseconds since the previous reading of the shared elapsed-tick counter.
  virtual uint32_t ElapsedMilliseconds() = 0;
  // Whether the library's messages are shown to the player.
  virtual bool IsVerbose() = 0;
  // Queues a library message for the player.
  virtual void Show(const Veskmc::Message::DetailInfo::Trc& message) = 0;
  // Asks the front end for the player's reply; `defaultReply` is the option index
  // taken when nobody answers.
  virtual void AskReply(uint32_t defaultReply) = 0;
  virtual bool AwaitingReply() = 0;
  virtual void CancelReplyRequest() = 0;

 protected:
  ~CMCDeviceBackEnd() = default;
};

class CMCDevice : public MemoryCardDevice {
 public:
  // Device states, as the cache request leaves them.
  enum Status : uint32_t {
    kStatusCaching = 0,
    kStatusInitial = 1,  // or invalidated
    kStatusText17 = 2,   // the library raised text 17
    kStatusText15 = 3,
    kStatusText48 = 4,
    kStatusUnused = 5,
  };
  static constexpr int kNameCharacters = 64;
  static constexpr int kStatusTextBytes = 128;

  constexpr CMCDevice() = default;

  // Readies device 0 for the interface.
  static void Init(Veskmc::Interface* library);
  static int GetCount();
  // The device at `index`, or null past the table.
  static CMCDevice* GetDevice(int index);
  // The back end whose replies and clock the cache request uses (null: none).
  static void SetBackEnd(CMCDeviceBackEnd* backEnd);

  void Invalidate(bool removed);

  const uint16_t* GetName() override { return mName; }
  int GetIndex() override;
  bool IsAvailable() override { return true; }
  bool WasJustInserted() override;
  bool WasJustRemoved() override;
  void GetStats(uint32_t* first, uint32_t* second) override;
  uint32_t GetStatus() override { return mStatus; }
  // The status's text from the string tables, its arguments the second and first
  // statistics; " " for a status without one.
  const char* GetStatusText() override;
  void IssueCache() override;
  int CheckCache() override;
  bool IsSelectable() override { return true; }

  Veskmc::Interface* mLibrary = nullptr;
  Veskmc::CardID mCardID;
  uint32_t mStatus = kStatusInitial;
  uint16_t mName[kNameCharacters] = {};
  uint32_t mStats[2] = {};
  bool mJustInserted = false;
  bool mJustRemoved = false;
};
