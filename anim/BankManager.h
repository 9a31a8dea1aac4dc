#pragma once
// The streamed clip banks of a level: the members "animN.bnk" of the level archive
// "animbank.rez", listed by its member "anim_stream_data.xml" (read into the bank table
// by Xml::AnimStreamDataHandler). One manager lives from the level's preload to its
// shutdown (s_pBankManager); it is a scene node, so the scene's begin-update drives it
// each frame, and the waits below drive it where the game must have a bank.
//
// One streamed bank is loaded at a time, restored in place in one load buffer of the
// second memory bank, sized at construction for the largest bank plus 127 bytes (the
// read starts on a 128-byte boundary). Requests queue (at most 3 acquires and 3
// releases): switching banks releases the old bank first, then loads the new one into
// the same buffer. Releasing a bank cuts its bound clips loose: they pose the still pose
// from then on (ORVO::Character::Animation::ForgetClipsIn).
//
// Threads: everything runs on the main thread except the read's completion
// (AsyncResourceCallback), which runs on the file system's disc-reading thread and only
// stores one of two flags with release order; the main thread loads them with acquire
// order before it reads the buffer the read filled.
//
// Failures end the request with a message naming the archive and the bank: a bank the
// archive lacks or that does not fit the buffer, a read that fails or gives no bytes,
// an image the restore refuses. A wait for banks then ends as well.

#include <atomic>
#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/StreamIndexData.h"
#include "scene/SceneNode.h"

class CDrawContext;

namespace ORVO::Character {
struct AnimationBank;
struct AnimationData;
}  // namespace ORVO::Character

namespace AnimStream {

// A bank in a slot: its number (-1 while it is restored) and its restored image.
struct LoadedBank {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  int32_t bankNumber = -1;
  ORVO::Character::AnimationBank* bank = nullptr;
};

struct AcquireRequest {
  LoadedBank* loadedBank = nullptr;  // made in state 3
  int32_t bankNumber = 0;
  uint32_t resourceId = 0;  // the member's case-insensitive name CRC
  uint32_t state = 0;       // EAcquireState
  uint32_t cancelState = 0;  // nothing cancels: always 0
  uint32_t spare = 0;
  uint8_t* buffer = nullptr;  // the slot's buffer on a 128-byte boundary, from state 1
};

struct ReleaseRequest {
  LoadedBank* loadedBank = nullptr;
};

class BankManager : public SceneNode {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr const char* kArchiveName = "animbank.rez";
  static constexpr const char* kIndexName = "anim_stream_data.xml";
  static constexpr int kSlots = 2;
  static constexpr int kQueueCapacity = 3;
  static constexpr uint32_t kBufferAlignment = 128;
  static constexpr uint32_t kBufferFlags = 0x580;

  // The steps of an acquire request, in order.
  enum EAcquireState : uint32_t {
    kWaitForSlot = 0,
    kStartRead = 1,
    kReading = 2,
    kRestore = 3,
    kInstall = 4,
  };

  // Level preload: makes the manager (s_pBankManager), reads the archive's bank table,
  // sizes the buffer and asks for bank 1. A level without the archive gets a manager
  // with an empty table: nothing streams.
  static void InitClass();
  // Level end: the manager goes now (its bank's clips cut loose, a read in flight
  // stopped first); s_pBankManager is null.
  static void ShutdownClass();
  // Level restart: bank 1 again, waited for.
  static void Reset();
  // Checkpoint restore with the saved sequence: that bank, waited for. Nothing with an
  // empty table.
  static void Restore(uint32_t sequence);
  // The sequence checkpoints save: the bank last asked for (0 without a manager).
  static uint32_t GetCurrentSequence();
  // Runs the platform update, the sound housekeeping and the manager until no acquire
  // request is pending (at least one round).
  static void WaitForBankToReload();
  // Asks for bank n to become the loaded one. Banks the table lacks are ignored; the
  // latest request wins over those still waiting for the slot.
  static void AcquireBankAsync(int32_t bank);
  // The clip data of the id in the loaded streamed bank, or null.
  static const ORVO::Character::AnimationData* Find(uint32_t id);
  // A clip a character asked for is in no loaded bank: when the level has no archive
  // to stream banks from, that is said once for the level, naming the archive.
  static void NoteClipInNoBank(uint32_t id);
  // n modulo (bank count + 1), 0 becoming 1.
  static uint32_t GetBankSequence(uint32_t n);
  static int GetNumPendingAcquireRequests();
  static int GetNumPendingReleaseRequests();
  // 100 / (pending acquire requests + 1).
  static float GetProgressValue();
  // The number of the bank loaded now, or -1.
  static int32_t GetLoadedBankNumber();

  // Read completion (the disc-reading thread): a length sets the completed flag, no
  // length the cancelled flag.
  static void AsyncResourceCallback(void* buffer, uint32_t length, bool ok);

  void BeginUpdate(float dt) override;
  bool IsVisible(CDrawContext&) const { return true; }
  void Destroy() override { delete this; }
  ~BankManager() override;

  const BankFileNames& GetBankTable() const { return m_bankTable; }
  const char* GetArchivePath() const { return m_archivePath; }

  static BankManager* s_pBankManager;
  // The longest queues seen.
  static int g_iMaxAcquireRequestQueueSize;
  static int g_iMaxReleaseRequestQueueSize;

 private:
  BankManager();
  BankManager(const BankManager&) = delete;
  BankManager& operator=(const BankManager&) = delete;

  void OpenArchive();
  void ReadBankTable();
  void AllocateBuffers();
  void PrimeStreamingBanks();
  void RequestBank(int32_t bank);
  const BankFileNames::Entry* FindEntry(int32_t bank) const;
  const char* MemberName(uint32_t resourceId) const;
  static int SlotOf(int32_t bank) { return bank >= 1 ? 1 : 0; }

  void UpdateReleaseRequestService();
  void UpdateAcquireRequestService();
  bool StepAcquireRequest(AcquireRequest& request);
  bool StartRead(AcquireRequest& request);
  bool PollRead(AcquireRequest& request);
  bool RestoreBank(AcquireRequest& request);
  void InstallBank(AcquireRequest& request);
  void FailFrontRequest(const char* what);
  void PopFrontRequest();
  bool QueueRelease(LoadedBank* loaded);
  void DropRelease(const LoadedBank* loaded);
  void DropWaitingRequests(int slot, int32_t keptBank);
  void ReleaseBank(int slot);
  void StopReadInFlight();
  void NoteQueueSizes();

  uint8_t* m_loadBuffers[kSlots] = {};
  uint32_t m_loadBufferBytes[kSlots] = {};
  LoadedBank* m_loadedBanks[kSlots] = {};
  BankFileNames m_bankTable;
  AcquireRequest m_acquireQueue[kQueueCapacity] = {};  // first in, first out
  int m_numAcquireRequests = 0;
  ReleaseRequest m_releaseQueue[kQueueCapacity] = {};
  int m_numReleaseRequests = 0;
  int32_t m_archiveHandle = -1;  // the facade's slot of the archive; -1 without one
  bool m_archiveMissing = false;  // the level's folder holds no archive
  bool m_clipInNoBankSaid = false;
  int32_t m_streamUser = -1;
  uint32_t m_currentSequence = 1;
  char m_archivePath[256] = {};
  // Archive member names by their case-insensitive CRC, for messages.
  struct MemberNameEntry {
    uint32_t crc = 0;
    char name[128] = {};
  };
  MemberNameEntry m_memberNames[BankFileNames::kCapacity] = {};
  int m_numMemberNames = 0;
};

// The buffer of the read in flight, and the flags its completion sets (the disc-reading
// thread stores them with release order; the main thread loads them with acquire order).
extern uint8_t* g_pAsyncResourceBuffer;
extern std::atomic<bool> g_bAsyncResourceLoadCompleted;
extern std::atomic<bool> g_bAsyncResourceLoadCancelled;

}  // namespace AnimStream
